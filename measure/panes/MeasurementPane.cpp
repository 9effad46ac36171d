// The measurement list pane: the list of the active controller's current layer, its header
// menu and keys, and the toolbar with the exports, the deletion log and the sub-object switch.
#include "measure/panes/MeasurementPane.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/panes/ColpresetDlgs.h"
#include "measure/panes/LuaWaitDlg.h"
#include "measure/panes/MeasureListModel.h"
#include "measure/props/MeasureSettingsStore.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/LuaEvaluations.h"
#include "measure/shapes/Shape.h"
#include "measure/table/CatalogueFiles.h"
#include "measure/table/ColumnPresets.h"
#include "measure/table/MeasureExports.h"
#include "measure/tools/Tool.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryKey.h"
#include "platform/win/ScreenDpi.h"
#include "platform/win/WholeFileWrite.h"
#include "ui/widgets/DesktopDocuments.h"
#include "ui/widgets/DialogMessages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// Shows the active controller's current layer as table rows, keeps the selected rows and the
// image's selection in step, and writes the measurements out as CSV, HTML or a workbook.
// Measurement events come in through OnMeasureEvent, which repaints, synchronises or rebuilds the
// rows; the user's choice of rows goes out through OnRowActivated. Two flags keep these directions
// from feeding each other: m_selecting while the list sets rows itself, m_pushing while their
// shapes are given to the view. Columns and widths live in the shared live layout, and the exports
// store the shown widths there first. An export that finds Lua values pending waits and builds its
// table again.
CMeasurementPane* g_measurementPane = nullptr;
// Empty until SetCsvUtf8Source fills it; CsvUtf8Enabled answers false until then.
std::function<bool()> g_csvUtf8;

QString MeasurementPaneText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Null both without an active controller and when that controller has no current layer, so callers
// test the one result.
CLayer* ActiveLayer()
{
    MeasureController* c = ActiveMeasureController();
    return c ? c->currentLayer() : nullptr;
}

QString CsvFilter()
{
    // Qt separates filters with two semicolons. The second filter accepts names without an
    // extension, which ExportCsv then completes.
    return QStringLiteral("CSV Files (*.csv);;%1 (*)").arg(MeasurementPaneText("ids_allfiles"));
}

} // namespace

void SetCsvUtf8Source(std::function<bool()> source)
{
    g_csvUtf8 = std::move(source);
}

bool CsvUtf8Enabled()
{
    return g_csvUtf8 && g_csvUtf8();
}

CMeasurementPane* MeasurementPane()
{
    return g_measurementPane;
}

// ----- the list

CMeasureList::CMeasureList(QWidget* parent)
    : QTableView(parent), m_model(new MeasureListModel(this))
{
    setObjectName(QStringLiteral("MeasureList"));
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // The rows keep the drawing order (the index is the row number) and the columns the order
    // the options give them: a header click neither sorts nor selects, and columns do not move.
    setSortingEnabled(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            &CMeasureList::OnHeaderMenu);
    // Widths are kept by layout slot, not by section number, because hiding a column shifts the
    // sections after it. A size of 0 is not stored, so the slot keeps a width that can be shown
    // again.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                const int32_t slot = m_model->SlotOf(section);
                if (slot >= 0 && size > 0)
                    LiveListLayout().width[size_t(slot)] = size;
            });
    // Clicking a row that is already the selection changes nothing in the selection model, so
    // selectionChanged stays silent. This signal still gives the row's shapes to the view.
    connect(this, &QAbstractItemView::clicked, this, [this] { OnRowActivated(); });
    InsertColumns();
}

void CMeasureList::ResetItems()
{
    {
        // A selection change during the rebuild would otherwise reach OnRowActivated and overwrite
        // the image's selection with the rows that happen to be left.
        const QScopedValueRollback<bool> own(m_selecting, true);
        m_model->ResetItems(ActiveLayer());
    }
    // A rebuilt list has lost its selection, the image has not: the rows show the image's
    // again, or Delete would take shapes the list does not show as chosen.
    SelectActiveShapeRow();
}

