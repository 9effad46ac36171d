// The count result pane and its list.
#include "count/wnd/CountResultPane.h"

#include "count/CountColumnWidths.h"
#include "count/CountRecords.h"
#include "count/wnd/CountPresetUi.h"
#include "image/ImageServices.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/ScreenDpi.h"
#include "ui/widgets/DialogMessages.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

#include "image/DibQImage.h"

#include <QAction>
#include <QBuffer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>

namespace {

// The last pane constructed becomes the one Instance() returns, and the pointer does not own it.
// The destructor resets it only if it still names the pane being destroyed.
CCountResultPane* ThePane = nullptr;

QString ResultPaneText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The result array from ziva_segm_result is released with std::free, so a plain unique_ptr, which
// would call delete, must not hold it.
struct FreeObjects {
    void operator()(SegmObject* p) const noexcept { std::free(p); }
};

} // namespace

CCountResultPane::CCountResultPane(QWidget* parent) : QWidget(parent)
{
    ThePane = this;
    setObjectName(QStringLiteral("CountResultPane"));
    m_showObjects =
        ImageProfileInt(QStringLiteral("CountResult"), QStringLiteral("Object"), 1) != 0;

    m_toolBar = new QToolBar(this);
    m_toolBar->setOrientation(Qt::Vertical);
    m_toolBar->setIconSize(QSize(16, 16));
    QStyle* s = style();
    // Builds one toolbar button with the same text as label and tooltip. The slots test m_view at
    // each click: it is a QPointer, so it becomes null by itself when the view is destroyed.
    const auto add = [&](QStyle::StandardPixmap icon, const char* key, auto slot) {
        QAction* a = m_toolBar->addAction(s->standardIcon(icon), ResultPaneText(key));
        a->setToolTip(ResultPaneText(key));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_auto = add(QStyle::SP_MediaPlay, "ids_auto", [this] {
        if (m_view)
            m_view->OnObjectCount();
    });
    m_toolBar->addSeparator();
    m_split = add(QStyle::SP_DialogResetButton, "ids_objsplit", [this] {
        if (m_view)
            m_view->ToggleSplitMode();
        // Qt has already flipped the button's check mark when triggered arrives. UpdateActions
        // sets it from the view's real split mode, so the button stays right even if the view did
        // not switch.
        UpdateActions();
    });
    m_split->setCheckable(true);
    m_roi = add(QStyle::SP_DialogNoButton, "ids_roi", [this] {
        if (m_view)
            m_view->ToggleCountRoi();
        UpdateActions();
    });
    m_roi->setCheckable(true);
    m_toolBar->addSeparator();
    // The object and category buttons are in no QActionGroup. That exactly one of them is checked
    // comes from UpdateActions, which sets both from m_showObjects.
    m_objects =
        add(QStyle::SP_FileDialogDetailedView, "ids_object", [this] { SetShowObjects(true); });
    m_categories =
        add(QStyle::SP_FileDialogListView, "ids_cate", [this] { SetShowObjects(false); });
    m_objects->setCheckable(true);
    m_categories->setCheckable(true);
    m_toolBar->addSeparator();
    m_excel = add(QStyle::SP_DialogSaveButton, "ids_exportexcel", [this] { ExportWorkbook(); });
    m_csv = add(QStyle::SP_FileIcon, "ids_exportcsv", [this] { ExportCsv(); });
    m_toolBar->addSeparator();
    m_settings =
        add(QStyle::SP_FileDialogInfoView, "ids_settings", [this] { RunGlobalSettings(); });

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("CountResultList"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAlternatingRowColors(false);
    m_list->header()->setSectionsClickable(true);
    m_list->header()->setSortIndicatorShown(false);
    m_list->header()->setStretchLastSection(false);
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnHeaderClicked(column); });
    // A divider dragged by the user: the widths are kept for this column count.
    connect(m_list->header(), &QHeaderView::sectionResized, this, [this] {
        if (!m_settingWidths)
            SaveColumnWidths();
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_list, 1);
    // The columns and the first fill come after the buttons are made, because FillList ends in
    // UpdateActions, which uses all of them. No widths reach the profile here: m_widthsRestored is
    // still false.
    SetupColumns();
    FillList();
}

CCountResultPane::~CCountResultPane()
{
    if (ThePane == this)
        ThePane = nullptr;
}

CCountResultPane* CCountResultPane::Instance()
{
    return ThePane;
}

void CCountResultPane::ReloadSettings()
{
    m_showObjects =
        ImageProfileInt(QStringLiteral("CountResult"), QStringLiteral("Object"), 1) != 0;
    // The column count is noted before the rebuild because stored widths belong to a count. If it
    // changed, the widths of the new count are fetched by force, as the list's own width is the
    // same. Before the first restore this is left to showEvent or resizeEvent.
    const int before = m_list->columnCount();
    SetupColumns();
    if (m_widthsRestored && m_list->columnCount() != before)
        RestoreColumnWidths(true);
    Resort();
    UpdateActions();
}

// Sets the header for the current mode and, in object mode, for the current shape setting. It does
// not touch the rows, so callers refill the list afterwards.
void CCountResultPane::SetupColumns()
{
    const QStringList headers =
        m_showObjects ? CountObjectHeaders(TheCountGlobalSettings().shape) : CountCategoryHeaders();
    // Changing the column count can resize sections, and sectionResized does not tell a program's
    // change from a user's drag. The flag keeps such changes from being saved as the user's
    // widths.
    m_settingWidths = true;
    m_list->setColumnCount(int(headers.size()));
    m_list->setHeaderLabels(headers);
    m_settingWidths = false;
    // Each mode has its own sort column, so the indicator is set again whenever the columns are
    // rebuilt. A column of -1 means unsorted and hides the arrow.
    const int column = sortColumn();
    m_list->header()->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        m_list->header()->setSortIndicator(column, sortAscending() ? Qt::AscendingOrder
                                                                   : Qt::DescendingOrder);
}

namespace {

RegistryProfile* Profile()
{
    return TheImageServices().profile;
}

// The width inside the frame, including the room a vertical scroll bar may take: a list 402 wide
// with a frame of 1 gives 400. Unlike the viewport's width it does not change when the scroll bar
// appears, which is why the bar's width is passed separately to the width calculations.
int ListClientWidth(const QTreeWidget* list)
{
    return list->width() - 2 * list->frameWidth();
}

int ScrollBarWidth(const QWidget* w)
{
    return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w);
}

} // namespace

