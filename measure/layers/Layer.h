// CLayer: an ordered list of shapes (drawing order) and the groups that tie them together.
#pragma once

#include "measure/layers/ShapeGroup.h"
#include "measure/shapes/WinRecords.h"

#include <QString>

#include <memory>
#include <string>
#include <vector>

class MeasureController;
class Shape;

// One data row of the measurement list: a shape, or a measurement object (then no shape).
struct ListedEntry {
    Shape* shape = nullptr;
    const ShapeGroup* group = nullptr;
};

class CLayer {
public:
    // Visible and empty; a name longer than 63 characters keeps its first 63.
    CLayer(MeasureController* owner, const QString& name = {});
    virtual ~CLayer();
    CLayer(const CLayer&) = delete;
    CLayer& operator=(const CLayer&) = delete;

    MeasureController* owner() const { return m_owner; }
    const QString& name() const { return m_name; }
    void SetName(const QString& name);
    // "ids_noname", fetched when the layer was made.
    const QString& defaultName() const { return m_defaultName; }
    bool IsVisible() const { return m_visible != 0; }
    void SetVisible(bool visible) { m_visible = visible ? 1 : 0; }

    const std::vector<std::unique_ptr<Shape>>& shapes() const { return m_shapes; }
    std::vector<ShapeGroup>& groups() { return m_groups; }
    const std::vector<ShapeGroup>& groups() const { return m_groups; }

    // Takes the shape on top: sets its layer, keeps only the label flags its geometry offers,
    // and announces ShapesAdded. Returns the shape.
    Shape* AddShape(std::unique_ptr<Shape> shape);
    // The shape's position in drawing order, -1 when it is not in this layer.
    int32_t IndexOf(const Shape* shape) const;
    // The first group holding the shape, null when none.
    ShapeGroup* GroupOf(const Shape* shape);
    const ShapeGroup* GroupOf(const Shape* shape) const;

    // Deselects, destroys and repaints; announces ShapesRemoved.
    void RemoveShape(Shape* shape);
    // Dissolves the first group holding the shape, unlinks every entry of it and deletes it.
    void DestroyShape(Shape* shape);
    // Takes a shape out of the layer without deleting it (its group is dissolved).
    std::unique_ptr<Shape> DetachShape(Shape* shape);
    // Deletes the selection (asking unless cut, Shift held or the deletion log is on); cut puts
    // it on the clipboard first.
    void DeleteSelection(bool cut, bool shiftHeld = false);
    // Deletes the shapes at the positions (past the end skipped); false when none was found.
    bool DeleteShapesAt(const std::vector<int32_t>& positions, bool shiftHeld = false);
    void SelectAll();
    // Adds the shapes inside the view rectangle (with their groups); without keep the old
    // selection goes first.
    void SelectInRect(const RECT& viewRect, bool keep);

    // Combine (true) ties the selection into a plain group; Uncombine (false) removes every
    // group whose first member is selected.
    void CombineSelection(bool combine);
    bool CanCombineSelection() const;
    // The selection is exactly one plain group.
    bool IsSelectionOneGroup() const;

    // Drawing order of the selected object (with its group).
    void BringToTop();
    void SendToBottom();
    void MoveUp();
    void MoveDown();

    // Measurement objects: the open group (the last one, not finished) collects the shapes of
    // a running sequence.
    void AddToOpenGroup(Shape* shape, const std::string* catalogueKey);
    void DiscardOpenGroup();
    ShapeGroup* OpenGroup();

    // Appends a read shape without announcing it.
    Shape* AppendReadShape(std::unique_ptr<Shape> shape);
    // Empties the layer (shapes and groups), without announcing.
    void Clear();

    // The measurement-list data row of the finished measurement object that holds the shape at
    // that position; -1 when it belongs to none. Follows the ShowSubobj setting.
    int32_t GetListedShapeIndex(int32_t position) const;

    // The measurement list's data rows (LayerListing.cpp): shapes in drawing order but texts,
    // scale bars and arrows, with the finished measurement objects after their last member;
    // with ShowSubobj off an object's members have no row of their own.
    // True when a group with a catalogue key (finished or not) holds the shape.
    bool IsShapeGrouped(const Shape* shape) const;
    int32_t CountListedShapes() const;
    void CollectListedEntries(std::vector<ListedEntry>& out) const;
    // The entry of one data row; both pointers null when the row is not a data row.
    ListedEntry GetListedRowObject(int32_t row) const;
    // 1 + the number of groups before the first one with the same members that share the
    // measurement object's catalogue key: the number in its automatic name.
    int32_t MeasureObjectOrdinal(const ShapeGroup& object) const;

private:
    MeasureController* m_owner;
    QString m_defaultName;
    std::vector<std::unique_ptr<Shape>> m_shapes;
    std::vector<ShapeGroup> m_groups;
    QString m_name;
    int32_t m_visible = 1;
};