void CMeasureList::SyncItemCount()
{
    {
        // Rows that go take their selection with them: no choice of the user's.
        const QScopedValueRollback<bool> own(m_selecting, true);
        // Adjusting the count makes sense only while the model still shows the active layer; after
        // a switch the rows are built from scratch.
        if (m_model->layer() != ActiveLayer())
            m_model->ResetItems(ActiveLayer());
        else
            m_model->SyncItemCount();
    }
    SelectActiveShapeRow();
}

void CMeasureList::RedrawItems()
{
    m_model->RedrawItems();
}

void CMeasureList::InsertColumns()
{
    const QScopedValueRollback<bool> own(m_selecting, true);
    m_model->InsertColumns();
    const MeasureListLayout& l = LiveListLayout();
    // The upper limit is 512 pixels at 96 dpi, scaled to the screen: at 144 dpi it is 512 * 144 /
    // 96 = 768.
    const int maxWidth = MulDiv(512, ScreenDpi.horizontalDpi, 96);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int32_t slot = m_model->SlotOf(c);
        // A stored width below 16 or above the limit is brought into range here. When this changes
        // the section's size, the sectionResized handler writes the clamped value back to the
        // slot.
        horizontalHeader()->resizeSection(c, std::clamp(l.width[size_t(slot)], 16, maxWidth));
    }
    SelectActiveShapeRow();
}

void CMeasureList::SaveColumnWidths()
{
    MeasureListLayout& l = LiveListLayout();
    // Only shown columns are written; the slot of a hidden one keeps its last width for when it
    // returns.
    for (int c = 0; c < m_model->columnCount(); ++c)
        l.width[size_t(m_model->SlotOf(c))] = horizontalHeader()->sectionSize(c);
}

void CMeasureList::SelectActiveShapeRow()
{
    // The list's own choice has just been given to the view: the rows stay as the user set them.
    if (m_pushing)
        return;
    MeasureController* c = ActiveMeasureController();
    CLayer* layer = ActiveLayer();
    const QScopedValueRollback<bool> own(m_selecting, true);
    clearSelection();
    // With the handles hidden or nothing selected, the rows simply stay cleared.
    if (c && layer && c->viewState().handlesShown && !c->viewState().selection.empty()) {
        const std::vector<::Shape*>& sel = c->viewState().selection;
        // A set makes the test for each row and each group member quick, also when many shapes are
        // selected.
        const std::set<const ::Shape*> chosen(sel.begin(), sel.end());
        // The last shape of the view's selection counts as the active one; its row becomes current
        // and is scrolled into sight.
        const ::Shape* active = sel.back();
        int activeRow = -1;
        QItemSelection rows;
        for (int r = 0; r < m_model->dataRows(); ++r) {
            const ListedEntry* e = m_model->EntryAt(r);
            if (!e)
                continue;
            // A measurement object's row stands for its members.
            bool hit = e->shape && chosen.count(e->shape);
            bool isActive = e->shape == active;
            if (e->group) {
                // A group's row is selected only when all its members are: with two of three
                // chosen it stays unselected.
                hit = std::all_of(e->group->members.begin(), e->group->members.end(),
                                  [&](const ::Shape* m) { return chosen.count(m) > 0; });
                // While sub-objects are shown, a group's row never becomes the current one. While
                // they are hidden, each fully chosen group qualifies, and the lowest such row wins
                // because activeRow is overwritten as the loop goes down.
                isActive = hit && !MeasureDefaults.ShowSubobj;
            }
            if (hit)
                rows.select(m_model->index(r, 0),
                            m_model->index(r, std::max(0, m_model->columnCount() - 1)));
            if (isActive)
                activeRow = r;
        }
        // The rows are collected first and selected in one call, so the view sees one change and
        // not one per row.
        selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
        if (activeRow >= 0) {
            // NoUpdate moves the current cell without touching the selection just set; the default
            // behaviour could reduce it to this one row.
            selectionModel()->setCurrentIndex(m_model->index(activeRow, 0),
                                              QItemSelectionModel::NoUpdate);
            scrollTo(m_model->index(activeRow, 0));
        }
    }
}