void CCountResultPane::SaveColumnWidths()
{
    // Until a restore has succeeded the columns still have Qt's default widths, and saving those
    // would overwrite the user's stored ones.
    if (!m_widthsRestored)
        return;
    std::vector<int> widths;
    for (int i = 0; i < m_list->columnCount(); ++i)
        widths.push_back(m_list->columnWidth(i));
    // An empty result means the widths could not be turned into fractions. The stored entry is
    // then left as it is.
    const std::optional<QByteArray> bytes = CountColumnFractions(
        widths, ListClientWidth(m_list), ScrollBarWidth(m_list), ScreenDpi.horizontalDpi);
    if (bytes && Profile())
        Profile()->writeBinary(QStringLiteral("Workspace"),
                               CountColumnWidthsEntry(int(widths.size())), *bytes);
}

void CCountResultPane::RestoreColumnWidths(bool force)
{
    // The stored widths are fractions, so they are turned into pixels again each time the list's
    // width changes. With an unchanged width the user's current columns stay untouched unless the
    // caller forces it, as it must after a change of the column count.
    const int client = ListClientWidth(m_list);
    if (!force && client == m_restoredClientWidth)
        return;
    const int n = m_list->columnCount();
    std::optional<QByteArray> stored;
    if (Profile())
        stored = Profile()->getBinary(QStringLiteral("Workspace"), CountColumnWidthsEntry(n));
    const std::optional<std::vector<int>> widths =
        CountColumnWidthsFrom(stored, n, client, ScrollBarWidth(m_list), ScreenDpi.horizontalDpi);
    // Leaving here does not record the client width, so the next resize or show tries again.
    if (!widths)
        return;
    // Each setColumnWidth can emit sectionResized. Without the flag, a half-applied set of widths
    // would be saved after the first column.
    m_settingWidths = true;
    for (int i = 0; i < n; ++i)
        m_list->setColumnWidth(i, (*widths)[size_t(i)]);
    m_settingWidths = false;
    m_restoredClientWidth = client;
    m_widthsRestored = true;
}

void CCountResultPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // While the pane is hidden its size may be provisional, so the widths wait for showEvent.
    if (isVisible())
        RestoreColumnWidths(false);
}

void CCountResultPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A pane sized while hidden gets no resize once shown.
    RestoreColumnWidths(false);
}

