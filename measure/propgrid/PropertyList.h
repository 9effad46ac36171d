// CPropertyList: the property grid of the selected shape, measurement group or shape pair.
#pragma once

#include "measure/layers/ShapeGroup.h"
#include "measure/propgrid/PropertyGridModel.h"
#include "measure/props/PropertyRowList.h"

#include <QTreeView>

#include <cstdint>

class PropertyGridDelegate;
class Shape;

// The index of the four top-level groups.
enum PropertyGroupIndex : int {
    GroupAppearance = 0,
    GroupGeometry = 1,
    GroupIntensity = 2,
    GroupCoordinates = 3,
};

class CPropertyList : public QTreeView {
public:
    explicit CPropertyList(QWidget* parent = nullptr);
    ~CPropertyList() override;

    // Makes the four groups; false when the grid could not be made.
    bool CreateGrid();
    PropertyGridModel& model() { return *m_model; }
    const PropertyGridModel& model() const { return *m_model; }

    // --- Building
    // Shows what the active controller's selection is now.
    void Rebuild();
    void ClearItems();
    void ClearGroup(int index);
    // Forgets what is shown (shape, pair, group); the grid items stay.
    void ResetShown();
    void BuildForShape(::Shape* shape);
    void BuildForGroup(ShapeGroup& group);
    void BuildForShapePair(::Shape* first, ::Shape* second);
    void BuildStyleRows(const PropertyRowList& rows);
    void BuildResultRows(const PropertyRowList& rows);
    void BuildPixelStatRows(const PropertyRowList& rows);
    void BuildPointRows(const PropertyRowList& rows);
    // Expands the groups that asked for it.
    void AdjustLayout();

    // --- Applying edits
    void ApplyChangedProperty(PropertyGridItem* property);
    bool ApplyStyleProperty(int32_t index, PropertyGridItem* property);
    bool ApplyCoordinateProperty(int32_t index, PropertyGridItem* property);
    // The two dialog buttons: the shape's own dialog and the name dialog.
    void OnEditDialog(PropertyGridItem* property);
    // The name dialog starts from the name the shape or group shows (its automatic name when it
    // has none of its own), or from the characters typed into the name's cell.
    void OnEditName(const QString& typed = {});
    // Dispatches a button's message number to the two handlers above.
    void OnButtonMessage(uint32_t message, PropertyGridItem* property, const QString& typed = {});

    // --- Refreshing
    void OnShapeChanged(bool useCached);
    void UpdateMeasuredValues();
    void UpdatePixelStatRows();
    void UpdateStyleRows();
    void UpdateStyleValues(const PropertyRowList& rows);
    void UpdateResultValues(const PropertyRowList& rows);
    void UpdatePixelStatValues(const PropertyRowList& rows);
    void UpdatePointValues(const PropertyRowList& rows);
    void RefreshResultRows(PropertyRowList& rows);

    // What is shown.
    ::Shape* shownShape() const { return m_shape; }
    ::Shape* shownPairFirst() const { return m_pairFirst; }
    ::Shape* shownPairSecond() const { return m_pairSecond; }
    const ShapeGroup& shownGroup() const { return m_group; }
    const PropertyRowList& shownRows() const { return m_rows; }
    PropertyRowList& shownRows() { return m_rows; }
    // Repaints every value at once (after quiet value changes).
    void InvalidateGrid();

    // The registered message numbers of the two buttons.
    static uint32_t EditDialogMessage();
    static uint32_t EditNameMessage();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    PropertyGridItem* groupItem(int index) const { return m_model->group(index); }
    void AddToGroup(int index, std::unique_ptr<PropertyGridItem> item);
    void ApplySegmentChoice(int32_t index, PropertyGridItem* property);
    bool ShowingGroup() const { return m_group.catalogueKey || !m_group.members.empty(); }

    PropertyGridModel* m_model;
    PropertyGridDelegate* m_delegate;
    ::Shape* m_shape = nullptr;
    ::Shape* m_pairFirst = nullptr;
    ::Shape* m_pairSecond = nullptr;
    ShapeGroup m_group;
    PropertyRowList m_rows;
};

// The measurement group the selection of the active controller forms exactly (a group with a
// measurement type whose members are all selected and nothing else).
bool GetSelectedGroup(ShapeGroup& out);
// Appends the rows of a complete group: its name row (request bit 1).
void CollectGroupRows(PropertyRowList& rows, const ShapeGroup& group, bool useCached);
// The options of a segment selector: up to ten values, "..." and the three export entries.
void FillSegmentOptions(PropertyGridItem& property, const ResultRow& row);