void CMeasureList::selectionChanged(const QItemSelection& selected,
                                    const QItemSelection& deselected)
{
    // The base class runs first so that the table repaints the changed rows. With m_selecting set
    // the rows came from the view or from a model change, and passing them on would send the
    // selection in a circle.
    QTableView::selectionChanged(selected, deselected);
    // Rows chosen by click, drag, Shift or Ctrl with the arrows, or Ctrl+A are the shapes the
    // view selects: what Delete removes is what both show.
    if (!m_selecting)
        OnRowActivated();
}

bool CMeasureList::OtherButtonOnlyFocuses(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        return false;
    // The press or double-click has already taken the focus; its release is only swallowed.
    if (event->type() != QEvent::MouseButtonRelease)
        setFocus(Qt::MouseFocusReason);
    event->accept();
    return true;
}

// Press, double-click and release all go through the same test, so the table view never gets half
// of another button's click.
void CMeasureList::mousePressEvent(QMouseEvent* event)
{
    if (!OtherButtonOnlyFocuses(event))
        QTableView::mousePressEvent(event);
}

void CMeasureList::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!OtherButtonOnlyFocuses(event))
        QTableView::mouseDoubleClickEvent(event);
}

void CMeasureList::mouseReleaseEvent(QMouseEvent* event)
{
    if (!OtherButtonOnlyFocuses(event))
        QTableView::mouseReleaseEvent(event);
}

void CMeasureList::OnRowActivated()
{
    MeasureController* c = ActiveMeasureController();
    // m_selecting is tested here as well as in selectionChanged, because the clicked signal calls
    // this directly.
    if (m_selecting || !c || !c->currentLayer())
        return;
    std::vector<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.push_back(i.row());
    // The selection model promises no order. Sorting gives the shapes to the view from top to
    // bottom, however they were picked: rows 4, 1, 2 become 1, 2, 4.
    std::sort(rows.begin(), rows.end());
    std::vector<::Shape*> shapes;
    // Rows without an entry add no shape, so choosing only such rows empties the view's selection.
    for (int r : rows)
        if (const ListedEntry* e = m_model->EntryAt(r)) {
            if (e->shape)
                shapes.push_back(e->shape);
            else if (e->group)
                shapes.insert(shapes.end(), e->group->members.begin(), e->group->members.end());
        }
    // SelectActiveShapeRow marks rows only while the view shows handles, so the choice is handed
    // over with them switched on.
    c->ShowHandles();
    // If the view reports the new selection while it is being set, SelectActiveShapeRow returns at
    // once. Otherwise it would clear and set the rows again in the middle of the user's drag or
    // Shift selection.
    const QScopedValueRollback<bool> pushing(m_pushing, true);
    c->viewState().SetSelection(shapes);
    c->InvalidateView();
}

std::vector<int32_t> CMeasureList::SelectedShapePositions() const
{
    CLayer* layer = ActiveLayer();
    if (!layer)
        return {};
    // A measurement object's row stands for its shapes: deleting the row deletes them, as
    // deleting the object in the view would.
    std::set<int32_t> unique;
    // The set drops duplicates: with a group at positions 2 and 5 selected together with the row
    // of shape 5, the result is 2, 5 and not 2, 5, 5.
    for (const QModelIndex& i : selectionModel()->selectedRows()) {
        const ListedEntry* e = m_model->EntryAt(i.row());
        if (!e)
            continue;
        if (e->shape)
            unique.insert(layer->IndexOf(e->shape));
        else if (e->group)
            for (const ::Shape* member : e->group->members)
                unique.insert(layer->IndexOf(member));
    }
    // A shape whose index came back as -1 has no position in this layer and must not reach
    // DeleteShapesAt.
    unique.erase(-1);
    return std::vector<int32_t>(unique.begin(), unique.end());
}

QString CMeasureList::SelectedRowsText() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.push_back(i.row());
    // With nothing selected the whole table is taken, counted by rowCount and not dataRows, so
    // rows that stand for no shape are included.
    if (rows.empty())
        for (int r = 0; r < m_model->rowCount(); ++r)
            rows.push_back(r);
    // Rows selected in any order are copied in the order the list shows them.
    std::sort(rows.begin(), rows.end());
    QString out;
    for (int r : rows) {
        QStringList cells;
        // Each cell is cut to 4095 characters, so one very long value cannot swell the text
        // without limit.
        for (int col = 0; col < m_model->columnCount(); ++col)
            cells << m_model->CellText(r, col).left(4095);
        // Rows are joined, not ended: a paste adds no empty last line.
        if (!out.isEmpty())
            out += QLatin1String("\r\n");
        out += cells.join(QLatin1Char('\t'));
    }
    return out;
}

