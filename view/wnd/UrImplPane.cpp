// The undo history pane: rows mirror the shown view's steps.
#include "view/wnd/UrImplPane.h"

#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"
#include "view/UndoHistory.h"
#include "ui/widgets/DragSource.h"

#include <QAction>
#include <QHeaderView>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// The pane built last. The static functions reach it through this pointer and leave the screen
// alone while it is null.
CUrImplPane* ThePane = nullptr;
// The view whose history is shown, used as a key for the undo functions and for comparison. It is
// kept even while no pane exists, so a pane built later shows the right steps from its first
// Rebuild.
const void* PaneView = nullptr;

QString UrPaneText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The step list: a row dragged out hands its row to the pane.
class UndoStepList : public QTreeWidget {
public:
    UndoStepList(std::function<void(int row)> beginDrag, QWidget* parent)
        : QTreeWidget(parent), m_beginDrag(std::move(beginDrag))
    {
    }

protected:
    // The base class is not called, so Qt's own drag of list items never starts; the row number
    // goes to the pane, which decides whether there is a picture to drag.
    void startDrag(Qt::DropActions) override
    {
        if (QTreeWidgetItem* item = currentItem())
            m_beginDrag(indexOfTopLevelItem(item));
    }

private:
    std::function<void(int row)> m_beginDrag;
};

} // namespace

CUrImplPane::CUrImplPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UrImplPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = new QToolBar(this);
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setMovable(false);
    QStyle* st = style();
    m_undo =
        m_toolbar->addAction(st->standardIcon(QStyle::SP_ArrowBack), UrPaneText("ids_backward"));
    m_redo =
        m_toolbar->addAction(st->standardIcon(QStyle::SP_ArrowForward), UrPaneText("ids_forward"));
    m_toolbar->addSeparator();
    m_open = m_toolbar->addAction(st->standardIcon(QStyle::SP_FileDialogNewFolder),
                                  UrPaneText("ids_urtoolbarcopy"));
    m_remove =
        m_toolbar->addAction(st->standardIcon(QStyle::SP_TrashIcon), UrPaneText("ids_remove"));
    connect(m_undo, &QAction::triggered, this, &CUrImplPane::OnUndo);
    connect(m_redo, &QAction::triggered, this, &CUrImplPane::OnRedo);
    connect(m_open, &QAction::triggered, this, &CUrImplPane::OnOpenStepAsImage);
    connect(m_remove, &QAction::triggered, this, &CUrImplPane::OnRemove);
    layout->addWidget(m_toolbar);

    m_list = new UndoStepList([this](int row) { OnBeginDrag(row); }, this);
    m_list->setDragEnabled(true);
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setObjectName(QStringLiteral("UndoList"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels(
        {UrPaneText("ids_current"), UrPaneText("ids_index"), UrPaneText("ids_urimploperation")});
    const QFontMetrics metrics(m_list->font());
    // The first two columns fit their translated captions plus a small margin, but are no narrower
    // than 24 scaled pixels. The operation column takes the remaining width.
    for (int c = 0; c < 2; ++c)
        m_list->setColumnWidth(
            c, std::max(ScaleDpiX(24),
                        metrics.horizontalAdvance(m_list->headerItem()->text(c)) + ScaleDpiX(6)));
    m_list->header()->setStretchLastSection(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(m_list, &QTreeWidget::itemClicked, this, &CUrImplPane::OnItemClicked);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CUrImplPane::OnItemDoubleClicked);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CUrImplPane::UpdateButtons);
    layout->addWidget(m_list);
    ThePane = this;
    Rebuild();
}

CUrImplPane::~CUrImplPane()
{
    // A newer pane may have taken the pointer over, and destroying the older one must not clear
    // it.
    if (ThePane == this)
        ThePane = nullptr;
}

CUrImplPane* CUrImplPane::Instance()
{
    return ThePane;
}

const void* CUrImplPane::CurrentView()
{
    return PaneView;
}

void CUrImplPane::ShowUndoHistory(const void* view)
{
    PaneView = view;
    if (ThePane)
        ThePane->Rebuild();
}

void CUrImplPane::OnHistoryChanged(const void* view)
{
    if (view != PaneView)
        return;
    // A history that went away empties the pane.
    if (FindUndoHistory(view).view != view)
        PaneView = nullptr;
    if (ThePane)
        ThePane->Rebuild();
}

