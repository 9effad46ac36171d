// A tree whose items are options: headings, check boxes, radio buttons and value items edited
// in place by an editor the tree lays over the selected item.
#pragma once

#include "ui/TreeOptionsText.h"

#include <QPointer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

class CTreeOptionsCtrl;
class CTreeOptionsBrowseButton;
class CTreeOptionsSpinCtrl;
class CMultiLineEditFrameWnd;

// An editor or second-control class, as an item names it: how to make one and what it is.
struct TreeOptionsClass {
    enum class Family { Combo, Edit, Date, IpAddress, Spin, BrowseButton };
    const char* name;
    Family family;
    QWidget* (*create)(CTreeOptionsCtrl* tree);
    bool derivesFrom(Family f) const { return family == f; }
};

// Child identifiers of the editors.
namespace TreeOptionsId {
inline constexpr int Combo = 100;
inline constexpr int Edit = 101;
inline constexpr int Spin = 102;
inline constexpr int Browse = 103;
inline constexpr int Date = 105;
inline constexpr int IpAddress = 106;
} // namespace TreeOptionsId

// Whether w is ancestor or lies inside it, across window boundaries (an editor's popup
// included).
bool IsWidgetInside(const QWidget* w, const QWidget* ancestor);

// What the tree tells its owner (message 1824): code 0 after a user toggles a check box or
// selects a radio button, 0x300 at each change of a reporting editor.
inline constexpr uint32_t MsgTreeOptionsNotify = 1824;
inline constexpr int32_t TreeNotifyToggle = 0;
inline constexpr int32_t TreeNotifyEditChange = 0x300;
struct TreeOptionsNotify {
    int controlId;
    int32_t code;
    QTreeWidgetItem* item;
};

class CTreeOptionsCtrl : public QTreeWidget {
public:
    explicit CTreeOptionsCtrl(QWidget* parent = nullptr);
    ~CTreeOptionsCtrl() override;

    // --- building
    void SetImageList(std::vector<QIcon> images) { m_images = std::move(images); }
    QTreeWidgetItem* InsertGroupItem(const QString& text, int image, QTreeWidgetItem* parent);
    QTreeWidgetItem* InsertCheckBox(const QString& text, QTreeWidgetItem* parent, bool checked,
                                    uint64_t userData = 0);
    QTreeWidgetItem* InsertRadioButton(const QString& text, QTreeWidgetItem* parent, bool selected);
    void SetItemEditor(QTreeWidgetItem* item, const TreeOptionsClass* editorClass);
    void SetExternalProgramEditor(QTreeWidgetItem* item);
    TreeOptionsItemData* ItemData(QTreeWidgetItem* item) const;

    // --- values in labels
    void SetSeparator(const QString& separator) { m_separator = separator; }
    const QString& separator() const { return m_separator; }
    QString GetEditText(QTreeWidgetItem* item) const;
    void SetEditText(QTreeWidgetItem* item, const QString& text);
    void StripValueText(QTreeWidgetItem* item);
    void SetColour(QTreeWidgetItem* item, COLORREF colour);
    void SetFont(QTreeWidgetItem* item, const QFont& font);
    void SetDate(QTreeWidgetItem* item, const QDate& date);
    void SetIPAddress(QTreeWidgetItem* item, uint32_t address);

    // --- check boxes and radio buttons
    bool SetCheck(QTreeWidgetItem* item, bool check);
    bool GetCheck(QTreeWidgetItem* item, bool& check) const;
    bool SetCheckEnable(QTreeWidgetItem* item, bool enable);
    bool GetCheckEnable(QTreeWidgetItem* item, bool& enable) const;
    bool SetSemiCheck(QTreeWidgetItem* item, bool semi);
    bool SelectRadio(QTreeWidgetItem* item);
    bool SetRadioIndex(QTreeWidgetItem* parent, int index);
    bool GetRadio(QTreeWidgetItem* item, bool& selected) const;
    // The selected radio among the parent's children; false when none is selected.
    bool GetRadioIndex(QTreeWidgetItem* parent, int& index,
                       QTreeWidgetItem** selected = nullptr) const;
    bool SetRadioEnable(QTreeWidgetItem* item, bool enable);
    bool GetRadioEnable(QTreeWidgetItem* item, bool& enable) const;
    void SetGroupEnable(QTreeWidgetItem* parent, bool enable);
    // The tick becomes !current, direct check-box children follow, a check-box parent is
    // recomputed from its check-box children.
    void SetCheckCascade(QTreeWidgetItem* item, bool current);