bool CMeasureList::event(QEvent* event)
{
    // The main window's Copy copies the view's shapes; in the list the user means the rows.
    // Delete likewise takes the selected rows, before the main window's Delete.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift and the keypad flag are masked out, so Shift+Delete and the keypad's Delete also
        // belong to the list, while Ctrl+Delete is left to the window.
        const Qt::KeyboardModifiers other =
            key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (key->matches(QKeySequence::Copy) ||
            (key->key() == Qt::Key_Delete && other == Qt::NoModifier &&
             ActiveMeasureController() && !SelectedShapePositions().empty())) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press
            // instead of firing a shortcut. The copying or deleting itself happens in
            // keyPressEvent.
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

bool CMeasureList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString text =
            index.isValid() ? m_model->CellText(index.row(), index.column()) : QString();
        // The cell's own margins on both sides of the text.
        const int margin =
            2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
        // The tip appears only when text and margins exceed the column. With a metric of 2 the
        // margin is 2 * (2 + 1) = 6, so a text 90 wide needs 96: a column of 95 gets the tip, one
        // of 96 does not.
        if (!text.isEmpty() &&
            viewport()->fontMetrics().horizontalAdvance(text) + margin > visualRect(index).width())
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(index));
        else
            QToolTip::hideText();
        // The event counts as handled even without a tip, so the base class does not look for one
        // of its own.
        return true;
    }
    return QTableView::viewportEvent(event);
}

