// The tree-options control: records, glyphs, in-place editors and notifications.
#include "ui/widgets/TreeOptionsCtrl.h"

#include "platform/win/ScreenDpi.h"
#include "ui/ControlGeometry.h"
#include "ui/ThemeColors.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/FieldRefusal.h"
#include "ui/widgets/ThemedControls.h"
#include "ui/widgets/TreeOptionsEditors.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// An item that carries its record; the record goes with the item.
class TreeOptionsItem : public QTreeWidgetItem {
public:
    TreeOptionsItem() : data(std::make_unique<TreeOptionsItemData>()) {}
    // Present from construction on and replaced whole by SetItemEditor, so ItemData gives null
    // only for a null item or one of another class.
    std::unique_ptr<TreeOptionsItemData> data;
};

// Reserves the image area of an item. Without an icon the style reports an empty decoration rect,
// and the delegate would then draw no glyph.
QIcon BlankIcon(int side)
{
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
}

// Returns a copy of the child list, direct children only; a null parent means the top level.
std::vector<QTreeWidgetItem*> Children(QTreeWidget* tree, QTreeWidgetItem* parent)
{
    QTreeWidgetItem* p = parent ? parent : tree->invisibleRootItem();
    std::vector<QTreeWidgetItem*> out;
    for (int i = 0; i < p->childCount(); ++i)
        out.push_back(p->child(i));
    return out;
}

} // namespace

// Paints check-box and radio glyphs and colour swatches over the items' image area, and
// disabled items in the grey text colour.
class TreeOptionsDelegate : public QStyledItemDelegate {
public:
    explicit TreeOptionsDelegate(CTreeOptionsCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree)
    {
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QTreeWidgetItem* item = m_tree->itemFromIndex(index);
        const TreeOptionsItemData* data = m_tree->ItemData(item);
        QStyleOptionViewItem opt = option;
        if (data && !data->enabled) {
            const QColor grey = ToQColor(ActiveThemeColors().grayText);
            opt.palette.setColor(QPalette::Text, grey);
            opt.palette.setColor(QPalette::HighlightedText, grey);
        }
        // The standard drawing comes first, since it paints the background and the blank icon; the
        // glyph or swatch then goes over them.
        QStyledItemDelegate::paint(p, opt, index);
        if (!data)
            return;
        QStyleOptionViewItem probe = opt;
        // Fills in the item's icon and text, which the style needs to work out where the image
        // area lies.
        initStyleOption(&probe, index);
        QRect span =
            m_tree->style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &probe, m_tree);
        if (span.isEmpty())
            return;
        if (data->kind == TOK_CHECKBOX || data->kind == TOK_RADIOBUTTON) {
            const bool radio = data->kind == TOK_RADIOBUTTON;
            const QSize glyph = GlyphSize(radio);
            // A glyph wider than the icon area extends it to the right, so that the background
            // fill covers the whole glyph.
            if (span.width() < glyph.width())
                span.setWidth(glyph.width());
            // A half-ticked check box is told apart by the button colour behind its glyph; radio
            // buttons have no such state.
            p->fillRect(span, data->semiChecked && !radio ? opt.palette.color(QPalette::Button)
                                                          : opt.palette.color(QPalette::Base));
            // Centres the glyph: in a 16-wide area a 13-wide glyph starts at (16 - 13) / 2 = 1.
            const QRect box(span.left() + (span.width() - glyph.width()) / 2,
                            span.top() + (span.height() - glyph.height()) / 2, glyph.width(),
                            glyph.height());
            DrawCheckGlyph(*p, box, radio, data->checked, data->enabled, m_tree);
        } else if (data->kind == TOK_COLOUR && data->showColourSwatch) {
            p->fillRect(span, ToQColor(data->colour));
        }
    }

private:
    QSize GlyphSize(bool radio) const
    {
        if (!ActiveManagerDrawsWithThemes())
            return DefaultGlyphSize();
        const QStyle* s = m_tree->style();
        return radio ? QSize(s->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth),
                             s->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight))
                     : QSize(s->pixelMetric(QStyle::PM_IndicatorWidth),
                             s->pixelMetric(QStyle::PM_IndicatorHeight));
    }
    CTreeOptionsCtrl* m_tree;
};

// Item state lives in the records and not in Qt's item model, and at most one item has its editors
// open, named by m_editorItem. Opening moves the value out of the label into the editor;
// UpdateValueFromEditor writes it back and DestroyEditors removes the controls. Whatever moves the
// rows under an open editor therefore commits it first, apart from a resize, which places it
// again.
CTreeOptionsCtrl::CTreeOptionsCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    header()->setStretchLastSection(true);
    setIconSize(QSize(ScaleDpiX(16), ScaleDpiY(16)));
    setItemDelegate(new TreeOptionsDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own item editing stays off, because values are edited in the controls that CreateEditor
    // makes.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { onSelectionChanged(); });
    connect(this, &QTreeWidget::itemExpanded, this, [this] { CommitEditor(); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this] { CommitEditor(); });
    // The user's scrolling commits; a relayout that moves the bars does not.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this] { CommitEditor(); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { CommitEditor(); });
}