void CUrImplPane::Rebuild()
{
    // While this is set OnItemClicked returns at once, so the list being refilled cannot move the
    // image to another step.
    m_rebuilding = true;
    // Rows that stay keep their selection.
    std::vector<int> selected;
    // Row numbers are collected rather than item pointers, because clear() deletes the items.
    for (QTreeWidgetItem* item : m_list->selectedItems())
        selected.push_back(m_list->indexOfTopLevelItem(item));
    m_list->clear();
    // The lookup gives a reference in every case. A history whose view field differs from the view
    // asked for means that the view has none, so each user of the result compares the two first.
    const UndoHistory& h = FindUndoHistory(PaneView);
    if (PaneView && h.view == PaneView) {
        // Single selection while segmentation steps are listed: they are removed one by one.
        m_list->setSelectionMode(h.AllStepsAreImages() ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
        for (int32_t i = 0; i < h.count(); ++i) {
            auto* item = new QTreeWidgetItem(m_list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, i == h.current ? Qt::Checked : Qt::Unchecked);
            item->setText(1, QString::number(i + 1));
            item->setTextAlignment(1, Qt::AlignCenter);
            item->setText(2, h.steps[size_t(i)].label);
        }
        // A remembered row beyond the new end gives a null item and is dropped: with rows 1 and 4
        // selected and four steps left, only row 1 is selected again.
        for (const int row : selected)
            if (QTreeWidgetItem* item = m_list->topLevelItem(row))
                item->setSelected(true);
    }
    m_rebuilding = false;
    UpdateButtons();
}

// With three steps and current 2, undo is enabled and redo is not; with current 0 it is the other
// way round. Runs after each rebuild and on each change of the selection.
void CUrImplPane::UpdateButtons()
{
    const UndoHistory& h = FindUndoHistory(PaneView);
    const bool has = PaneView && h.view == PaneView;
    m_undo->setEnabled(has && h.current > 0);
    m_redo->setEnabled(has && h.current < h.count() - 1);
    // The range checks on current must stay in front of the access to steps, since they keep the
    // index inside the vector.
    m_open->setEnabled(has && h.current >= 0 && h.current < h.count() &&
                       h.steps[size_t(h.current)].kind == UndoImageSnapshot);
    const int selected = int(m_list->selectedItems().size());
    // A lone step cannot be removed. Image steps can go several at a time, while a history with
    // segmentation steps needs exactly one selected row.
    m_remove->setEnabled(has && h.count() >= 2 &&
                         (h.AllStepsAreImages() ? selected >= 1 : selected == 1));
}

void CUrImplPane::OnUndo()
{
    UndoStepBack(PaneView);
}

void CUrImplPane::OnRedo()
{
    UndoStepForward(PaneView);
}

void CUrImplPane::OnOpenStepAsImage()
{
    const UndoHistory& h = FindUndoHistory(PaneView);
    if (!PaneView || h.view != PaneView || h.steps.empty())
        return;
    FillUneditedStep(PaneView);
    // Filling the unedited step may change the history, so it is looked up and its current index
    // checked again instead of relying on the earlier result.
    const UndoHistory& filled = FindUndoHistory(PaneView);
    if (filled.current < 0 || filled.current >= filled.count())
        return;
    const UndoStep& step = filled.steps[size_t(filled.current)];
    if (step.kind == UndoImageSnapshot && step.data && filled.openAsImage)
        filled.openAsImage(step.data.get());
}

// The returned pointer still belongs to the step. Callers must not free it, and must not use it
// after the step or its data has gone.
const PackedDib* CUrImplPane::StepImageForDrag(int row)
{
    const UndoHistory& h = FindUndoHistory(PaneView);
    if (!PaneView || h.view != PaneView || row < 0 || row >= h.count())
        return nullptr;
    // The unedited picture is kept late: an image row may need it now.
    if (h.steps[size_t(row)].kind == UndoImageSnapshot)
        FillUneditedStep(PaneView);
    const UndoHistory& filled = FindUndoHistory(PaneView);
    if (row >= filled.count())
        return nullptr;
    const UndoStep& step = filled.steps[size_t(row)];
    if (step.kind != UndoImageSnapshot || !step.data || step.size == 0)
        return nullptr;
    return step.data.get();
}

void CUrImplPane::OnBeginDrag(int row)
{
    if (const PackedDib* image = StepImageForDrag(row))
        StartImageDrag(m_list, image, QPixmap());
}

void CUrImplPane::OnRemove()
{
    const UndoHistory& h = FindUndoHistory(PaneView);
    if (!PaneView || h.view != PaneView || h.steps.empty())
        return;
    std::vector<int32_t> rows;
    for (QTreeWidgetItem* item : m_list->selectedItems())
        rows.push_back(int32_t(m_list->indexOfTopLevelItem(item)));
    // Image steps go to the history as the whole set of selected rows. Otherwise one row is passed
    // on, the smallest, as selectedItems promises no row order: rows 3 and 1 would give 1.
    if (h.AllStepsAreImages())
        RemoveUndoSteps(PaneView, rows);
    else if (!rows.empty())
        RemoveSegmentationUndoStep(PaneView, *std::min_element(rows.begin(), rows.end()));
}

void CUrImplPane::OnItemClicked(QTreeWidgetItem* item, int column)
{
    if (m_rebuilding || !item)
        return;
    // Only the check box moves the image; a click elsewhere only selects.
    if (column == 0)
        GoToUndoStep(PaneView, int32_t(m_list->indexOfTopLevelItem(item)));
    // Qt has already toggled the clicked check box by itself, so the rows are rebuilt to put the
    // mark back on the history's current step. This deletes the clicked item, which must not be
    // used afterwards.
    Rebuild();
}

// Unlike a single click, a double click moves the image to the step from whichever column it hits.
void CUrImplPane::OnItemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    GoToUndoStep(PaneView, int32_t(m_list->indexOfTopLevelItem(item)));
}