void CMeasureList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && ActiveMeasureController() && m_model->rowCount() > 0) {
        CLayer* layer = ActiveLayer();
        const std::vector<int32_t> positions = SelectedShapePositions();
        // The positions are worked out afresh, since the selection may differ from the one seen at
        // the shortcut test. When DeleteShapesAt answers false, the key goes on to the table view.
        if (layer && !positions.empty() &&
            layer->DeleteShapesAt(positions, event->modifiers() & Qt::ShiftModifier)) {
            event->accept();
            return;
        }
    }
    if (event->matches(QKeySequence::Copy)) {
        CopyRows();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CMeasureList::CopyRows()
{
    const QString text = SelectedRowsText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

QModelIndex CMeasureList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Home and End go to the first and the last row (Shift extends the rows to there), as in
    // any list of records; the columns scroll with the bar.
    if ((action == MoveHome || action == MoveEnd) && m_model->rowCount() > 0) {
        // The current column is kept, so the jump does not scroll sideways. Without a current cell
        // the column is -1, hence the lower bound of 0.
        const int column = std::max(0, currentIndex().column());
        return m_model->index(action == MoveHome ? 0 : m_model->rowCount() - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
}

void CMeasureList::HideColumn(int section)
{
    const int32_t slot = m_model->SlotOf(section);
    // Slot 0, the index column, always stays, and a section without a slot has nothing to hide.
    if (slot <= 0)
        return;
    // Widths are stored while the old sections still exist; InsertColumns then sets the remaining
    // columns from the layout.
    SaveColumnWidths();
    LiveListLayout().visible[size_t(slot)] = 0;
    InsertColumns();
    ResetItems();
}

namespace {
std::function<void(int)>& OptionsOpener()
{
    // One opener serves both the pane's settings button and the header menu. It stays empty until
    // installed, so both test it before calling.
    static std::function<void(int)> opener;
    return opener;
}
} // namespace

void SetMeasureOptionsOpener(std::function<void(int page)> opener)
{
    OptionsOpener() = std::move(opener);
}

void CMeasureList::OnHeaderMenu(const QPoint& pos)
{
    QMenu menu(this);
    // Past the last column logicalIndexAt gives -1, which FillHeaderMenu takes as no column. The
    // menu can live on the stack because exec returns only after it has closed.
    FillHeaderMenu(menu, horizontalHeader()->logicalIndexAt(pos));
    menu.exec(horizontalHeader()->mapToGlobal(pos));
}

void CMeasureList::FillHeaderMenu(QMenu& menu, int section)
{
    QAction* hide = menu.addAction(
        i18n_find(QStringLiteral("ids_menu_hidecolumn")).value_or(QStringLiteral("&Hide")));
    hide->setData(CMeasurementPane::CmdHideColumn);
    // Off for the first section and for the empty part of the header; HideColumn checks the slot
    // again for callers that do not come through the menu.
    hide->setEnabled(section > 0 && section < m_model->columnCount());
    connect(hide, &QAction::triggered, this, [this, section] { HideColumn(section); });
    QAction* select = menu.addAction(QStringLiteral("&Select..."));
    select->setData(CMeasurementPane::CmdSelectColumns);
    connect(select, &QAction::triggered, this, [] {
        if (OptionsOpener())
            OptionsOpener()(3);
    });
    menu.addSeparator();
    QAction* add = menu.addAction(QStringLiteral("Add &Preset..."));
    add->setData(CMeasurementPane::CmdAddPreset);
    connect(add, &QAction::triggered, this, [this] {
        // The dialog gets the existing presets along with the name to ask for; a preset is made
        // only when it is accepted.
        CColumnPresetNameDlg dlg(ColumnPresetCatalogue(), this);
        if (dlg.exec() == QDialog::Accepted)
            AddColumnPreset(dlg.checkedName());
    });
    QAction* manage = menu.addAction(QStringLiteral("Preset Mana&gement..."));
    manage->setData(CMeasurementPane::CmdPresetManagement);
    connect(manage, &QAction::triggered, this, [this] {
        CColpresetManDlg dlg(this);
        dlg.exec();
    });
    menu.addSeparator();
    QMenu* presets = menu.addMenu(QStringLiteral("Prese&t"));
    const std::vector<ColumnPreset>& list = ColumnPresetCatalogue();
    // A disabled entry keeps the submenu from opening empty.
    if (list.empty()) {
        QAction* none = presets->addAction(i18n_string(QStringLiteral("ids_none")));
        none->setData(CMeasurementPane::CmdFirstPreset);
        none->setEnabled(false);
    }
    for (size_t i = 0; i < list.size(); ++i) {
        // Presets past the twentieth are listed but have no command of their own.
        QAction* a = presets->addAction(list[i].name);
        a->setData(CMeasurementPane::CmdFirstPreset + uint32_t(i));
        if (int(i) >= kAppliedPresetLimit)
            continue;
        // The action keeps the index and not the preset, so ApplyColumnPreset checks it against
        // the catalogue as it is when the entry is chosen.
        connect(a, &QAction::triggered, this, [this, i] {
            if (!ApplyColumnPreset(int(i)))
                ShowDialogMessage(this, MsgIcon::Exclamation,
                                  i18n_string(QStringLiteral("ids_inputv")));
        });
    }
}

void CMeasureList::AddColumnPreset(const QString& name)
{
    // The preset is made from the live layout, so the widths on screen have to be stored there
    // first.
    SaveColumnWidths();
    ColumnPresetCatalogue().push_back(
        MakeColumnPreset(LiveListLayout(), name, MulDiv(512, ScreenDpi.horizontalDpi, 96)));
    SaveCatalogue(CatalogueKind::ColumnPresets);
}

bool CMeasureList::ApplyColumnPreset(int index)
{
    const std::vector<ColumnPreset>& list = ColumnPresetCatalogue();
    // The same limit as in the menu applies here, so a preset listed without a command cannot be
    // applied by index either.
    if (index < 0 || index >= int(list.size()) || index >= kAppliedPresetLimit)
        return false;
    // Preparing may change the preset, so it works on a copy and the catalogue entry stays as it
    // was saved.
    ColumnPreset copy = list[size_t(index)];
    // This comes before the live layout is touched, so a preset that does not fit leaves the
    // columns alone. The scaled value equals the screen's dpi: 96 at 96 dpi, 144 at 144 dpi.
    if (!PrepareColumnPreset(copy, MulDiv(96, ScreenDpi.horizontalDpi, 96)))
        return false;
    ApplyColumnPresetToLayout(copy, LiveListLayout());
    InsertColumns();
    ResetItems();
    return true;
}

void CMeasureList::OnMeasureEvent(MeasureController& c, MeasureEvent event, const void* arg)
{
    using E = MeasureEvent;
    // The first switch handles events that count whichever controller sent them; the second
    // handles only those of the active controller, whose layer the list shows.
    const bool active = &c == ActiveMeasureController();
    switch (event) {
    // These change what the cells say but not which rows there are, so a repaint is enough.
    case E::PropertyEdited:
    case E::UnitsChanged:
    case E::CurrentUnitChanged:
    case E::AngleUnitChanged:
    case E::DisplayOptionsChanged:
    case E::PixelSourceChanged:
        RedrawItems();
        return;
    // These can replace the layer or change which shapes have rows, so the list is rebuilt.
    case E::LayersDeleted:
    case E::DataLoaded:
    case E::CurrentLayerChanged:
    case E::SubObjectsToggled:
    case E::LayersCleared:
        ResetItems();
        return;
    default:
        break;
    }
    if (!active)
        return;
    switch (event) {
    case E::ShapesAdded:
    case E::ShapesRemoved:
    case E::MeasureObjectCompleted:
        SyncItemCount();
        break;
    case E::ResolutionChanged:
    case E::DrawingOrderChanged:
    case E::ShapesShifted:
        // The order of the rows follows the drawing order.
        SyncItemCount();
        break;
    case E::ShapesEdited:
    case E::ShapeCompleted:
        // An edit repaints only when the event carries an argument; a completed shape always does.
        if (arg || event == E::ShapeCompleted)
            RedrawItems();
        break;
    case E::SelectionChanged:
        SelectActiveShapeRow();
        break;
    default:
        break;
    }
}

// ----- the pane

CMeasurementPane::CMeasurementPane(QWidget* parent)
    : CDockablePaneEx(MeasurementPaneText("ids_sheet"), parent)
{
    setObjectName(QStringLiteral("Pane%1").arg(kPaneId));
    auto* body = new QWidget(this);
    auto* layout = new QHBoxLayout(body);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    m_toolBar = new QToolBar(body);
    m_toolBar->setObjectName(QStringLiteral("MeasureListToolBar"));
    m_toolBar->setOrientation(Qt::Vertical);
    m_toolBar->setIconSize(QSize(ScaleDpiX(16), ScaleDpiX(16)));
    m_list = new CMeasureList(body);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_list, 1);
    setWidget(body);

    QStyle* st = style();
    // The id stored as the action's data is what command() searches for, so a button made without
    // this helper would not be found by UpdateCommands.
    auto add = [&](uint32_t id, const char* tip, QStyle::StandardPixmap icon, auto&& slot) {
        QAction* a = m_toolBar->addAction(st->standardIcon(icon), MeasurementPaneText(tip));
        a->setData(id);
        a->setObjectName(QStringLiteral("cmd%1").arg(id));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(CmdSettings, "ids_settings", QStyle::SP_FileDialogInfoView, [] {
        if (OptionsOpener())
            OptionsOpener()(3);
    });
    m_toolBar->addSeparator();
    add(CmdExcel, "ids_exportexcel", QStyle::SP_FileDialogDetailedView,
        [this] { ExportWorkbook(); });
    add(CmdCsv, "ids_exportcsv", QStyle::SP_DialogSaveButton, [this] { ExportCsv(); });
    add(CmdHtml, "ids_toolbarhtml", QStyle::SP_FileDialogContentsView,
        [this] { ExportHtmlReport(); });
    m_toolBar->addSeparator();
    // A click flips the check mark before the slot runs. ToggleDeletionLog ends in UpdateCommands,
    // which sets the mark from the path, so a cancelled file dialog leaves the button unchecked.
    add(CmdDeletionLog, "ids_csvplus", QStyle::SP_TrashIcon, [this] {
        ToggleDeletionLog();
    })->setCheckable(true);
    m_toolBar->addSeparator();
    add(CmdShowSubobj, "ids_showsub", QStyle::SP_FileDialogListView, [this] {
        ToggleShowSubobj();
    })->setCheckable(true);
    connect(m_toolBar, &QToolBar::visibilityChanged, this, [this] { UpdateCommands(); });
    // From here on the hooks and MeasurementPane() find this pane, so the list and the toolbar
    // must already exist.
    g_measurementPane = this;
    UpdateCommands();
}

CMeasurementPane::~CMeasurementPane()
{
    // The list is a child widget and is destroyed only after this body, so its header can still be
    // read.
    m_list->SaveColumnWidths();
    // Cleared only if it still points here, so a pane made later stays registered.
    if (g_measurementPane == this)
        g_measurementPane = nullptr;
}

QAction* CMeasurementPane::command(uint32_t id) const
{
    // Separators carry no data and read as 0, so they match no command id; an unknown id gives
    // null.
    for (QAction* a : m_toolBar->actions())
        if (a->data().toUInt() == id)
            return a;
    return nullptr;
}

void CMeasurementPane::UpdateCommands()
{
    const MeasureController* c = ActiveMeasureController();
    const bool shapes = c && c->CountShapes() > 0;
    for (uint32_t id : {CmdExcel, CmdCsv, CmdHtml})
        if (QAction* a = command(id))
            a->setEnabled(shapes);
    // setChecked emits toggled but not triggered, so setting the mark here does not run the toggle
    // slots again.
    if (QAction* a = command(CmdDeletionLog))
        a->setChecked(!m_logPath.isEmpty());
    if (QAction* a = command(CmdShowSubobj))
        a->setChecked(MeasureDefaults.ShowSubobj != 0);
}

void CMeasurementPane::SetDeletionLogPath(const QString& path)
{
    m_logPath = path;
    UpdateCommands();
}

// An export that could not be written: which file, and the system's reason on its own line.
void CMeasurementPane::ShowWriteFailure(const QString& path, const QString& reason)
{
    QString text = MeasurementPaneText("ids_savefilefail2").arg(QDir::toNativeSeparators(path));
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    ShowDialogMessage(this, MsgIcon::Exclamation, text);
}

// The active controller with a shape still being drawn ended, as a dialog would end it: an
// export holds what the window shows.
MeasureController* CMeasurementPane::ControllerForExport()
{
    MeasureController* c = ActiveMeasureController();
    FinishToolCreation(c);
    return c;
}

// A table whose Lua values are still being computed is written once they have arrived, with
// the user's wait shown meanwhile; the write builds the table anew then (any value asked for
// anew meanwhile is waited for in turn).
bool CMeasurementPane::WriteWhenSettled(std::function<bool()> write)
{
    return CLuaWaitDlg::RunWhenSettled(this, [this, write = std::move(write)] {
        // A wait that ends with values still pending starts another around the same write.
        return LuaEvaluations::Pending() == 0 ? write() : WriteWhenSettled(write);
    });
}

bool CMeasurementPane::ExportCsv(QString path)
{
    MeasureController* c = ControllerForExport();
    if (!c)
        return false;
    // The export reads its columns from the live layout, so the widths on screen are stored there
    // before it starts.
    m_list->SaveColumnWidths();
    // Building the table asks for every Lua value it lacks: they are computed while the user
    // picks the file.
    if (BuildAllTableRows(*c, LiveListLayout()).rows.empty())
        return false;
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(this, QString(), QString(), CsvFilter());
    if (path.isEmpty())
        return false;
    // A name without an extension gets one: "list" becomes "list.csv", while "list.txt" stays as
    // typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    // The path is captured by value because the write may run later, once the wait is over.
    return WriteWhenSettled([this, path] { return WriteCsv(path); });
}

bool CMeasurementPane::WriteCsv(const QString& path)
{
    // The rows as they are now: the window may have changed meanwhile.
    MeasureController* c = ActiveMeasureController();
    if (!c)
        return false;
    const MeasureTable table = BuildAllTableRows(*c, LiveListLayout());
    // The test follows the build because building is what asks for missing values. If any are
    // pending this table is dropped, and the next round builds another.
    if (LuaEvaluations::Pending() > 0)
        return WriteWhenSettled([this, path] { return WriteCsv(path); });
    if (table.rows.empty())
        return false;
    const MeasureTable* tables[] = {&table};
    // Pruning gives a separate layout for the file; the live one, and so the columns on screen,
    // stay unchanged.
    const MeasureListLayout pruned = PruneEmptyColumns(LiveListLayout(), tables);
    QString error;
    if (!WriteWholeFile(path, CsvExportBytes(pruned, table, CsvUtf8Enabled()), &error)) {
        ShowWriteFailure(path, error);
        return false;
    }
    return true;
}

bool CMeasurementPane::ExportHtmlReport(QString path, bool open)
{
    MeasureController* c = ControllerForExport();
    if (!c)
        return false;
    m_list->SaveColumnWidths();
    // This table starts the Lua values and shows which columns are empty; the report itself is
    // made from the controller.
    const MeasureTable table = BuildAllTableRows(*c, LiveListLayout());
    // The whole export runs again after the wait. An empty path is passed on empty, so a new file
    // name is chosen only in the round that writes.
    if (LuaEvaluations::Pending() > 0)
        return WriteWhenSettled([this, path, open] { return ExportHtmlReport(path, open); });
    const MeasureTable* tables[] = {&table};
    const MeasureListLayout pruned = PruneEmptyColumns(LiveListLayout(), tables);
    // Without a path the report is the user's to keep, beside their other reports.
    if (path.isEmpty())
        path =
            NewWrittenDocumentPath(MeasurementPaneText("ids_measurelist"), QStringLiteral(".html"));
    QString error;
    // An empty path here means no name could be found for the report; it is reported like a failed
    // write, without a system reason.
    if (path.isEmpty() || !WriteWholeFile(path, HtmlReportBytes(*c, pruned), &error)) {
        ShowWriteFailure(path, error);
        return false;
    }
    if (open)
        OpenWrittenDocument(path, MeasurementPaneText("ids_nohtml"), this);
    return true;
}

bool CMeasurementPane::ExportWorkbook(QString path, bool open)
{
    MeasureController* c = ControllerForExport();
    CLayer* layer = ActiveLayer();
    // The workbook is built from the current layer alone, so an empty one ends the export even if
    // other layers hold shapes.
    if (!c || !layer || layer->shapes().empty())
        return false;
    m_list->SaveColumnWidths();
    MeasureTable table;
    BuildLayerTableRows(*layer, LiveListLayout(), table.rows);
    if (LuaEvaluations::Pending() > 0)
        return WriteWhenSettled([this, path, open] { return ExportWorkbook(path, open); });
    // Only the rows were filled above, so the calibration mark is set separately before the table
    // is written.
    table.calibrated = IsTableCalibrated(*c);
    const MeasureTable* tables[] = {&table};
    const MeasureListLayout pruned = PruneEmptyColumns(LiveListLayout(), tables);
    if (path.isEmpty())
        path =
            NewWrittenDocumentPath(MeasurementPaneText("ids_measurelist"), QStringLiteral(".xlsx"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = !path.isEmpty() && WriteMeasureWorkbook(path, pruned, tables, &error);
    // The normal pointer returns before any message or opened document, so the user does not
    // answer a dialog under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        ShowWriteFailure(path, error);
        return false;
    }
    if (open)
        OpenWrittenDocument(path, MeasurementPaneText("ids_noexcel"), this);
    return true;
}

void CMeasurementPane::ToggleDeletionLog()
{
    if (!m_logPath.isEmpty()) {
        SetDeletionLogPath({});
        return;
    }
    // Deleted rows are appended, so choosing an existing file is normal and no overwrite question
    // is asked.
    const QString path = QFileDialog::getSaveFileName(this, QString(), QString(), CsvFilter(),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog gives an empty path, which leaves the log off.
    SetDeletionLogPath(path);
}

void CMeasurementPane::ToggleShowSubobj()
{
    MeasureDefaults.ShowSubobj = MeasureDefaults.ShowSubobj ? 0 : 1;
    // Without a registry key the switch still takes effect but is not stored.
    if (const std::optional<RegistryKey>& key = MeasureModuleKey())
        key->setDword(QStringLiteral("ShowSubobj"), MeasureDefaults.ShowSubobj);
    UpdateCommands();
    // While announcing is not allowed, the setting and its button have changed but the list keeps
    // its rows until something else rebuilds it.
    if (!MeasureAnnouncingAllowed())
        return;
    m_list->ResetItems();
    // Sent after this list has been rebuilt, so whoever receives the event finds the new setting
    // already in force.
    CallMeasureHost(MeasureEvent::SubObjectsToggled, WindowHandle{}, nullptr);
}