CTreeOptionsCtrl::~CTreeOptionsCtrl()
{
    // Keeps onSelectionChanged from opening a new editor while the tree is being taken down.
    m_deleting = true;
    DestroyEditors();
    delete m_frame.data(); // a top-level window: not a child of the tree
}

TreeOptionsItemData* CTreeOptionsCtrl::ItemData(QTreeWidgetItem* item) const
{
    auto* own = dynamic_cast<TreeOptionsItem*>(item);
    return own ? own->data.get() : nullptr;
}

// The tree owns the item from here on; a null parent puts it at the top level.
QTreeWidgetItem* CTreeOptionsCtrl::insertItem(const QString& text, QTreeWidgetItem* parent)
{
    auto* item = new TreeOptionsItem;
    item->setText(0, text);
    (parent ? parent : invisibleRootItem())->addChild(item);
    return item;
}

QTreeWidgetItem* CTreeOptionsCtrl::InsertGroupItem(const QString& text, int image,
                                                   QTreeWidgetItem* parent)
{
    QTreeWidgetItem* item = insertItem(text, parent);
    // Every item has an image area (glyphs and colour swatches are painted over it).
    if (image >= 0 && size_t(image) < m_images.size())
        item->setIcon(0, m_images[size_t(image)]);
    else
        item->setIcon(0, BlankIcon(iconSize().width()));
    ItemData(item)->kind = TOK_NORMAL;
    return item;
}

QTreeWidgetItem* CTreeOptionsCtrl::InsertCheckBox(const QString& text, QTreeWidgetItem* parent,
                                                  bool checked, uint64_t userData)
{
    QTreeWidgetItem* item = insertItem(text, parent);
    item->setIcon(0, BlankIcon(iconSize().width())); // the glyph is painted over it
    TreeOptionsItemData* data = ItemData(item);
    data->kind = TOK_CHECKBOX;
    data->userData = userData;
    data->checked = checked; // no cascade while building
    return item;
}

QTreeWidgetItem* CTreeOptionsCtrl::InsertRadioButton(const QString& text, QTreeWidgetItem* parent,
                                                     bool selected)
{
    QTreeWidgetItem* item = insertItem(text, parent);
    item->setIcon(0, BlankIcon(iconSize().width()));
    ItemData(item)->kind = TOK_RADIOBUTTON;
    // Has to come after the item is in the tree and its kind is set, as SelectRadio walks the
    // siblings and compares kinds. If several are inserted as selected, the last one stays
    // selected.
    if (selected)
        SelectRadio(item);
    return item;
}

void CTreeOptionsCtrl::SetItemEditor(QTreeWidgetItem* item, const TreeOptionsClass* editorClass)
{
    auto* own = dynamic_cast<TreeOptionsItem*>(item);
    if (!own)
        return;
    // Starts a fresh record, so values given before, such as a colour, date or tick, are lost.
    // Choose the editor first and set the values afterwards.
    own->data = std::make_unique<TreeOptionsItemData>();
    own->data->editorClass = editorClass;
    own->data->kind = TOK_EDITOR;
}

void CTreeOptionsCtrl::SetExternalProgramEditor(QTreeWidgetItem* item)
{
    SetItemEditor(item, &CTreeOptionsEditExternal::Class);
    if (TreeOptionsItemData* data = ItemData(item)) {
        data->buttonClass = &CTreeOptionsBrowseButton::Class;
        // Replaces the kind that SetItemEditor has just set, so the order matters.
        data->kind = TOK_FILEBROWSE;
    }
}

QString CTreeOptionsCtrl::GetEditText(QTreeWidgetItem* item) const
{
    return item ? TreeGetEditText(item->text(0), m_separator) : QString();
}

void CTreeOptionsCtrl::SetEditText(QTreeWidgetItem* item, const QString& text)
{
    if (item)
        item->setText(0, TreeSetEditText(item->text(0), m_separator, text));
}

void CTreeOptionsCtrl::StripValueText(QTreeWidgetItem* item)
{
    if (item)
        item->setText(0, TreeStripValueText(item->text(0), m_separator));
}

void CTreeOptionsCtrl::SetColour(QTreeWidgetItem* item, COLORREF colour)
{
    if (TreeOptionsItemData* data = ItemData(item)) {
        // The record keeps the real value and the label just its text; the editor is later filled
        // from the record. The font, date and address setters work the same way.
        data->colour = colour;
        SetEditText(item, TreeColourValueText(colour));
    }
}

void CTreeOptionsCtrl::SetFont(QTreeWidgetItem* item, const QFont& font)
{
    if (TreeOptionsItemData* data = ItemData(item)) {
        data->font = font;
        SetEditText(item, font.family());
    }
}

void CTreeOptionsCtrl::SetDate(QTreeWidgetItem* item, const QDate& date)
{
    if (TreeOptionsItemData* data = ItemData(item)) {
        data->date = date;
        SetEditText(item, CTreeOptionsDateCtrl::DateText(date));
    }
}

void CTreeOptionsCtrl::SetIPAddress(QTreeWidgetItem* item, uint32_t address)
{
    if (TreeOptionsItemData* data = ItemData(item)) {
        data->ipAddress = address;
        SetEditText(item, TreeIpAddressText(address));
    }
}