void CCountResultPane::UpdateForImage(CScopeView* view, bool attach)
{
    if (attach) {
        // Attaching the same view again does not read its results anew; a caller that wants that
        // uses UpdateResults.
        if (view && view == m_view)
            return;
        // Live and playback views are treated as no view, so attaching one empties the pane.
        if (view && (view->kind() == ViewLive || view->kind() == ViewPlayback))
            view = nullptr;
        // The previous view's destroyed signal must be cut off first. Otherwise closing that view
        // later would clear the results of the view attached now.
        disconnect(m_viewGone);
        m_view = view;
        if (view)
            m_viewGone = connect(view, &QObject::destroyed, this, [this] { Clear(); });
        if (view)
            UpdateResults();
        else
            Clear();
    } else if (view && view == m_view) {
        // A detach that names another view is ignored, so a view closing in the background does
        // not empty the list.
        Clear();
    }
}

// This also runs from the view's destroyed signal, so nothing here may call into the view. m_view
// is set to null before FillList, which then skips its calls to the view and just empties the
// list.
void CCountResultPane::Clear()
{
    disconnect(m_viewGone);
    m_view = nullptr;
    m_ctx = {};
    m_objectRows.clear();
    m_categoryRows.clear();
    FillList();
}

// Takes the shape, precision and length scale afresh, since they can change between two fills.
// Objects, names and statistics are left alone. A missing ratio function, or a resolution not
// above CalibrationEpsilon, goes into the scale as 0.
void CCountResultPane::RefreshContext()
{
    m_ctx.shape = TheCountGlobalSettings().shape;
    m_ctx.precision = CurrentPrecision();
    const double ratio =
        TheViewServices().lengthUnitRatio ? TheViewServices().lengthUnitRatio() : 0;
    const double resolution = m_view ? m_view->calibrationResolution() : 0;
    m_ctx.g = CountScale(ratio, resolution > CalibrationEpsilon ? resolution : 0);
}

void CCountResultPane::UpdateResults()
{
    if (!m_view)
        return;
    m_ctx.objects.clear();
    m_ctx.referenceArea = 0;
    if (ZivaSegmHandle segm = m_view->segmHandle()) {
        SegmObject* raw = nullptr;
        double reference = 0;
        const int count = ziva_segm_result(segm, &reference, &raw);
        // Takes ownership at once, so the array is freed when the count is zero or negative and
        // also when the copy below throws.
        const std::unique_ptr<SegmObject, FreeObjects> owned(raw);
        if (count > 0 && raw)
            m_ctx.objects.assign(raw, raw + count);
        m_ctx.referenceArea = reference;
    }
    // The names keep the order of the view's automatic categories. They must be filled before the
    // statistics, whose size is taken from their number.
    m_ctx.names.clear();
    for (const CountAutoCategory& c : m_view->autoCountCategories())
        m_ctx.names.push_back(c.category);
    m_ctx.stats = ComputeCategoryStats(m_ctx.objects, m_ctx.names.size());
    Resort();
}

// Sorts both modes from the unsorted data in m_ctx, so a new sort never builds on an earlier one.
// The context is refreshed first because the object sort depends on the shape. The direction is
// not applied here: it is passed on when rows are made for the list or an export, so both show the
// same order.
void CCountResultPane::Resort()
{
    RefreshContext();
    m_objectRows = SortCountObjects(m_ctx.objects, m_sortColumn[0], m_ctx.shape);
    m_categoryRows = SortCountCategories(m_ctx.stats, m_sortColumn[1]);
    FillList();
}

void CCountResultPane::FillList()
{
    // A view without objects and a list that is already empty leave only the buttons to bring up
    // to date. Without a view the full path runs, so that old rows are removed.
    if (m_view && m_ctx.objects.empty() && m_list->topLevelItemCount() == 0) {
        UpdateActions();
        return;
    }
    RefreshContext();
    m_filling = true;
    {
        // Clearing the list drops the selection. The blocked signals and m_filling keep that from
        // reaching OnSelectionChanged while the rows are being replaced.
        const QSignalBlocker block(m_list);
        m_list->setUpdatesEnabled(false);
        m_list->clear();
        if (m_view && !m_ctx.objects.empty()) {
            const std::vector<CountRow> rows =
                m_showObjects ? CountObjectRows(m_ctx, m_objectRows, sortAscending())
                              : CountCategoryRows(m_ctx, m_categoryRows, sortAscending());
            QList<QTreeWidgetItem*> items;
            for (const CountRow& row : rows) {
                auto* item = new QTreeWidgetItem(row.cells);
                // In object mode OnSelectionChanged reads this value back as the object's id, so a
                // row still finds its object after any sort.
                item->setData(0, Qt::UserRole, row.data);
                for (int i = 1; i < row.cells.size(); ++i)
                    item->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
                // The loop above aligned column 1 to the right as well, so this has to follow it.
                // In a row of 8 cells, column 0 keeps the default, column 1 is left-aligned and
                // columns 2 to 7 are right-aligned.
                item->setTextAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
                items.append(item);
            }
            m_list->addTopLevelItems(items);
        }
        m_list->setUpdatesEnabled(true);
    }
    m_filling = false;
    m_list->viewport()->update();
    // The old selection went away without a signal, so the view is told explicitly that no objects
    // are selected now.
    if (m_showObjects && m_view)
        m_view->OutputSegmentedObjects({});
    UpdateActions();
}

