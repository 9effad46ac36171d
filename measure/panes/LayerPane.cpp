// The layer pane: visibility and current-layer check boxes per layer, and the layer commands.
#include "measure/panes/LayerPane.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/propgrid/LayerNameDlg.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Shows the active controller's layers as rows with check boxes and turns clicks, keys, menu items
// and toolbar buttons into calls on that controller. OnMeasureEvent leads back: it rebuilds the
// rows, refreshes them or only updates the buttons, depending on the event. The list and the free
// functions reach the pane through this pointer, which may be null. m_filling separates the list's
// own changes to its items from the user's. UpdateCommands works out the buttons' state from the
// selection, the layers and the shape count, and has to run after each change of these.
CLayerPane* g_layerPane = nullptr;

QString LayerPaneText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

QString DisplayName(const CLayer& l)
{
    return l.name().isEmpty() ? l.defaultName() : l.name();
}

// No is the preselected button, and any answer other than Yes counts as a refusal.
bool Ask(QWidget* parent, const char* key)
{
    return QMessageBox::question(parent, QString(), LayerPaneText(key),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// The result is 0 both for a controller without layers and for no controller, so callers that need
// the difference test the controller themselves.
int32_t LayerCount()
{
    const MeasureController* c = ActiveMeasureController();
    return c ? int32_t(c->layers().size()) : 0;
}

} // namespace

// Null until a pane has been built and again once the registered pane is destroyed.
CLayerPane* LayerPane()
{
    return g_layerPane;
}

void CreateLayerWithDialog(QWidget* parent)
{
    MeasureController* c = ActiveMeasureController();
    if (!c)
        return;
    CLayerNameDlg dlg(parent, 1, nullptr);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QString name = dlg.name();
    // The background's name counts as taken although it belongs to no layer. An empty name is not
    // compared with the layers, so several unnamed layers can exist without a question.
    bool taken = name == LayerPaneText("ids_layerbackground");
    for (const auto& l : c->layers())
        taken = taken || (!name.isEmpty() && l->name() == name);
    // A name in use is only a warning: after Yes the layer is added with the duplicate name.
    if (taken && !Ask(parent, "ids_layersamename"))
        return;
    c->AddLayer(name);
    c->NotifyModified();
    c->InvalidateView();
}

bool RenameLayer(MeasureController& c, QWidget* parent, int32_t index)
{
    // A null entry inside the range is refused too, because the dialog below would otherwise be
    // given no layer to rename.
    if (index < 0 || index >= int32_t(c.layers().size()) || !c.layers()[size_t(index)])
        return false;
    // The dialog gets the layer itself, and nothing after exec stores a name here; what follows
    // only refreshes the display.
    CLayerNameDlg dlg(parent, 1, c.layers()[size_t(index)].get());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The pane lists the active controller alone, so a rename in another one needs no redraw here.
    if (MeasureAnnouncingAllowed() && c.viewWindow() && &c == ActiveMeasureController()) {
        if (CLayerPane* pane = LayerPane())
            pane->list()->RedrawItems();
        if (MeasureHost().panes.activeChanged)
            MeasureHost().panes.activeChanged();
    }
    return true;
}

void ClearLayers(bool objectsOnly, QWidget* parent)
{
    MeasureController* c = ActiveMeasureController();
    // The controller is tested first, so no question appears when there is none. The same flag
    // picks the question and the kind of clearing.
    if (!c || !Ask(parent, objectsOnly ? "ids_layerclearobj" : "ids_layerclear"))
        return;
    c->ClearLayers(objectsOnly);
}

// ----- the list

CLayerList::CLayerList(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("LayerList"));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setColumnCount(3);
    setHeaderLabels(
        {LayerPaneText("ids_layer0"), LayerPaneText("ids_current"), LayerPaneText("ids_name")});
    header()->setStretchLastSection(true);
    header()->setSectionsMovable(false);
    const QFontMetrics fm(font());
    // Each check box column is wide enough for its translated heading plus 16 pixels, with a
    // DPI-scaled minimum: a 40-pixel heading gives 56 unless the minimum is larger.
    header()->resizeSection(
        0, std::max(ScaleDpiX(16), fm.horizontalAdvance(LayerPaneText("ids_layer0")) + 16));
    header()->resizeSection(
        1, std::max(ScaleDpiX(24), fm.horizontalAdvance(LayerPaneText("ids_current")) + 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt sends itemChanged for changes made by code as well as by the user, hence the m_filling
    // test in the handler.
    connect(this, &QTreeWidget::itemChanged, this, &CLayerList::OnItemChanged);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        // A double click on row 0 passes -1, the index that stands for the background.
        if (MeasureController* c = ActiveMeasureController())
            c->SetCurrentLayer(indexOfTopLevelItem(item) - 1);
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [] {
        if (CLayerPane* p = LayerPane())
            p->UpdateCommands();
    });
}

// Creates blank rows and leaves their content to RedrawItems. The two methods call each other, but
// the recursion ends because the row count matches once the rows have been rebuilt.
void CLayerList::ResetItems()
{
    m_filling = true;
    clear();
    // Three layers give four rows. A controller without layers still gets the background row,
    // while no controller gives an empty list.
    const int32_t n = ActiveMeasureController() ? LayerCount() + 1 : 0;
    for (int32_t r = 0; r < n; ++r) {
        auto* item = new QTreeWidgetItem(this);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    }
    m_filling = false;
    RedrawItems();
}

void CLayerList::RedrawItems()
{
    const MeasureController* c = ActiveMeasureController();
    // Rows can only be refreshed in place when their number fits the layers; otherwise layers()[r
    // - 1] below could go past the end. A wrong count leads to a rebuild, which comes back here
    // with the right one.
    if (!c || topLevelItemCount() != LayerCount() + 1) {
        if (topLevelItemCount() != (c ? LayerCount() + 1 : 0))
            ResetItems();
        else if (CLayerPane* p = LayerPane())
            p->UpdateCommands(); // no image: the commands go grey
        return;
    }
    // Without this flag each setCheckState below would reach OnItemChanged and act on the layers
    // as if the user had clicked.
    m_filling = true;
    for (int r = 0; r < topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = topLevelItem(r);
        // Null marks the background row, which has no layer object: it is drawn as visible and
        // takes its name from the translations.
        const CLayer* layer = r > 0 ? c->layers()[size_t(r - 1)].get() : nullptr;
        item->setCheckState(0, !layer || layer->IsVisible() ? Qt::Checked : Qt::Unchecked);
        // Index -1 ticks row 0 and index 2 ticks row 3, so the column works like a set of radio
        // buttons.
        item->setCheckState(1, c->currentLayerIndex() + 1 == r ? Qt::Checked : Qt::Unchecked);
        item->setText(2, layer ? DisplayName(*layer) : LayerPaneText("ids_layerbackground"));
    }
    m_filling = false;
    if (CLayerPane* p = LayerPane())
        p->UpdateCommands();
}

void CLayerList::OnItemChanged(QTreeWidgetItem* item, int column)
{
    MeasureController* c = ActiveMeasureController();
    if (m_filling || !c)
        return;
    const int row = indexOfTopLevelItem(item);
    // The new check state is not read. The click only asks for a toggle, and the redraw at the end
    // sets the box from the layer's real state.
    if (column == 0 && row >= 1)
        ToggleLayerVisibility(row - 1);
    else if (column == 1)
        c->SetCurrentLayer(row - 1);
    // A refused change (the background or the current layer) shows its state again.
    RedrawItems();
}

int CLayerList::SelectedRow() const
{
    const QList<QTreeWidgetItem*> sel = selectedItems();
    return sel.size() == 1 ? indexOfTopLevelItem(sel.front()) : -1;
}

void CLayerList::keyPressEvent(QKeyEvent* event)
{
    const int r = SelectedRow();
    if (event->key() == Qt::Key_Delete && ActiveMeasureController() && r >= 1 &&
        r <= LayerCount()) {
        // Plain Delete passes true, as the menu and the toolbar do; holding Shift passes false.
        ActiveMeasureController()->RemoveLayer(r - 1, !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CLayerList::contextMenuEvent(QContextMenuEvent* event)
{
    MeasureController* c = ActiveMeasureController();
    if (!c)
        return;
    // A click gives the point in the rows' own coordinates (the viewport's, below the header);
    // the menu key names the row that has the keyboard.
    QTreeWidgetItem* item = event->reason() == QContextMenuEvent::Keyboard
                                ? currentItem()
                                : itemAt(event->pos());
    const int row = item ? indexOfTopLevelItem(item) : -1;
    const int count = LayerCount();
    // The background can be made current but not removed, renamed or hidden, so those entries need
    // a row of at least 1.
    const bool layerRow = row >= 1 && row <= count;
    QMenu menu(this);
    // The handlers hold c and row by value and run while exec below is still active, so the local
    // menu outlives their use.
    auto add = [&](const QString& text, bool enabled, auto&& run) {
        QAction* a = menu.addAction(text);
        a->setEnabled(enabled);
        connect(a, &QAction::triggered, this, run);
    };
    add(QStringLiteral("&New..."), true, [this] { CreateLayerWithDialog(this); });
    add(QStringLiteral("&Remove"), layerRow && row - 1 != c->currentLayerIndex(),
        [c, row] { c->RemoveLayer(row - 1, true); });
    menu.addSeparator();
    add(QStringLiteral("&Current"), row >= 0 && row <= count,
        [c, row] { c->SetCurrentLayer(row - 1); });
    add(QStringLiteral("&Show/Hide"), layerRow, [row] { ToggleLayerVisibility(row - 1); });
    menu.addSeparator();
    add(QStringLiteral("R&ename..."), layerRow, [this, c, row] { RenameLayer(*c, this, row - 1); });
    menu.exec(event->globalPos());
}

void CLayerList::OnMeasureEvent(MeasureController& c, MeasureEvent event)
{
    using E = MeasureEvent;
    // These events rebuild the list whichever controller sent them, since the rows are taken from
    // the active one anyway. The events further down matter only when the active controller sent
    // them.
    if (event == E::LayersDeleted || event == E::DataLoaded || event == E::LayersCleared) {
        ResetItems();
        return;
    }
    if (&c != ActiveMeasureController())
        return;
    switch (event) {
    case E::LayerAdded:
    case E::LayerRemoved:
        clearSelection();
        ResetItems();
        break;
    case E::LayerVisibilityChanged:
    case E::CurrentLayerChanged:
        RedrawItems();
        break;
    // Shapes do not appear in the rows, but the button that clears objects depends on their count.
    case E::ShapesAdded:
    case E::ShapesRemoved:
        if (CLayerPane* p = LayerPane())
            p->UpdateCommands();
        break;
    default:
        break;
    }
}

// ----- the pane

CLayerPane::CLayerPane(QWidget* parent) : CDockablePaneEx(LayerPaneText("ids_layer"), parent)
{
    setObjectName(QStringLiteral("Pane%1").arg(kPaneId));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    m_toolBar = new QToolBar(body);
    m_toolBar->setObjectName(QStringLiteral("LayerToolBar"));
    m_toolBar->setIconSize(QSize(ScaleDpiX(16), ScaleDpiX(16)));
    m_list = new CLayerList(body);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_list, 1);
    setWidget(body);
    QStyle* st = style();
    const std::pair<uint32_t, std::pair<const char*, QStyle::StandardPixmap>> buttons[] = {
        {CmdNew, {"ids_new", QStyle::SP_FileDialogNewFolder}},
        {CmdRemove, {"ids_remove", QStyle::SP_DialogDiscardButton}},
        {CmdRename, {"ids_rename", QStyle::SP_FileDialogDetailedView}},
        {CmdShowHide, {"ids_ltoolbarshow", QStyle::SP_DialogYesButton}},
        {CmdCurrent, {"ids_current", QStyle::SP_ArrowRight}},
        {CmdClearLayers, {"ids_layercleartip", QStyle::SP_TrashIcon}},
        {CmdClearObjects, {"ids_layerclearobjtip", QStyle::SP_DialogResetButton}},
    };
    for (const auto& [id, b] : buttons) {
        QAction* a = m_toolBar->addAction(st->standardIcon(b.second), LayerPaneText(b.first));
        // The id is kept as the action's data, which is what command() searches for.
        a->setData(id);
        a->setObjectName(QStringLiteral("cmd%1").arg(id));
        connect(a, &QAction::triggered, this, [this, id = id] { Run(id); });
    }
    // Registered before the first fill, because RedrawItems finds the pane through LayerPane().
    // The list and the toolbar must exist by then, as UpdateCommands uses both.
    g_layerPane = this;
    m_list->ResetItems();
    UpdateCommands();
}

CLayerPane::~CLayerPane()
{
    // A pane created later has taken over the pointer, and destroying the older one must not clear
    // it. Qt deletes child widgets after this body, so signals the list sends then no longer lead
    // to this pane.
    if (g_layerPane == this)
        g_layerPane = nullptr;
}

QAction* CLayerPane::command(uint32_t id) const
{
    for (QAction* a : m_toolBar->actions())
        if (a->data().toUInt() == id)
            return a;
    return nullptr;
}

void CLayerPane::UpdateCommands()
{
    const MeasureController* c = ActiveMeasureController();
    const int32_t count = LayerCount();
    const int r = m_list->SelectedRow();
    // With layer index 1 current, row 2 is not removable because 2 - 1 equals the current index,
    // while row 3 is if it exists.
    const bool removable =
        count > 0 && r >= 1 && r <= count && c && r - 1 != c->currentLayerIndex();
    auto enable = [this](uint32_t id, bool on) {
        if (QAction* a = command(id))
            a->setEnabled(on);
    };
    enable(CmdNew, c != nullptr);
    enable(CmdRemove, removable);
    enable(CmdRename, count > 0 && r >= 1);
    // Showing and hiding shares the condition of removal, so this button is grey for the current
    // layer as well.
    enable(CmdShowHide, removable);
    enable(CmdCurrent, c && r >= 0);
    enable(CmdClearLayers, count > 0);
    enable(CmdClearObjects, c && c->CountShapes() > 0);
}

// Run is public and can be called without its button, so each case checks the row or the counts
// again. An id it does not know changes nothing.
void CLayerPane::Run(uint32_t id)
{
    MeasureController* c = ActiveMeasureController();
    if (!c)
        return;
    const int r = m_list->SelectedRow();
    const int32_t count = LayerCount();
    switch (id) {
    case CmdNew:
        CreateLayerWithDialog(this);
        break;
    case CmdRemove:
        if (r >= 1 && r <= count && r - 1 != c->currentLayerIndex())
            c->RemoveLayer(r - 1, true);
        break;
    case CmdRename:
        if (r >= 1)
            RenameLayer(*c, this, r - 1);
        break;
    case CmdShowHide:
        if (r >= 1 && r <= count)
            ToggleLayerVisibility(r - 1);
        break;
    case CmdCurrent:
        if (r >= 0)
            c->SetCurrentLayer(r - 1);
        break;
    case CmdClearLayers:
        if (count > 0)
            ClearLayers(false, this);
        break;
    case CmdClearObjects:
        if (c->CountShapes() > 0)
            ClearLayers(true, this);
        break;
    default:
        break;
    }
    // A command may have changed the layers, the current layer or the shapes, so the buttons are
    // worked out again even after a cancelled dialog.
    UpdateCommands();
}