// Takes the present state and applies its opposite. The new state goes to the direct child check
// boxes, and the direct parent is then worked out again from all its check boxes. Deeper
// descendants and higher ancestors are not touched.
void CTreeOptionsCtrl::SetCheckCascade(QTreeWidgetItem* item, bool current)
{
    TreeOptionsItemData* data = ItemData(item);
    if (!data)
        return;
    setUpdatesEnabled(false);
    const bool ticked = !current;
    data->checked = ticked;
    for (QTreeWidgetItem* child : Children(this, item)) {
        if (TreeOptionsItemData* c = ItemData(child); c && c->kind == TOK_CHECKBOX)
            c->checked = ticked;
    }
    QTreeWidgetItem* parent = item->parent();
    // A top-level item has no parent; ItemData then gives null and this part is skipped.
    if (TreeOptionsItemData* p = ItemData(parent); p && p->kind == TOK_CHECKBOX) {
        std::vector<bool> ticks;
        for (QTreeWidgetItem* child : Children(this, parent)) {
            if (TreeOptionsItemData* c = ItemData(child); c && c->kind == TOK_CHECKBOX)
                ticks.push_back(c->checked);
        }
        const ParentCheck result = ComputeParentCheck(ticks);
        p->checked = result.checked;
        p->semiChecked = result.semiChecked;
    }
    setUpdatesEnabled(true);
    // Records are not model data, so changing them triggers no repaint; it has to be asked for.
    viewport()->update();
}

bool CTreeOptionsCtrl::SetCheck(QTreeWidgetItem* item, bool check)
{
    TreeOptionsItemData* data = ItemData(item);
    if (!data || data->kind != TOK_CHECKBOX)
        return false;
    // The cascade flips the state it is given, so the opposite of the wanted one is passed: a
    // check of true goes in as false and comes out ticked.
    SetCheckCascade(item, !check);
    return true;
}

// On false the caller's variable keeps its value; DDX_TreeCheck relies on that when the item is no
// check box. The other getters of this kind behave alike.
bool CTreeOptionsCtrl::GetCheck(QTreeWidgetItem* item, bool& check) const
{
    const TreeOptionsItemData* data = ItemData(item);
    if (!data || data->kind != TOK_CHECKBOX)
        return false;
    check = data->checked;
    return true;
}

bool CTreeOptionsCtrl::SetCheckEnable(QTreeWidgetItem* item, bool enable)
{
    TreeOptionsItemData* data = ItemData(item);
    if (!data || data->kind != TOK_CHECKBOX)
        return false;
    data->enabled = enable;
    viewport()->update(RowRect(item));
    return true;
}

bool CTreeOptionsCtrl::GetCheckEnable(QTreeWidgetItem* item, bool& enable) const
{
    const TreeOptionsItemData* data = ItemData(item);
    if (!data || data->kind != TOK_CHECKBOX)
        return false;
    enable = data->enabled;
    return true;
}

bool CTreeOptionsCtrl::SetSemiCheck(QTreeWidgetItem* item, bool semi)
{
    TreeOptionsItemData* data = ItemData(item);
    if (!data || data->kind != TOK_CHECKBOX)
        return false;
    data->semiChecked = semi;
    viewport()->update(RowRect(item));
    return true;
}

bool CTreeOptionsCtrl::SelectRadio(QTreeWidgetItem* item)
{
    TreeOptionsItemData* data = ItemData(item);
    if (!data || data->kind != TOK_RADIOBUTTON)
        return false;
    // All radio buttons under one parent form the group, even with other items between them; the
    // loop sets the chosen one and clears the rest in one pass.
    for (QTreeWidgetItem* sibling : Children(this, item->parent())) {
        if (TreeOptionsItemData* s = ItemData(sibling); s && s->kind == TOK_RADIOBUTTON)
            s->checked = sibling == item;
    }
    viewport()->update();
    return true;
}

bool CTreeOptionsCtrl::SetRadioIndex(QTreeWidgetItem* parent, int index)
{
    const std::vector<QTreeWidgetItem*> children = Children(this, parent);
    std::vector<RadioSlot> radios;
    for (QTreeWidgetItem* c : children) {
        // Every child gets a slot, also those that are no radio buttons, so that slot i and child
        // i stay together when the result is written back.
        const TreeOptionsItemData* d = ItemData(c);
        radios.push_back({d && d->kind == TOK_RADIOBUTTON, d && d->checked});
    }
    setUpdatesEnabled(false);
    radios = ApplyRadioIndex(std::move(radios), index);
    for (size_t i = 0; i < children.size(); ++i) {
        if (TreeOptionsItemData* d = ItemData(children[i]); d && radios[i].isRadio)
            d->checked = radios[i].selected;
    }
    setUpdatesEnabled(true);
    viewport()->update();
    return true;
}

bool CTreeOptionsCtrl::GetRadio(QTreeWidgetItem* item, bool& selected) const
{
    const TreeOptionsItemData* data = ItemData(item);
    if (!data || data->kind != TOK_RADIOBUTTON)
        return false;
    selected = data->checked;
    return true;
}