    // --- switches
    void SetToggleOnlyOnGlyph(bool on) { m_toggleOnlyOnGlyph = on; }
    void SetFocusEditorOnCreation(bool on) { m_focusEditorOnCreation = on; }
    void SetFlatCheckBoxes(bool on) { m_flatCheckBoxes = on; }
    void SetFlatRadioButtons(bool on) { m_flatRadioButtons = on; }

    // --- editors
    virtual void CreateEditor(QTreeWidgetItem* item);
    virtual void UpdateValueFromEditor(QTreeWidgetItem* item);
    virtual void DestroyEditors();
    // Commit the shown editor into its item and destroy it (owners call it before reading).
    void CommitEditor();
    // The focus went to another window: commit unless it stays in the tree or its editors.
    virtual void OnFocusLeaving(QWidget* newFocus);
    bool IsOwnWindow(const QWidget* w) const;
    QTreeWidgetItem* editorItem() const { return m_editorItem; }
    QWidget* comboEditor() const;
    QWidget* editEditor() const;
    QWidget* dateEditor() const;
    QWidget* ipEditor() const;
    CTreeOptionsSpinCtrl* spinControl() const;
    CTreeOptionsBrowseButton* browseButton() const;
    CMultiLineEditFrameWnd* multiLineFrame() const;
    // Message 1026: commit, destroy and re-create the selected item's editor (posted).
    void PostRecreateEditor();
    // Message 1025: focus into the first existing editor.
    void FocusEditor();

    // --- owner
    void setOwnerNotify(std::function<void(const TreeOptionsNotify&)> notify);
    void NotifyOwner(int32_t code, QTreeWidgetItem* item);

    // --- items
    void DeleteAllItems();
    QTreeWidgetItem* CopyItem(QTreeWidgetItem* item, QTreeWidgetItem* newParent,
                              QTreeWidgetItem* after = nullptr);
    QTreeWidgetItem* CopyBranch(QTreeWidgetItem* item, QTreeWidgetItem* newParent,
                                QTreeWidgetItem* after = nullptr);

    // Geometry of an item (viewport coordinates): its row, its label, its image.
    QRect RowRect(QTreeWidgetItem* item) const;
    QRect LabelRect(QTreeWidgetItem* item) const;
    QRect ImageRect(QTreeWidgetItem* item) const;

    // A user click at a viewport point (the mouse press and the click notification).
    void ClickAt(const QPoint& pos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TreeOptionsDelegate;
    QTreeWidgetItem* insertItem(const QString& text, QTreeWidgetItem* parent);
    bool toggleOrSelect(QTreeWidgetItem* item);
    void placeEditors(QTreeWidgetItem* item);
    void onSelectionChanged();
    bool hitsItemArea(QTreeWidgetItem* item, const QPoint& pos, bool imageOnly) const;

    QString m_separator = QStringLiteral(": ");
    std::vector<QIcon> m_images;
    bool m_flatCheckBoxes = false;
    bool m_flatRadioButtons = false;
    bool m_toggleOnlyOnGlyph = true;
    bool m_focusEditorOnCreation = false;
    bool m_deleting = false;
    bool m_inClick = false;
    QTreeWidgetItem* m_editorItem = nullptr;
    QPointer<QWidget> m_combo;
    QPointer<QWidget> m_edit;
    QPointer<QWidget> m_date;
    QPointer<QWidget> m_ip;
    QPointer<CTreeOptionsSpinCtrl> m_spin;
    QPointer<CTreeOptionsBrowseButton> m_browse;
    QPointer<CMultiLineEditFrameWnd> m_frame;
    QFont m_editorFont;
    std::function<void(const TreeOptionsNotify&)> m_notify;
};

// Dialog-data exchange between a tree and a page's variables.
void DDX_TreeCheck(bool saving, CTreeOptionsCtrl* tree, QTreeWidgetItem* item, bool& value);
void DDX_TreeRadio(bool saving, CTreeOptionsCtrl* tree, QTreeWidgetItem* parent, int& index);
void DDX_TreeEditInt(bool saving, CTreeOptionsCtrl* tree, QTreeWidgetItem* item, int& value);