// Passes the complete selection each time, not the change. Deselecting the last row therefore
// sends an empty list.
void CCountResultPane::OnSelectionChanged()
{
    if (m_filling || !m_showObjects || !m_view)
        return;
    std::vector<int32_t> ids;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->isSelected())
            ids.push_back(item->data(0, Qt::UserRole).toInt());
    }
    m_view->OutputSegmentedObjects(ids);
}

void CCountResultPane::OnHeaderClicked(int column)
{
    // With no sort yet, a click on column 3 sorts it ascending, a second click descending, and a
    // click on column 5 then starts ascending again.
    const bool ascending = column == sortColumn() ? !sortAscending() : true;
    ApplySort(column, ascending);
}

void CCountResultPane::ApplySort(int column, bool ascending)
{
    // Index 0 holds the object mode's sort and index 1 the category mode's, so switching modes
    // keeps both.
    const int mode = m_showObjects ? 0 : 1;
    m_sortColumn[mode] = column;
    m_ascending[mode] = ascending;
    m_list->header()->setSortIndicatorShown(column >= 0);
    m_list->header()->setSortIndicator(column,
                                       ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    Resort();
}

void CCountResultPane::SetShowObjects(bool objects)
{
    if (objects != m_showObjects) {
        // The widths go under the old column count before the columns change.
        SaveColumnWidths();
        m_showObjects = objects;
        ImageWriteProfileInt(QStringLiteral("CountResult"), QStringLiteral("Object"),
                             objects ? 1 : 0);
        SetupColumns();
        // Forced, because the list's width is the same as at the last restore and only the column
        // count differs.
        RestoreColumnWidths(true);
        Resort();
    }
    // Also needed when the mode did not change: clicking the button that is already checked
    // unchecks it, and this checks it again.
    UpdateActions();
}

bool CCountResultPane::HasDataRows() const
{
    return m_view && !m_ctx.objects.empty() &&
           (m_showObjects ? !m_objectRows.empty() : !m_categoryRows.empty());
}

void CCountResultPane::UpdateActions()
{
    // Counting needs a still image, so live and playback views leave the automatic count disabled
    // even if one were attached.
    const bool still = m_view && m_view->kind() != ViewLive && m_view->kind() != ViewPlayback;
    m_auto->setEnabled(still && m_view->CanCountObjects());
    const bool segmented = m_view && m_view->image() && m_view->segmHandle();
    m_split->setEnabled(segmented);
    m_split->setChecked(segmented && m_view->splitMode());
    m_roi->setEnabled(m_view != nullptr);
    m_roi->setChecked(m_view && m_view->countRoiEnabled());
    m_objects->setChecked(m_showObjects);
    m_categories->setChecked(!m_showObjects);
    m_excel->setEnabled(HasDataRows());
    m_csv->setEnabled(HasDataRows());
    m_settings->setEnabled(TheCountDialogHooks().runGlobalDialog != nullptr);
}

// Fills numeric with one flag per exported column; the first column is marked as text and the rest
// as numbers. The rows come back as finished strings, so the number notation has to be in force
// only inside this method.
std::vector<QStringList> CCountResultPane::ExportRows(std::vector<bool>& numeric) const
{
    // Files other programs read: the numbers keep their points in every locale.
    const CNotationScope files;
    if (m_showObjects) {
        std::vector<QStringList> rows =
            CountExportObjectFields(m_ctx, m_objectRows, sortAscending());
        const size_t columns = size_t(CountExportObjectHeaders(m_ctx).size());
        numeric.assign(columns, true);
        numeric[0] = false;
        return rows;
    }
    numeric.assign(size_t(CountCategoryColumns), true);
    numeric[0] = false;
    return CountExportCategoryFields(m_ctx, m_categoryRows, sortAscending());
}

QString CCountResultPane::ExportCsvTo(const QString& path) const
{
    std::vector<bool> numeric;
    const std::vector<QStringList> rows = ExportRows(numeric);
    const bool bom = ImageProfileInt(QStringLiteral("Settings"), QStringLiteral("CSVUTF8"), 0) != 0;
    return WriteCountFile(path, CountCsvText(rows, numeric, bom));
}

QString CCountResultPane::ExportWorkbookTo(const QString& path) const
{
    std::vector<bool> numeric;
    const std::vector<QStringList> rows = ExportRows(numeric);
    // In object mode the export has its own headers, built from the context, and they need not
    // match those of the list. In category mode both use the same ones.
    const QStringList headers =
        m_showObjects ? CountExportObjectHeaders(m_ctx) : CountCategoryHeaders();
    return WriteCountWorkbook(path, headers, rows, numeric, WorkbookPicture());
}

CountWorkbookPicture CCountResultPane::WorkbookPicture() const
{
    CountWorkbookPicture picture;
    if (!m_view || !m_view->image())
        return picture;
    QImage image = DibToQImage(m_view->image());
    if (image.isNull())
        return picture;
    // The sheet sizes a picture by its resolution: at 96 DPI a pixel is a sheet pixel.
    image.setDotsPerMeterX(3780);
    // 96 dots per inch divided by 0.0254 metres per inch is 3779.5, rounded to 3780.
    image.setDotsPerMeterY(3780);
    QBuffer buffer(&picture.png);
    buffer.open(QIODevice::WriteOnly);
    // The buffer writes straight into picture.png, so a failed save returns a new empty picture
    // instead of one with partial data.
    if (!image.save(&buffer, "PNG"))
        return {};
    picture.width = image.width();
    picture.height = image.height();
    return picture;
}

void CCountResultPane::ExportCsv()
{
    if (!HasDataRows())
        return;
    if (m_view)
        m_view->SetToolWindowsClosable(false);
    QString path = QFileDialog::getSaveFileName(
        this, QString(), QString(),
        QStringLiteral("CSV Files (*.csv);;%1 (*)").arg(ResultPaneText("ids_allfiles")));
    // The dialog runs its own event loop, in which the view can be destroyed, so m_view is tested
    // again.
    if (m_view)
        m_view->SetToolWindowsClosable(true);
    if (path.isEmpty())
        return;
    if (!path.contains(QLatin1Char('.')))
        path += QStringLiteral(".csv");
    const QString error = ExportCsvTo(path);
    if (!error.isEmpty())
        ShowTitledMessage(this, MsgIcon::Exclamation, windowTitle(), error);
}

void CCountResultPane::ExportWorkbook()
{
    if (!HasDataRows())
        return;
    if (m_view)
        m_view->SetToolWindowsClosable(false);
    QString path = QFileDialog::getSaveFileName(
        this, QString(), QString(),
        QStringLiteral("Excel Workbook (*.xlsx);;%1 (*)").arg(ResultPaneText("ids_allfiles")));
    if (m_view)
        m_view->SetToolWindowsClosable(true);
    if (path.isEmpty())
        return;
    // "count.XLSX" is kept, while "count.dat" becomes "count.dat.xlsx".
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    const QString error = ExportWorkbookTo(path);
    if (!error.isEmpty())
        ShowTitledMessage(this, MsgIcon::Exclamation, windowTitle(), error);
}

void CCountResultPane::RunGlobalSettings()
{
    if (!TheCountDialogHooks().runGlobalDialog)
        return;
    // Copied before the dialog runs, because the settings are global and the new shape is read
    // from the same place afterwards.
    const int32_t oldShape = TheCountGlobalSettings().shape;
    if (m_view)
        m_view->SetToolWindowsClosable(false);
    const bool ok = TheCountDialogHooks().runGlobalDialog(this);
    if (m_view)
        m_view->SetToolWindowsClosable(true);
    if (!ok)
        return;
    const CountGlobalSettings& g = TheCountGlobalSettings();
    if (g.shape != oldShape && m_showObjects) {
        m_list->clear();
        // Only a change between shape 0 and another value alters the column count. From 0 to 2 it
        // does; from 1 to 2 only the headers are rebuilt, and widths and sort stay.
        if ((oldShape == 0) != (g.shape == 0)) {
            // The column count changes (7 or 8): the widths of the old count are kept under it,
            // and the object mode's sort no longer names the same column.
            SaveColumnWidths();
            m_sortColumn[0] = -1;
            m_ascending[0] = true;
            SetupColumns();
            RestoreColumnWidths(true);
        } else {
            SetupColumns();
        }
    }
    // Runs after every accepted dialog, not only for a new shape, since the other settings passed
    // here may have changed too. The segmentation must be updated before UpdateResults reads the
    // objects from it.
    if (m_view && m_view->segmHandle()) {
        ziva_segm_global(m_view->segmHandle(), m_view->mutableImage(), g.os, g.withholes, g.shape);
        m_view->OnSegmentationChanged();
    }
    UpdateResults();
}