bool CTreeOptionsCtrl::GetRadioIndex(QTreeWidgetItem* parent, int& index,
                                     QTreeWidgetItem** selected) const
{
    int position = 0;
    for (QTreeWidgetItem* c : Children(const_cast<CTreeOptionsCtrl*>(this), parent)) {
        const TreeOptionsItemData* d = ItemData(c);
        if (!d || d->kind != TOK_RADIOBUTTON) {
            // The index counts within an unbroken run of radio buttons. With A, B, a plain item, C
            // and D, and D selected, the count restarts after the plain item and gives 1.
            position = 0;
            continue;
        }
        if (d->checked) {
            index = position;
            if (selected)
                *selected = c;
            return true;
        }
        ++position;
    }
    // With nothing selected, index and selected are left as the caller had them.
    return false;
}

bool CTreeOptionsCtrl::SetRadioEnable(QTreeWidgetItem* item, bool enable)
{
    TreeOptionsItemData* data = ItemData(item);
    if (!data || data->kind != TOK_RADIOBUTTON)
        return false;
    data->enabled = enable;
    viewport()->update(RowRect(item));
    return true;
}

bool CTreeOptionsCtrl::GetRadioEnable(QTreeWidgetItem* item, bool& enable) const
{
    const TreeOptionsItemData* data = ItemData(item);
    if (!data || data->kind != TOK_RADIOBUTTON)
        return false;
    enable = data->enabled;
    return true;
}

void CTreeOptionsCtrl::SetGroupEnable(QTreeWidgetItem* parent, bool enable)
{
    // Reaches direct children of every kind, but neither the parent itself nor deeper levels.
    for (QTreeWidgetItem* c : Children(this, parent)) {
        if (TreeOptionsItemData* d = ItemData(c))
            d->enabled = enable;
    }
    viewport()->update();
}

bool CTreeOptionsCtrl::toggleOrSelect(QTreeWidgetItem* item)
{
    TreeOptionsItemData* data = ItemData(item);
    if (!data || !data->enabled)
        return false;
    if (data->kind == TOK_CHECKBOX) {
        // Passing the present state makes the cascade flip it. The owner is told afterwards, so
        // that it reads the new state.
        SetCheckCascade(item, data->checked);
        NotifyOwner(TreeNotifyToggle, item);
        return true;
    }
    if (data->kind == TOK_RADIOBUTTON) {
        if (!data->checked)
            SelectRadio(item);
        NotifyOwner(TreeNotifyToggle, item); // also when it was selected already
        return true;
    }
    return false;
}

QRect CTreeOptionsCtrl::RowRect(QTreeWidgetItem* item) const
{
    if (!item)
        return {};
    QRect r = visualItemRect(item);
    // Widens the item's rect to the edge of the viewport; QRect's right edge is inclusive, hence
    // the minus one.
    r.setRight(viewport()->width() - 1);
    return r;
}

QRect CTreeOptionsCtrl::ImageRect(QTreeWidgetItem* item) const
{
    if (!item || item->icon(0).isNull())
        return {};
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    const QModelIndex index = indexFromItem(item);
    opt.rect = visualRect(index);
    // Builds the same kind of option as the delegate uses, so that the area that takes clicks
    // matches the one where the glyph is painted.
    opt.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    opt.text = item->text(0);
    opt.icon = item->icon(0);
    opt.decorationSize = iconSize();
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, this);
}

QRect CTreeOptionsCtrl::LabelRect(QTreeWidgetItem* item) const
{
    if (!item)
        return {};
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    const QModelIndex index = indexFromItem(item);
    opt.rect = visualRect(index);
    opt.features |= QStyleOptionViewItem::HasDisplay;
    if (!item->icon(0).isNull()) {
        opt.features |= QStyleOptionViewItem::HasDecoration;
        opt.icon = item->icon(0);
        opt.decorationSize = iconSize();
    }
    opt.text = item->text(0);
    const QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, this);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // The style's text rect may be wider than the text, so the width is measured: a 100-pixel text
    // with a margin of 2 + 1 gives 106. The editor is placed right after it.
    const int width = fontMetrics().horizontalAdvance(item->text(0)) + 2 * margin;
    return QRect(text.left(), opt.rect.top(), width, opt.rect.height());
}

bool CTreeOptionsCtrl::hitsItemArea(QTreeWidgetItem* item, const QPoint& pos, bool imageOnly) const
{
    if (imageOnly)
        return ImageRect(item).contains(pos);
    // Without the glyph restriction the whole height of the row counts, including the indentation
    // left of the item.
    const QRect row = RowRect(item);
    return pos.y() >= row.top() && pos.y() <= row.bottom() && pos.x() >= 0;
}

void CTreeOptionsCtrl::ClickAt(const QPoint& pos)
{
    QTreeWidgetItem* item = itemAt(pos);
    if (item && hitsItemArea(item, pos, m_toggleOnlyOnGlyph))
        toggleOrSelect(item);
}

void CTreeOptionsCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ClickAt(event->position().toPoint());
    QTreeWidget::mousePressEvent(event);
}

void CTreeOptionsCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    const TreeOptionsItemData* data = ItemData(item);
    // A press that selected the item has already opened its editor through onSelectionChanged.
    // What remains is a click on a selected item whose editor was closed.
    if (!data || !data->editorClass || m_editorItem)
        return;
    if (ImageRect(item).contains(pos) || LabelRect(item).contains(pos)) {
        CreateEditor(item);
        // Focus is set again from the event loop, once the handling of this click is over.
        if (m_focusEditorOnCreation)
            QTimer::singleShot(0, this, [this] { FocusEditor(); });
    }
}

void CTreeOptionsCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // Space is used up only when something was toggled; on other items it keeps its normal
        // meaning in the tree.
        if (toggleOrSelect(currentItem())) {
            event->accept();
            return;
        }
    } else if (event->key() == Qt::Key_Right && m_editorItem) {
        FocusEditor();
        // If the focus did not move into an editor, the key goes on to the normal tree navigation.
        if (!hasFocus()) {
            event->accept();
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void CTreeOptionsCtrl::wheelEvent(QWheelEvent* event)
{
    // Editors are placed for the present scroll position, so the value is taken before the rows
    // move.
    CommitEditor();
    QTreeWidget::wheelEvent(event);
}

void CTreeOptionsCtrl::focusOutEvent(QFocusEvent* event)
{
    QTreeWidget::focusOutEvent(event);
    // Qt has already recorded the new focus widget at this point. It is null when no widget gets
    // the focus, which also commits.
    OnFocusLeaving(QApplication::focusWidget());
}

void CTreeOptionsCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    if (m_editorItem)
        placeEditors(m_editorItem);
}

bool CTreeOptionsCtrl::IsOwnWindow(const QWidget* w) const
{
    if (!w)
        return false;
    if (w == this || w == viewport())
        return true;
    // Editors may hold child widgets, so each is tested with everything inside it. The multi-line
    // frame is a window of its own and would not be found through the tree.
    for (const QWidget* editor :
         {m_combo.data(), m_edit.data(), static_cast<QWidget*>(m_frame.data()), m_date.data(),
          m_ip.data(), static_cast<QWidget*>(m_browse.data())}) {
        if (editor && IsWidgetInside(w, editor))
            return true;
    }
    return m_combo && m_spin && IsWidgetInside(w, m_spin);
}

void CTreeOptionsCtrl::OnFocusLeaving(QWidget* newFocus)
{
    if (!IsOwnWindow(newFocus))
        CommitEditor();
}

void CTreeOptionsCtrl::onSelectionChanged()
{
    if (m_deleting)
        return;
    if (m_editorItem) {
        // The old item's value is saved before the new item's editor opens, as both use the same
        // editor pointers.
        UpdateValueFromEditor(m_editorItem);
        DestroyEditors();
    }
    QTreeWidgetItem* item = currentItem();
    if (item && item->isSelected()) {
        const TreeOptionsItemData* data = ItemData(item);
        if (data && data->editorClass)
            CreateEditor(item);
    }
}

void CTreeOptionsCtrl::CreateEditor(QTreeWidgetItem* item)
{
    TreeOptionsItemData* data = ItemData(item);
    if (!data || !data->editorClass)
        return;
    // Drops the open editor without saving it, so callers must have called UpdateValueFromEditor
    // before.
    if (m_editorItem)
        DestroyEditors();
    // Scrolling comes before any rectangle is measured. It does not commit, because QScrollBar
    // sends actionTriggered for user actions and not for a changed value.
    scrollToItem(item);
    m_editorItem = item;
    m_editorFont = font();
    const TreeOptionsClass::Family family = data->editorClass->family;
    const bool valueEditor = family != TreeOptionsClass::Family::BrowseButton;
    QString value;
    if (valueEditor) {
        // From here on the value is in the editor and no longer in the label.
        // UpdateValueFromEditor has to run before DestroyEditors, or the label stays without it. A
        // browse button alone leaves the label as it is.
        value = GetEditText(item);
        StripValueText(item);
    }
    QWidget* editor = data->editorClass->create(this);
    if (auto* base = dynamic_cast<CTreeOptionsEditorBase*>(editor))
        base->SetTreeItem(this, item);
    editor->setFont(m_editorFont);

    switch (family) {
    case TreeOptionsClass::Family::Combo: {
        auto* combo = static_cast<CTreeOptionsCombo*>(editor);
        SetControlId(combo, TreeOptionsId::Combo);
        combo->AddItems();
        // Turns a pixel height into rows: 200 pixels with a 16-pixel font give 12. The two lower
        // bounds prevent a division by zero and an empty list.
        combo->setMaxVisibleItems(
            std::max(1, combo->GetDropDownHeight() / std::max(1, fontMetrics().height())));
        if (combo->isEditable()) {
            combo->setEditText(value);
        } else {
            // The value may be just the beginning of an entry, and case does not matter. Without a
            // match the combo box keeps its own current entry.
            const int found = combo->findText(value, Qt::MatchStartsWith);
            if (found >= 0)
                combo->setCurrentIndex(found);
        }
        m_combo = combo;
        break;
    }
    case TreeOptionsClass::Family::Edit: {
        auto* edit = static_cast<CTreeOptionsEdit*>(editor);
        if (edit->IsMultiLine()) {
            // The edit stays hidden, yet m_edit is set as well as m_frame. Code that tells the
            // editors apart must therefore test m_frame first.
            edit->hide();
            m_edit = edit;
            // Placed by placeEditors once the rectangle is known.
            m_frame = new CMultiLineEditFrameWnd(edit, QRect(), data->multiLineText);
        } else {
            SetControlId(edit, TreeOptionsId::Edit);
            edit->setText(value);
            m_edit = edit;
        }
        if (auto* ex = dynamic_cast<CTreeOptionsEditEx*>(edit))
            ex->creating = false;
        break;
    }
    case TreeOptionsClass::Family::Date: {
        auto* date = static_cast<CTreeOptionsDateCtrl*>(editor);
        SetControlId(date, TreeOptionsId::Date);
        if (data->date.isValid())
            date->setDate(data->date);
        // Read back from the control and not from the record, so it is a real date even when the
        // record held none.
        date->lastValid = date->date();
        m_date = date;
        break;
    }
    case TreeOptionsClass::Family::IpAddress: {
        auto* ip = static_cast<CTreeOptionsIPAddressCtrl*>(editor);
        SetControlId(ip, TreeOptionsId::IpAddress);
        ip->SetAddress(data->ipAddress);
        m_ip = ip;
        break;
    }
    case TreeOptionsClass::Family::BrowseButton: {
        auto* button = static_cast<CTreeOptionsBrowseButton*>(editor);
        SetControlId(button, TreeOptionsId::Browse);
        button->colour = data->colour;
        button->chosenFont = data->font;
        m_browse = button;
        break;
    }
    case TreeOptionsClass::Family::Spin:
        delete editor; // a spin control is a second control only
        m_editorItem = nullptr;
        return;
    }

    // The second control, a spin or browse button, is only made beside an editor that holds the
    // value.
    if (data->buttonClass && valueEditor) {
        QWidget* second = data->buttonClass->create(this);
        if (auto* base = dynamic_cast<CTreeOptionsEditorBase*>(second))
            base->SetTreeItem(this, item);
        if (data->buttonClass->family == TreeOptionsClass::Family::Spin) {
            auto* spin = static_cast<CTreeOptionsSpinCtrl*>(second);
            SetControlId(spin, TreeOptionsId::Spin);
            // Defaults for a range that GetRange does not fill in.
            int32_t low = 0, high = 100;
            spin->GetRange(low, high);
            spin->SetRange32(low, high);
            spin->SetBuddy(qobject_cast<QLineEdit*>(m_edit.data()));
            m_spin = spin;
        } else if (data->buttonClass->family == TreeOptionsClass::Family::BrowseButton) {
            auto* button = static_cast<CTreeOptionsBrowseButton*>(second);
            SetControlId(button, TreeOptionsId::Browse);
            button->setFont(m_editorFont);
            // The frame is tested first, since a multi-line editor has m_edit set too.
            button->served = m_frame   ? static_cast<QWidget*>(m_frame.data())
                             : m_combo ? m_combo.data()
                                       : m_edit.data();
            if (auto* e = dynamic_cast<CTreeOptionsEdit*>(m_edit.data()))
                e->browseButton = button;
            if (auto* c = dynamic_cast<CTreeOptionsCombo*>(m_combo.data()))
                c->browseButton = button;
            m_browse = button;
        } else {
            delete second;
        }
    }
    // Placed before being shown, so that no control appears at a wrong position first.
    placeEditors(item);
    for (QWidget* w :
         {m_combo.data(), m_date.data(), m_ip.data(), static_cast<QWidget*>(m_spin.data()),
          static_cast<QWidget*>(m_browse.data())}) {
        if (w)
            w->show();
    }
    if (m_edit && !m_frame)
        m_edit->show();
    if (m_frame)
        m_frame->show();
    if (m_focusEditorOnCreation)
        FocusEditor();
}

void CTreeOptionsCtrl::placeEditors(QTreeWidgetItem* item)
{
    const QRect row = RowRect(item);
    const QRect label = LabelRect(item);
    if (row.isEmpty())
        return;
    const int browseWidth = m_browse ? m_browse->GetWidth() : 0;
    const bool buttonIsEditor = m_browse && !m_combo && !m_edit && !m_date && !m_ip;
    if (buttonIsEditor) {
        m_browse->setGeometry(row.right() + 1 - browseWidth, label.top(), browseWidth,
                              label.height());
        return;
    }
    // From left to right come label, a two-pixel gap, editor, spin and browse button. With the
    // label ending at 119, the row at 299, a browse width of 20 and a spin width of 16, the editor
    // covers 122 to 263, the spin 264 to 279 and the button 280 to 299.
    const int left = label.right() + 1 + 2;
    int right = row.right() - (m_browse ? browseWidth : 0);
    const int spinWidth = m_spin ? m_spin->sizeHint().width() : 0;
    QRect editorRect(left, label.top(), std::max(0, right - left + 1), label.height());
    if (m_combo) {
        editorRect.setHeight(std::max(label.height(), m_combo->sizeHint().height()));
        m_combo->setGeometry(editorRect);
    } else if (m_frame) {
        // The frame is a top-level window, so it needs screen coordinates. It is three rows high
        // but at least 60 pixels: rows of 18 would give 54 and so get 60.
        const QRect global(viewport()->mapToGlobal(editorRect.topLeft()),
                           QSize(editorRect.width(), std::max(editorRect.height() * 3, 60)));
        m_frame->setGeometry(global);
    } else if (auto* edit = dynamic_cast<CTreeOptionsEdit*>(m_edit.data())) {
        editorRect.setHeight(edit->GetHeight(label.height()));
        editorRect.setWidth(std::max(0, editorRect.width() - spinWidth));
        edit->setGeometry(editorRect);
    } else if (m_date || m_ip) {
        editorRect.setBottom(row.bottom());
        (m_date ? m_date.data() : m_ip.data())->setGeometry(editorRect);
    }
    if (m_spin)
        m_spin->setGeometry(editorRect.right() + 1, editorRect.top(), spinWidth,
                            editorRect.height());
    if (m_browse)
        m_browse->setGeometry(row.right() + 1 - browseWidth, label.top(), browseWidth,
                              editorRect.height());
}

void CTreeOptionsCtrl::UpdateValueFromEditor(QTreeWidgetItem* item)
{
    TreeOptionsItemData* data = ItemData(item);
    // Just the item that owns the open editors can be updated; for any other the call does
    // nothing.
    if (!data || item != m_editorItem)
        return;
    if (m_combo) {
        SetEditText(item, static_cast<QComboBox*>(m_combo.data())->currentText());
    } else if (m_frame) {
        // The record keeps the full text, while the label gets the display form of it.
        data->multiLineText = m_frame->Text();
        auto* edit = dynamic_cast<CTreeOptionsEdit*>(m_edit.data());
        SetEditText(item, edit ? edit->GetDisplayText(data->multiLineText)
                               : TreeEditDisplayText(data->multiLineText));
    } else if (m_edit) {
        SetEditText(item, static_cast<QLineEdit*>(m_edit.data())->text());
    } else if (m_date) {
        const QDate date = static_cast<QDateEdit*>(m_date.data())->date();
        // An invalid date is not stored: the label, emptied when the editor opened, gets the
        // record's last date back.
        if (date.isValid())
            SetDate(item, date);
        else
            SetEditText(item, CTreeOptionsDateCtrl::DateText(data->date));
    } else if (m_ip) {
        const auto* ip = static_cast<CTreeOptionsIPAddressCtrl*>(m_ip.data());
        if (const auto address = ip->GetAddress()) {
            SetIPAddress(item, *address);
        } else {
            // An incomplete address keeps the record's old one. The label is restored before the
            // message about the field is shown.
            SetEditText(item, TreeIpAddressText(data->ipAddress));
            if (QLineEdit* field = ip->NotWholeField())
                SayNotAWholeNumber(field);
        }
    } else if (m_browse) {
        if (data->kind == TOK_COLOUR)
            SetColour(item, m_browse->colour);
        else if (data->kind == TOK_FONT)
            m_browse->chosenFont = data->font;
    }
}

void CTreeOptionsCtrl::DestroyEditors()
{
    // Cleared first: hiding an editor moves the focus, which can lead back into CommitEditor, and
    // that must find nothing left to do.
    m_editorItem = nullptr;
    // Asked before anything is hidden, because a hidden widget loses the focus and the answer
    // would then be wrong.
    const bool focusInside =
        IsOwnWindow(QApplication::focusWidget()) && QApplication::focusWidget() != this;
    if (m_frame) {
        // A window of its own: closed now, so that no late activation change reaches the tree.
        CMultiLineEditFrameWnd* frame = m_frame;
        m_frame = nullptr;
        frame->hide();
        delete frame;
    }
    for (QPointer<QWidget>* p : {&m_combo, &m_edit, &m_date, &m_ip}) {
        if (QWidget* w = p->data()) {
            *p = nullptr;
            w->hide();
            // The call may come from an event of the editor itself, so it is deleted later from
            // the event loop.
            w->deleteLater();
        }
    }
    if (CTreeOptionsSpinCtrl* spin = m_spin) {
        m_spin = nullptr;
        spin->hide();
        spin->deleteLater();
    }
    if (CTreeOptionsBrowseButton* button = m_browse) {
        m_browse = nullptr;
        button->hide();
        button->deleteLater();
    }
    if (focusInside)
        setFocus();
}

void CTreeOptionsCtrl::CommitEditor()
{
    // Makes the call harmless without an open editor, so the scroll, wheel, expand and focus
    // handlers can call it freely.
    if (!m_editorItem)
        return;
    UpdateValueFromEditor(m_editorItem);
    DestroyEditors();
}

void CTreeOptionsCtrl::FocusEditor()
{
    // The frame stands before the edit because a multi-line edit sets both. Composite editors pass
    // the focus to an inner field: the frame to its edit, the address control to its first field.
    for (QWidget* w : {m_combo.data(), static_cast<QWidget*>(m_frame.data()), m_edit.data(),
                       m_date.data(), m_ip.data()}) {
        if (w && w->isVisible()) {
            if (auto* frame = dynamic_cast<CMultiLineEditFrameWnd*>(w))
                frame->edit()->setFocus();
            else if (auto* ip = dynamic_cast<CTreeOptionsIPAddressCtrl*>(w))
                ip->field(0)->setFocus();
            else
                w->setFocus();
            return;
        }
    }
    if (m_browse && m_browse->isVisible() && !m_edit && !m_combo)
        m_browse->setFocus();
}

void CTreeOptionsCtrl::PostRecreateEditor()
{
    // Runs from the event loop, so an editor can ask for its own replacement and finish its event
    // first. The current item is looked up at that time, and the timer is dropped if the tree goes
    // before.
    QTimer::singleShot(0, this, [this] {
        QTreeWidgetItem* item = currentItem();
        if (m_editorItem) {
            UpdateValueFromEditor(m_editorItem);
            DestroyEditors();
        }
        if (item)
            CreateEditor(item);
    });
}

QWidget* CTreeOptionsCtrl::comboEditor() const
{
    return m_combo;
}
QWidget* CTreeOptionsCtrl::editEditor() const
{
    return m_edit;
}
QWidget* CTreeOptionsCtrl::dateEditor() const
{
    return m_date;
}
QWidget* CTreeOptionsCtrl::ipEditor() const
{
    return m_ip;
}
CTreeOptionsSpinCtrl* CTreeOptionsCtrl::spinControl() const
{
    return m_spin;
}
CTreeOptionsBrowseButton* CTreeOptionsCtrl::browseButton() const
{
    return m_browse;
}
CMultiLineEditFrameWnd* CTreeOptionsCtrl::multiLineFrame() const
{
    return m_frame;
}

void CTreeOptionsCtrl::setOwnerNotify(std::function<void(const TreeOptionsNotify&)> notify)
{
    m_notify = std::move(notify);
}

void CTreeOptionsCtrl::NotifyOwner(int32_t code, QTreeWidgetItem* item)
{
    // Without a callback the notification is simply dropped.
    if (m_notify)
        m_notify({ControlId(this), code, item});
}

void CTreeOptionsCtrl::DeleteAllItems()
{
    // Clearing changes the selection, and the flag keeps onSelectionChanged from opening an editor
    // on an item about to go. A value still in an open editor is dropped with it.
    m_deleting = true;
    DestroyEditors();
    clear(); // each item takes its record with it
    m_deleting = false;
}

QTreeWidgetItem* CTreeOptionsCtrl::CopyItem(QTreeWidgetItem* item, QTreeWidgetItem* newParent,
                                            QTreeWidgetItem* after)
{
    if (!item)
        return nullptr;
    auto* copy = new TreeOptionsItem;
    copy->setText(0, item->text(0));
    copy->setIcon(0, item->icon(0));
    copy->setChildIndicatorPolicy(item->childIndicatorPolicy());
    if (const TreeOptionsItemData* data = ItemData(item))
        *copy->data = *data;
    QTreeWidgetItem* parent = newParent ? newParent : invisibleRootItem();
    // Gives -1 when there is no such item under this parent; the copy then goes to the end.
    const int at = after ? parent->indexOfChild(after) : -1;
    if (at >= 0)
        parent->insertChild(at + 1, copy);
    else
        parent->addChild(copy);
    return copy;
}

QTreeWidgetItem* CTreeOptionsCtrl::CopyBranch(QTreeWidgetItem* item, QTreeWidgetItem* newParent,
                                              QTreeWidgetItem* after)
{
    QTreeWidgetItem* copy = CopyItem(item, newParent, after);
    if (!copy)
        return nullptr;
    // Appending the children one by one keeps their order. The new parent must not lie inside the
    // copied branch, as the walk would then reach the copy itself and never end.
    for (int i = 0; i < item->childCount(); ++i)
        CopyBranch(item->child(i), copy, nullptr);
    return copy;
}

// Saving moves the control's state into the variable, otherwise the variable sets the control. The
// two functions below follow the same direction.
void DDX_TreeCheck(bool saving, CTreeOptionsCtrl* tree, QTreeWidgetItem* item, bool& value)
{
    if (saving)
        tree->GetCheck(item, value);
    else
        tree->SetCheck(item, value);
}

void DDX_TreeRadio(bool saving, CTreeOptionsCtrl* tree, QTreeWidgetItem* parent, int& index)
{
    // With no radio button selected, saving leaves the index as it was.
    if (saving)
        tree->GetRadioIndex(parent, index);
    else
        tree->SetRadioIndex(parent, index);
}

void DDX_TreeEditInt(bool saving, CTreeOptionsCtrl* tree, QTreeWidgetItem* item, int& value)
{
    if (saving)
        value = TreeParseInt(tree->GetEditText(item));
    else
        tree->SetEditText(item, QString::number(value));
}

bool IsWidgetInside(const QWidget* w, const QWidget* ancestor)
{
    // A widget counts as inside itself, and a null on either side gives false.
    for (; w && ancestor; w = w->parentWidget()) {
        if (w == ancestor)
            return true;
    }
    return false;
}
