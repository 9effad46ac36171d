// The database browser frame.
#include "db/wnd/DbFrame.h"

#include "db/Db.h"
#include "db/DbColumnCommands.h"
#include "db/DbFieldFormat.h"
#include "db/DbFindClause.h"
#include "db/DbFrameColumns.h"
#include "db/DbImageBlob.h"
#include "db/DbRecords.h"
#include "db/DbSession.h"
#include "db/DbUi.h"
#include "db/wnd/DbCellDelegate.h"
#include "db/wnd/DbColumnDlg.h"
#include "db/wnd/DbFrameIds.h"
#include "db/wnd/DbInsertDlg.h"
#include "db/wnd/DbRecordModel.h"
#include "db/wnd/DbShowDlg.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/FileNameText.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/WholeFileWrite.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/FieldRefusal.h"
#include "ui/widgets/ModalChoosers.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// Shows the database's records in a table and keeps one query, reached through the model, as the
// state that searching, sorting and the time range share. Each of these handlers changes its part
// of the query and calls requery(), which reloads the model and then refits widths, scroll
// position and page display. Column changes go into the database's column list, after which
// rebuildColumns() brings the header back in line, with m_applyingColumns keeping the header's own
// signals from being taken for user actions. Changes to the table's structure end in
// reconnectSoon(). g_frame is the frame created last, or null.
CDbFrame* g_frame = nullptr;
// The time range of the last frame closed while the program runs.
std::optional<std::pair<QDateTime, QDateTime>> g_savedTimeRange;

const QString Section = QStringLiteral("Db");

QString Tr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The menu is the context object of the connection, so a handler cannot outlive its menu. The
// action is returned so that the caller can disable it.
template <class Handler> QAction* AddEntry(QMenu& menu, const QString& text, Handler handler)
{
    QAction* a = menu.addAction(text);
    QObject::connect(a, &QAction::triggered, &menu, handler);
    return a;
}

namespace Id = DbFrameId;

} // namespace

// Null while no frame exists, so callers have to test the result.
CDbFrame* CurrentDbFrame()
{
    return g_frame;
}

// The database is held by reference and its column list is edited in place, so it must outlive the
// frame. A second frame would take over g_frame, which is why the destructor clears it only when
// it still points to itself.
CDbFrame::CDbFrame(CDb& db, DbFrameHooks hooks, QWidget* parent)
    : QWidget(parent), m_db(db), m_hooks(std::move(hooks))
{
    g_frame = this;
    setWindowTitle(Tr("ids_db"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_model = new DbRecordModel(db, this);
    m_model->decodeThumbnail = m_hooks.decodeThumbnail;
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("DbList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DbCellDelegate(db, *m_model, m_list));
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_list->setIconSize(QSize(DbRecordModel::ThumbnailSize, DbRecordModel::ThumbnailSize));
    // With a thumbnail decoder the rows are made to fit the icon plus 4 pixels; without one they
    // keep the style's normal height. Heights stay fixed from here on, because rowsPerPage()
    // divides by this one default size.
    m_list->verticalHeader()->setDefaultSectionSize(
        m_hooks.decodeThumbnail ? DbRecordModel::ThumbnailSize + 4
                                : m_list->verticalHeader()->defaultSectionSize());
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->hide();
    QHeaderView* header = m_list->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setStretchLastSection(false);
    layout->addWidget(m_list, 1);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("DbToolbar"));
    // Needs m_model, whose query it fills, and has to run before rebuildColumns() and the first
    // requery(), which lead to updateStatus() and so to the page box made here.
    buildToolbar(bar);
    layout->addWidget(bar);

    // Every resize step restarts this single-shot timer, so dragging a column edge writes to the
    // database once, 400 ms after the last movement, and not for each pixel.
    m_widthTimer = new QTimer(this);
    m_widthTimer->setSingleShot(true);
    m_widthTimer->setInterval(400);
    connect(m_widthTimer, &QTimer::timeout, this, [this] { saveWidths(); });

    // The edit triggers cover only the keyboard, so opening the editor on a single click is done
    // by hand, and only for cells the model calls editable.
    connect(m_list, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (m_model->flags(index) & Qt::ItemIsEditable)
            m_list->edit(index);
    });
    connect(m_list, &QTableView::doubleClicked, this, &CDbFrame::onDoubleClicked);
    connect(m_list, &QTableView::customContextMenuRequested, this, &CDbFrame::showCellMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, &CDbFrame::showHeaderMenu);
    connect(header, &QHeaderView::sectionClicked, this, &CDbFrame::sortBy);
    connect(header, &QHeaderView::sectionResized, this, &CDbFrame::onSectionResized);
    connect(header, &QHeaderView::sectionMoved, this, &CDbFrame::onSectionMoved);
    m_model->cellRefused = [this](const QString& message) {
        // Shown after the editor's focus change is over.
        QTimer::singleShot(
            0, this, [this, message] { ShowDialogMessage(this, MsgIcon::Exclamation, message); });
    };
    // Scrolling by wheel, keys or bar can change the current page, so the page box and the status
    // follow the scroll bar and not only the page buttons.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { updateStatus(); });

    rebuildColumns();
    // The first query runs once control is back in the event loop. With the frame as context
    // object the call is dropped if the frame is destroyed before that.
    QTimer::singleShot(0, this, [this] { requery(false); });
}

// A text without an entry counts as typed under the decimal separator in force now; this is the
// case for texts entered since the frame was opened.
QString CDbFrame::typedUnder(const QString& text) const
{
    const auto it = m_typedUnder.find(text);
    return it != m_typedUnder.end() ? QString(it->second) : QString(DecimalSeparator());
}

CDbFrame::~CDbFrame()
{
    // A running timer means widths changed within the last 400 ms; it would never fire after this,
    // so they are saved here.
    if (m_widthTimer->isActive())
        saveWidths();
    // Kept in memory only, and also without a profile: the next frame of this run starts with this
    // range, a new run of the program starts with today.
    g_savedTimeRange = std::make_pair(m_from->dateTime(), m_to->dateTime());
    // Findstr and Findsep with the same number belong together. With three texts in the history,
    // places 0 to 2 hold them and the separator each was typed under, and the places from 3 on are
    // written empty. The profile must therefore still exist when the frame is destroyed.
    if (m_hooks.profile)
        for (int i = 0; i < DbFindHistorySize; ++i) {
            // Places past the history are emptied: a text taken out of it stays out.
            const QString text = i < m_history.size() ? m_history[i] : QString();
            m_hooks.profile->writeString(Section, QStringLiteral("Findstr%1").arg(i), text);
            m_hooks.profile->writeString(Section, QStringLiteral("Findsep%1").arg(i),
                                         text.isEmpty() ? QString() : typedUnder(text));
        }
    if (g_frame == this)
        g_frame = nullptr;
}

// The remembered find column and the time range go into the controls and into the query as well,
// but nothing is run here: the constructor's delayed requery() picks them up.
void CDbFrame::buildToolbar(QToolBar* bar)
{
    auto button = [&](QStyle::StandardPixmap icon, const char* tip, auto handler) {
        QAction* a = bar->addAction(style()->standardIcon(icon), Tr(tip));
        a->setToolTip(Tr(tip));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    button(QStyle::SP_MediaSkipBackward, "ids_firp", [this] { onPage(-2); });
    button(QStyle::SP_MediaSeekBackward, "ids_prevp", [this] { onPage(-1); });
    button(QStyle::SP_MediaSeekForward, "ids_nextp", [this] { onPage(1); });
    button(QStyle::SP_MediaSkipForward, "ids_lasp", [this] { onPage(2); });
    bar->addSeparator();
    auto* gotoButton = new QToolButton(bar);
    gotoButton->setText(Tr("ids_goto"));
    gotoButton->setToolTip(Tr("ids_goto"));
    bar->addWidget(gotoButton);
    m_pageBox = new QLineEdit(bar);
    m_pageBox->setObjectName(QStringLiteral("DbPageBox"));
    m_pageBox->setMaxLength(9);
    m_pageBox->setFixedWidth(64);
    bar->addWidget(m_pageBox);
    auto go = [this] {
        const std::optional<int64_t> n = ParseWholeNumber(m_pageBox->text());
        // The box counts from 1 and goToPage() from 0, so 3 opens page 2 in the code's terms.
        // Zero, negative and too large numbers are passed over. So is the page already shown,
        // which leaves a list scrolled to the middle of a page where it is.
        if (n && *n > 0 && *n <= INT_MAX && int(*n) - 1 != currentPage())
            goToPage(int(*n) - 1);
        // A number with a separator or an exponent is no page, never another one ("2,5" as 25).
        if (IsNumberWithSeparatorOrExponent(m_pageBox->text()))
            SayNotAWholeNumber(m_pageBox);
        // A page that does not exist leaves the list where it is: the box says where that is.
        showPageInBox();
    };
    connect(m_pageBox, &QLineEdit::returnPressed, this, go);
    connect(gotoButton, &QToolButton::clicked, this, go);
    bar->addSeparator();

    auto* findButton = new QToolButton(bar);
    findButton->setText(Tr("ids_find"));
    findButton->setToolTip(Tr("ids_find"));
    bar->addWidget(findButton);
    m_findColumn = new QComboBox(bar);
    m_findColumn->setObjectName(QStringLiteral("DbFindColumn"));
    m_findColumn->setMinimumWidth(128);
    m_findColumn->setToolTip(Tr("ids_find"));
    bar->addWidget(m_findColumn);
    m_findText = new QComboBox(bar);
    m_findText->setObjectName(QStringLiteral("DbFindText"));
    m_findText->setEditable(true);
    m_findText->setInsertPolicy(QComboBox::NoInsert);
    m_findText->setMinimumWidth(192);
    m_findText->setToolTip(Tr("ids_find"));
    bar->addWidget(m_findText);
    // Has to come before the remembered column is looked up, since the lookup walks the box's
    // entries. Each entry carries the column's index in m_db.columns as its data.
    refillFindColumns();
    if (m_hooks.profile) {
        const QString findId = m_hooks.profile->getString(Section, QStringLiteral("Findid"), {});
        // The column is remembered by name because its index can change between runs. If no entry
        // has that name, the selection stays empty and the first entry is taken below.
        for (int i = 0; i < m_findColumn->count() && !findId.isEmpty(); ++i) {
            const int c = m_findColumn->itemData(i).toInt();
            if (m_db.columns[size_t(c)].name == findId)
                m_findColumn->setCurrentIndex(i);
        }
        // Read from the last place down to 0, so that the text of place 0 is added last, just as
        // the newest search is when the user types it.
        for (int n = DbFindHistorySize - 1; n >= 0; --n) {
            const QString text =
                m_hooks.profile->getString(Section, QStringLiteral("Findstr%1").arg(n), {});
            AddDbFindHistory(m_history, text);
            // The notation the text was typed in (a history kept before it was noted: the
            // current one).
            const QString separator =
                m_hooks.profile->getString(Section, QStringLiteral("Findsep%1").arg(n), {});
            if (!text.isEmpty() && separator.size() == 1)
                m_typedUnder[text] = separator[0];
        }
    }
    if (m_findColumn->currentIndex() < 0 && m_findColumn->count() > 0)
        m_findColumn->setCurrentIndex(0);
    if (m_findColumn->currentIndex() >= 0)
        m_model->query().findColumn =
            m_db.columns[size_t(m_findColumn->currentData().toInt())].name;
    m_findText->addItems(m_history);
    // Filling an empty combo box selects its first entry. The selection and the text are cleared
    // so that the box starts blank and an old search does not look active.
    m_findText->setCurrentIndex(-1);
    m_findText->setEditText(QString());
    connect(findButton, &QToolButton::clicked, this, &CDbFrame::onFind);
    connect(m_findText->lineEdit(), &QLineEdit::returnPressed, this, &CDbFrame::onFind);
    // `activated` is sent for the user's choice only. The setCurrentIndex() and removeItem() calls
    // inside onFind() therefore do not call onFind() again.
    connect(m_findText, &QComboBox::activated, this, [this] { onFind(); });
    connect(m_findColumn, &QComboBox::activated, this, [this] { onFind(); });
    bar->addSeparator();

    auto* timeButton = new QToolButton(bar);
    timeButton->setText(QStringLiteral("%1:").arg(Tr("ids_timer")));
    timeButton->setToolTip(Tr("ids_timer"));
    bar->addWidget(timeButton);
    const QString format = DbPickerFormat(DbDateLayout(), false) + QStringLiteral(" HH:mm");
    m_from = new QDateTimeEdit(bar);
    m_to = new QDateTimeEdit(bar);
    m_from->setObjectName(QStringLiteral("DbTimeFrom"));
    m_to->setObjectName(QStringLiteral("DbTimeTo"));
    for (QDateTimeEdit* e : {m_from, m_to}) {
        e->setDisplayFormat(format);
        e->setCalendarPopup(true);
        bar->addWidget(e);
    }
    // Without a range from an earlier frame, the day in progress is taken from 00:00:00 to
    // 23:59:59.
    if (g_savedTimeRange) {
        m_from->setDateTime(g_savedTimeRange->first);
        m_to->setDateTime(g_savedTimeRange->second);
    } else {
        const QDate today = QDate::currentDate();
        m_from->setDateTime(QDateTime(today, QTime(0, 0, 0)));
        m_to->setDateTime(QDateTime(today, QTime(23, 59, 59)));
    }
    // These are the values onTimeRange() compares with, the end already passed through
    // DbTimeRangeEnd(). Leaving an untouched date field thus starts no query.
    m_model->query().timeFrom = m_from->dateTime();
    m_model->query().timeTo = DbTimeRangeEnd(m_to->dateTime());
    connect(timeButton, &QToolButton::clicked, this, &CDbFrame::onTimeRange);
    for (QDateTimeEdit* e : {m_from, m_to})
        connect(e, &QDateTimeEdit::editingFinished, this, &CDbFrame::onTimeRange);
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    QAction* options = bar->addAction(Tr("ids_options"));
    options->setToolTip(Tr("ids_options"));
    connect(options, &QAction::triggered, this, [this] {
        if (m_hooks.options)
            m_hooks.options();
    });
}

// Keeps the selection by column index. When that column is no longer offered, findData() returns
// -1 and the box is left without a selection, and onFind() then returns at once.
void CDbFrame::refillFindColumns()
{
    const int remembered =
        m_findColumn->currentIndex() >= 0 ? m_findColumn->currentData().toInt() : -1;
    m_findColumn->clear();
    for (size_t i : DbFindColumnIndices(m_db.columns))
        m_findColumn->addItem(m_db.columns[i].displayName, int(i));
    m_findColumn->setCurrentIndex(m_findColumn->findData(remembered));
}

void CDbFrame::rebuildColumns()
{
    // The moves below send sectionMoved, which would otherwise be stored as if the user had
    // dragged a column.
    m_applyingColumns = true;
    m_model->rebuildColumns();
    // The loop settles the places from left to right, so a later move cannot disturb an earlier
    // one. If the header shows sections 2, 0, 1, place 0 takes section 0, giving 0, 2, 1, and
    // place 1 then takes section 1, giving 0, 1, 2.
    QHeaderView* header = m_list->horizontalHeader();
    // The model's columns are in header order; the header shows them as they are.
    for (int v = 0; v < header->count(); ++v)
        if (header->logicalIndex(v) != v)
            header->moveSection(header->visualIndex(v), v);
    DbRecordQuery& q = m_model->query();
    // The sort column is looked up by name among the columns now shown. If it is not there, the
    // query's order is dropped together with the arrow. The rows already loaded keep their old
    // order until the caller runs requery(); afterVisibilityChange() checks for exactly this.
    int sorted = -1;
    for (int s = 0; s < m_model->columnCount() && !q.orderColumn.isEmpty(); ++s)
        if (m_db.columns[size_t(m_model->columnAt(s))].name == q.orderColumn)
            sorted = s;
    if (sorted < 0) {
        q.orderColumn.clear();
        header->setSortIndicatorShown(false);
    } else {
        header->setSortIndicatorShown(true);
        header->setSortIndicator(sorted,
                                 q.orderDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    // Cleared before the call below, which sets and clears the same flag for itself; the flag does
    // not nest.
    m_applyingColumns = false;
    applyColumnWidths();
}

// Turns each column's stored width, a share of the viewport less 8 pixels, into pixels, with 16 as
// the least so that a column can still be grabbed. onSectionResized() converts back with the same
// 8 pixels, so the two have to change together.
void CDbFrame::applyColumnWidths()
{
    const int usable = m_list->viewport()->width() - 8;
    m_applyingColumns = true;
    for (int s = 0; s < m_model->columnCount(); ++s) {
        const int32_t c = m_model->columnAt(s);
        m_list->setColumnWidth(
            s, std::max(16, DbColumnPixelWidth(m_db.columns[size_t(c)].width, usable)));
    }
    m_applyingColumns = false;
}

// Widths are shares, so the columns grow and shrink with the window. The number of rows on a page
// changes with the height, hence the new status.
void CDbFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyColumnWidths();
    updateStatus();
}

bool CDbFrame::eventFilter(QObject* watched, QEvent* event)
{
    return QWidget::eventFilter(watched, event);
}

void CDbFrame::onSectionResized(int section, int, int newSize)
{
    // A width set by applyColumnWidths() is not the user's choice and must not be stored.
    if (m_applyingColumns)
        return;
    const int32_t c = m_model->columnAt(section);
    if (c < 0)
        return;
    // The column list has the new width at once, so a later applyColumnWidths() keeps it; only the
    // write to the database waits for the timer. A drag sends many of these signals, so a column
    // already waiting is not listed twice.
    m_db.columns[size_t(c)].width = DbColumnShare(newSize, m_list->viewport()->width() - 8);
    if (std::find(m_widthsChanged.begin(), m_widthsChanged.end(), size_t(c)) ==
        m_widthsChanged.end())
        m_widthsChanged.push_back(size_t(c));
    m_widthTimer->start();
}

void CDbFrame::saveWidths()
{
    // A moved-from vector has no guaranteed content, so the list is cleared explicitly before it
    // collects new changes.
    const std::vector<size_t> changed = std::move(m_widthsChanged);
    m_widthsChanged.clear();
    for (size_t c : changed)
        if (!SaveColumnWidth(m_db, c))
            break;
}

// Before a drag every section sits at its own place, as rebuildColumns() left it, so the visual
// positions are also the numbers of the shown columns. After the drag only the header has the new
// arrangement; the column list is changed to match, and the delayed rebuild then resets the header
// to the model's order.
void CDbFrame::onSectionMoved(int, int oldVisual, int newVisual)
{
    if (m_applyingColumns)
        return;
    m_list->closePersistentEditor(m_list->currentIndex());
    MoveDbColumn(m_db.columns, oldVisual, newVisual);
    SaveColumnOrders(m_db);
    // The header is rebuilt once the drag is over.
    QTimer::singleShot(0, this, [this] {
        rebuildColumns();
        refillFindColumns();
    });
}

void CDbFrame::requery(bool keepPage)
{
    // The top row has to be read before the model is reloaded. It is a row number and not a
    // record, so after a deletion another record may stand in that place.
    const int top = keepPage ? m_list->rowAt(0) : 0;
    m_model->query().findEscaped = m_model->query().findEscaped;
    m_model->requery();
    // The scroll range follows the new rows now, not at the next layout pass: scrolling back to
    // the page shown would otherwise stop at the old range.
    m_list->doItemsLayout();
    // If row 40 was on top and only 30 rows are left, the list goes back to its start. An empty
    // list, where rowAt() gives -1, ends there too.
    if (keepPage && top > 0 && top < m_model->rowCount())
        m_list->scrollTo(m_model->index(top, 0), QAbstractItemView::PositionAtTop);
    else
        m_list->scrollToTop();
    // New rows can make the vertical scroll bar come or go, which changes the viewport's width and
    // with it the pixels each share stands for.
    applyColumnWidths();
    updateStatus();
}

// Counts whole rows only: 500 pixels with rows of 30 give 16. The result is 0 when not even one
// row fits, and the paging methods treat that as having no pages, which also keeps them from
// dividing by zero.
int CDbFrame::rowsPerPage() const
{
    const int rowHeight = m_list->verticalHeader()->defaultSectionSize();
    return rowHeight > 0 ? std::max(0, m_list->viewport()->height() / rowHeight) : 0;
}

// A negative count means that it is not known, and the text stays empty. With 340 records the pane
// shows 340 when the search lets all of them through and 12/340 when it finds twelve.
QString CDbFrame::totalPaneText() const
{
    const DbRecordQuery& q = m_model->query();
    if (!q.IsOpen() || q.filteredCount < 0 || q.totalCount < 0)
        return {};
    return q.filteredCount == q.totalCount
               ? QStringLiteral("%1: %2").arg(Tr("ids_total")).arg(q.filteredCount)
               : QStringLiteral("%1: %2/%3")
                     .arg(Tr("ids_total"))
                     .arg(q.filteredCount)
                     .arg(q.totalCount);
}

// Rounded up so that a partly filled last page counts: 45 rows at 20 a page are (45 + 19) / 20 = 3
// pages.
int CDbFrame::pageCount() const
{
    const int r = rowsPerPage();
    return r > 0 ? (m_model->rowCount() + r - 1) / r : 0;
}

int CDbFrame::currentPage() const
{
    const int r = rowsPerPage();
    const int pages = pageCount();
    if (r <= 0 || pages <= 0)
        return 0;
    // The grid cannot scroll a short last page to its top: scrolled to its end, the last page
    // is the one shown. Elsewhere it is the page of the top row (the grid scrolls freely).
    const QScrollBar* bar = m_list->verticalScrollBar();
    // With 45 rows and 20 on a page, the list scrolled to its end has row 25 on top. 25 / 20 would
    // name page 1, although the last page, 2, is what the user asked for and sees. A maximum of 0
    // means that nothing scrolls.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum())
        return pages - 1;
    // rowAt() gives -1 where there is no row, so it is raised to 0 before dividing, and the result
    // is held within the existing pages.
    return std::min(std::max(0, m_list->rowAt(0)) / r, pages - 1);
}

QString CDbFrame::pagePaneText() const
{
    const DbRecordQuery& q = m_model->query();
    const int r = rowsPerPage();
    if (r <= 0 || !q.IsOpen() || q.filteredCount < 0)
        return {};
    const int pages = (q.filteredCount + r - 1) / r;
    return QStringLiteral("%1: %2/%3").arg(Tr("ids_page")).arg(currentPage() + 1).arg(pages);
}

void CDbFrame::showPageInBox()
{
    const QString text =
        m_model->query().IsOpen() && pageCount() > 0 ? QString::number(currentPage() + 1) : QString();
    // Setting the text moves the cursor and drops the selection, so the box is left alone when it
    // already shows the right number.
    if (m_pageBox->text() != text)
        m_pageBox->setText(text);
}

QString CDbFrame::statusText() const
{
    const QString page = pagePaneText();
    return page.isEmpty() ? totalPaneText() : totalPaneText() + QStringLiteral("   ") + page;
}

void CDbFrame::updateStatus()
{
    showPageInBox();
    // The hook carries no text: whoever shows the status asks statusText() for it.
    if (m_hooks.statusChanged)
        m_hooks.statusChanged();
}

void CDbFrame::goToPage(int page)
{
    const int r = rowsPerPage();
    // Refuses anything outside the existing pages, and callers rely on that: onPage() passes on -1
    // when "previous" is pressed on the first page, or when "last" is pressed with no pages at
    // all.
    if (page < 0 || page >= pageCount())
        return;
    m_list->scrollTo(m_model->index(page * r, 0), QAbstractItemView::PositionAtTop);
    updateStatus();
}

void CDbFrame::onPage(int step)
{
    if (rowsPerPage() <= 0)
        return;
    const int pages = pageCount();
    const int current = currentPage();
    switch (step) {
    case -2:
        goToPage(0);
        break;
    case -1:
        goToPage(current - 1);
        break;
    case 1:
        goToPage(current + 1);
        break;
    default:
        goToPage(pages - 1);
        break;
    }
}

// Runs the text in the box against the chosen column, in this order: bring an old text into the
// current notation, prepare it, test whether the query accepts it, update the history, then
// requery if something changed. The history and the box's entries are kept in the same order, so
// one index serves both.
void CDbFrame::onFind()
{
    if (m_findColumn->currentIndex() < 0)
        return;
    const int c = m_findColumn->currentData().toInt();
    if (c < 0 || size_t(c) >= m_db.columns.size())
        return;
    QString typed = m_findText->currentText().trimmed();
    // A text of the history typed in another notation means what it meant then: "12,5" typed
    // under a decimal comma is twelve and a half, never the values 5 to 12 under a point. It
    // is run, shown and kept in the notation of now.
    const QChar now = DecimalSeparator();
    if (const auto it = m_typedUnder.find(typed); it != m_typedUnder.end() && it->second != now) {
        // Converted before the entry is erased below, since the separator is read from that entry.
        const QString meant =
            DbFindTextInNotation(typed, m_db.columns[size_t(c)].kind, it->second, now);
        if (meant != typed) {
            m_typedUnder.erase(it);
            const qsizetype at = m_history.indexOf(typed);
            // If the converted text is already in the history, the old entry is removed, as
            // rewriting it would leave the same text there twice. Otherwise it is rewritten in its
            // place.
            if (at >= 0 && m_history.contains(meant)) {
                m_history.removeAt(at);
                m_findText->removeItem(int(at));
            } else if (at >= 0) {
                m_history[at] = meant;
                m_findText->setItemText(int(at), meant);
            }
            const int shown = m_findText->findText(meant);
            if (shown >= 0)
                m_findText->setCurrentIndex(shown);
            m_findText->setEditText(meant);
            typed = meant;
        }
    }
    // Read from the profile at each search, so a mode changed in the options counts from the next
    // call on. Without a profile it is 0.
    const int mode =
        m_hooks.profile ? m_hooks.profile->getInt(Section, QStringLiteral("Search"), 0) : 0;
    const DbPreparedFind prepared = PrepareDbFindText(typed, m_db.columns[size_t(c)].kind, mode);
    DbRecordQuery& q = m_model->query();
    const QString& name = m_db.columns[size_t(c)].name;
    // A text the query refuses (one that could be read two ways, say) is not kept: run later
    // under another notation it would find rows without a word.
    const bool refused = !BuildDbWhereClause(m_db.columns, m_db.kind,
                                             DbFindSpec{name, prepared.text, prepared.escaped},
                                             q.timeFrom, q.timeTo, DbDateLayout())
                              .ok;
    // Being refused only keeps a text out of the history; it still goes on to the query below.
    if (refused && m_history.contains(typed)) {
        // Kept before such texts were refused: it goes too.
        const qsizetype at = m_history.indexOf(typed);
        m_history.removeAt(at);
        m_typedUnder.erase(typed);
        m_findText->removeItem(int(at));
        // Removing an entry can change what the box displays, so the user's text is put back.
        m_findText->setEditText(typed);
    }
    // The box has the NoInsert policy, so this is where new texts enter it, in front and cut to
    // the history's size. A text already kept stays at its place and does not move to the front.
    if (!typed.isEmpty() && !refused && !m_history.contains(typed)) {
        AddDbFindHistory(m_history, typed);
        m_findText->insertItem(0, typed);
        while (m_findText->count() > DbFindHistorySize)
            m_findText->removeItem(m_findText->count() - 1);
        m_findText->setCurrentIndex(0);
    }
    // Pressing Enter again on the same search reads nothing. RunDbOptions() empties the query's
    // find fields to get past this test when the search mode has changed.
    if (name == q.findColumn && prepared.text == q.findText && prepared.escaped == q.findEscaped)
        return;
    q.findColumn = name;
    if (m_hooks.profile)
        m_hooks.profile->writeString(Section, QStringLiteral("Findid"), name);
    // Choosing another column while there was no text before and is none now leaves the rows as
    // they are: the choice is remembered but no query is run.
    if (!q.findText.isEmpty() || !prepared.text.isEmpty()) {
        q.findEscaped = prepared.escaped;
        q.findText = prepared.text;
        requery(false);
    }
}

// Also called whenever a date field loses the focus, so a range equal to the query's is dropped
// before it costs a query.
void CDbFrame::onTimeRange()
{
    DbRecordQuery& q = m_model->query();
    const QDateTime from = m_from->dateTime();
    const QDateTime to = DbTimeRangeEnd(m_to->dateTime());
    if (from == q.timeFrom && to == q.timeTo)
        return;
    q.timeFrom = from;
    q.timeTo = to;
    requery(false);
}

void CDbFrame::sortBy(int section)
{
    if (!m_db.IsOpen())
        return;
    const int32_t c = m_model->columnAt(section);
    // Image columns have no order to sort by, so a click on their header does nothing.
    if (c < 0 || c == DbColumnImages || m_db.columns[size_t(c)].kind == DbValueKind::Image)
        return;
    DbRecordQuery& q = m_model->query();
    const QString& name = m_db.columns[size_t(c)].name;
    // Worked out before the query is overwritten. The first click on a column sorts upwards, the
    // second downwards, the third upwards again; a click on another column starts upwards.
    const bool descending = q.orderColumn == name && !q.orderDescending;
    q.orderColumn = name;
    q.orderDescending = descending;
    QHeaderView* header = m_list->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(section, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    requery(false);
}

// The selection model lists rows in the order of its ranges, so they are sorted to give the
// callers ascending rows.
std::vector<int> CDbFrame::selectedRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : m_list->selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CDbFrame::deleteRecords()
{
    const std::vector<int> rows = selectedRows();
    if (rows.empty())
        return;
    const QString question =
        rows.size() == 1 ? Tr("ids_dbdeleterecord") : Tr("ids_dbdeleterecords").arg(rows.size());
    if (!AskBeforeLosingData(this, question))
        return;
    std::vector<int32_t> ids;
    // An id of 0 stands for a row without a record and is left out.
    for (int r : rows)
        if (const int32_t id = m_model->recordId(r))
            ids.push_back(id);
    // Collected before the deletion, while the rows still lead to their images.
    const std::vector<QString> blobs = m_model->blobIdsOf(rows);
    DeleteDbRecords(m_db, ids, blobs);
    requery(true);
}

// The result says whether the id belongs to the frame, not whether something happened: Delete with
// nothing selected and a report number without a template both return true.
bool CDbFrame::OnCommand(uint32_t id)
{
    switch (id) {
    case Id::Refresh:
        requery(true);
        return true;
    case Id::Delete:
        deleteRecords();
        return true;
    case Id::SelectAll:
        m_list->selectAll();
        return true;
    case Id::SelectNone:
        m_list->clearSelection();
        return true;
    case Id::Copy:
        copyRecords();
        return true;
    case Id::CurrentReport:
        makeReport({});
        return true;
    default:
        if (id >= Id::ReportTemplateFirst && id <= Id::ReportTemplateLast) {
            // The templates as they are now: an id beyond them does nothing.
            const QStringList names =
                m_hooks.reportTemplates ? m_hooks.reportTemplates() : QStringList();
            // The distance from the first template id is the index in the list, so
            // ReportTemplateFirst + 2 needs at least three names.
            if (qsizetype(id - Id::ReportTemplateFirst) < names.size())
                makeReport(names[qsizetype(id - Id::ReportTemplateFirst)]);
            return true;
        }
        return false;
    }
}

// No value means that the id is not one of the frame's; true or false says whether the command is
// enabled. The ids accepted here must match those in OnCommand().
std::optional<bool> CDbFrame::OnUpdateCommand(uint32_t id) const
{
    switch (id) {
    case Id::Refresh:
    case Id::SelectAll:
        return true;
    case Id::Delete:
    case Id::SelectNone:
    case Id::Copy:
        return m_list->selectionModel()->hasSelection();
    case Id::CurrentReport:
        return canMakeReport();
    default:
        if (id >= Id::ReportTemplateFirst && id <= Id::ReportTemplateLast)
            return canMakeReport() && m_hooks.reportTemplates &&
                   qsizetype(id - Id::ReportTemplateFirst) < m_hooks.reportTemplates().size();
        return std::nullopt;
    }
}

// An image cell opens its own file, any other cell that cannot be edited opens the record's
// images. Editable cells are left out because a click there already opens the editor.
void CDbFrame::onDoubleClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const int32_t c = m_model->columnAt(index.column());
    if (c >= DbFirstUserColumn && m_db.columns[size_t(c)].kind == DbValueKind::Image)
        openImageCellFile(index.row(), index.column());
    else if (!(m_model->flags(index) & Qt::ItemIsEditable))
        openRecordImages(index.row());
}

void CDbFrame::openRecordImages(int row)
{
    const QString images = m_model->recordImages(row);
    if (images.isEmpty() || (!m_hooks.openImageFile && !m_hooks.openRecordImage))
        return;
    DbWaitCursor wait;
    // The ids come as one text separated by semicolons. An image that cannot be read or written to
    // a file is skipped and the others still open. A blob without a file name uses its id as the
    // name.
    for (const QString& id : images.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        DbImageBlob blob;
        blob.id = id;
        ReadDbBlob(m_db, blob);
        if (!blob.hasData())
            continue;
        const QString path = WriteDbBlobToPrivateFile(blob, m_hooks.tempFolder,
                                                      blob.fileName.isEmpty() ? id : blob.fileName);
        if (path.isEmpty())
            continue;
        // openRecordImage is preferred because it also receives the blob's id and file name;
        // openImageFile gets the path alone.
        if (m_hooks.openRecordImage)
            m_hooks.openRecordImage(path, id, blob.fileName);
        else
            m_hooks.openImageFile(path);
    }
}

void CDbFrame::openImageCellFile(int row, int section)
{
    const QString blobId = m_model->imageCellBlob(row, section);
    if (blobId.isEmpty() || !m_hooks.openImageFile)
        return;
    DbImageBlob blob;
    blob.id = blobId;
    {
        DbWaitCursor wait;
        ReadDbBlob(m_db, blob);
    }
    // The text displayed in the cell serves as the name of the file.
    const QString cell = m_model->data(m_model->index(row, section), Qt::DisplayRole).toString();
    const QString path = WriteDbBlobToPrivateFile(blob, m_hooks.tempFolder, cell);
    // Opened as an image by the program; a cell's file is never run.
    if (!path.isEmpty())
        m_hooks.openImageFile(path);
}

void CDbFrame::saveImageCellAs(int row, int section)
{
    const QString blobId = m_model->imageCellBlob(row, section);
    if (blobId.isEmpty())
        return;
    DbImageBlob blob;
    blob.id = blobId;
    {
        // The inner block ends the wait cursor before the save dialog asks the user for a name.
        DbWaitCursor wait;
        ReadDbBlob(m_db, blob);
    }
    if (!blob.hasData())
        return;
    const QString cell = m_model->data(m_model->index(row, section), Qt::DisplayRole).toString();
    // The cell's text comes from the database and may hold characters a file name cannot have, so
    // it is cleaned before it is suggested.
    const QString path = QFileDialog::getSaveFileName(this, QString(), SanitizedDbFileName(cell));
    if (path.isEmpty())
        return;
    // Whole or not at all: a file already there is replaced only once every byte is written.
    if (QString why; !WriteWholeFile(
            path, QByteArray(reinterpret_cast<const char*>(blob.data.get()), qsizetype(blob.size)),
            &why))
        ShowDialogMessage(this, MsgIcon::Exclamation,
                          QStringLiteral("%1: %2").arg(ShownFileName(path), why));
}

void CDbFrame::deleteImageCell(int row, int section)
{
    const QString blobId = m_model->imageCellBlob(row, section);
    const int32_t c = m_model->columnAt(section);
    // Only user columns hold files of their own. The record itself stays; just this cell's file is
    // deleted, and the question names it.
    if (blobId.isEmpty() || c < DbFirstUserColumn)
        return;
    const QString file = m_model->data(m_model->index(row, section), Qt::DisplayRole).toString();
    if (!AskBeforeLosingData(this, Tr("ids_dbdeletefile").arg(file)))
        return;
    if (DeleteDbImageCell(m_db, size_t(c), m_model->recordId(row), blobId))
        requery(true);
}

void CDbFrame::replaceImageCell(int row, int section)
{
    const int32_t c = m_model->columnAt(section);
    if (c < DbFirstUserColumn || m_db.columns[size_t(c)].kind != DbValueKind::Image)
        return;
    ChooserRequest request;
    request.kind = ChooserKind::OpenFile;
    const std::optional<ChooserAnswer> answer = RunChooser(this, request);
    if (!answer || answer->path.isEmpty())
        return;
    DbFieldValue value;
    value.value = answer->path;
    // The new file is read in full before the database is touched, so an unreadable file leaves
    // the old one in the cell.
    if (!ReadFileIntoBlob(value.blob, answer->path))
        return;
    const QString old = m_model->imageCellBlob(row, section);
    // An empty optional tells ReplaceDbImageCell() that the cell held no file yet.
    std::optional<QString> oldId;
    if (!old.isEmpty())
        oldId = old;
    if (ReplaceDbImageCell(m_db, size_t(c), m_model->recordId(row), oldId, value))
        requery(true);
}

void CDbFrame::showCellMenu(const QPoint& pos)
{
    const QModelIndex index = m_list->indexAt(pos);
    if (!index.isValid() || m_model->columnAt(index.column()) < 0)
        return;
    // A right click on a row outside the selection selects that row alone. Inside the selection
    // everything stays selected, so the menu's delete entry applies to all of those rows.
    if (!m_list->selectionModel()->isRowSelected(index.row(), {})) {
        m_list->clearSelection();
        m_list->selectRow(index.row());
    }
    QMenu menu(this);
    buildCellMenu(menu, index.row(), index.column());
    menu.exec(m_list->viewport()->mapToGlobal(pos));
}

// Returns before the menu is executed, so the handlers have to take row and section by value;
// references to these parameters would be dangling by the time an entry is chosen.
void CDbFrame::buildCellMenu(QMenu& menu, int row, int section)
{
    const int32_t c = m_model->columnAt(section);
    if (c < 0)
        return;
    const bool imageColumn =
        c >= DbFirstUserColumn && m_db.columns[size_t(c)].kind == DbValueKind::Image;
    // Opening, saving and deleting need a file in the cell. Replacing stays enabled for an empty
    // cell, since it can also put the first file there.
    const bool hasFile = imageColumn && !m_model->imageCellBlob(row, section).isEmpty();
    if (imageColumn) {
        AddEntry(menu, Tr("ids_menu_dbopen"), [=, this] {
            openImageCellFile(row, section);
        })->setEnabled(hasFile);
        AddEntry(menu, Tr("ids_menu_dbsaveas"), [=, this] {
            saveImageCellAs(row, section);
        })->setEnabled(hasFile);
        AddEntry(menu, Tr("ids_menu_dbdeletefile"), [=, this] {
            deleteImageCell(row, section);
        })->setEnabled(hasFile);
        AddEntry(menu, Tr("ids_menu_dbmodifyfile"), [=, this] { replaceImageCell(row, section); });
        menu.addSeparator();
    }
    AddEntry(menu, Tr("ids_menu_dbopenimage"), [=, this] {
        openRecordImages(row);
    })->setEnabled(selectedRows().size() == 1 && !m_model->recordImages(row).isEmpty());
    addRecordItems(menu);
    menu.addSeparator();
    // The cell menu also deletes a cell's file: this entry names what it deletes.
    AddEntry(menu,
             Tr(selectedRows().size() > 1 ? "ids_menu_dbdeleterecords" : "ids_menu_dbdeleterecord"),
             [this] { deleteRecords(); });
}

void CDbFrame::showHeaderMenu(const QPoint& pos)
{
    QHeaderView* header = m_list->horizontalHeader();
    const int section = header->logicalIndexAt(pos);
    const int32_t c = m_model->columnAt(section);
    QMenu menu(this);
    // Hiding needs more than two shown columns, and hideColumn() repeats this test. Any real
    // column can be modified, but only the user's own can be deleted.
    AddEntry(menu, Tr("ids_menu_dbhide"), [=, this] {
        hideColumn(section);
    })->setEnabled(c >= 0 && m_model->columnCount() > 2);
    AddEntry(menu, Tr("ids_menu_dbselect"), [this] { selectColumns(); });
    menu.addSeparator();
    AddEntry(menu, Tr("ids_menu_dbmodify"), [=, this] {
        modifyColumn(section);
    })->setEnabled(c >= 0);
    AddEntry(menu, Tr("ids_menu_dbadd"), [this] { addColumn(); });
    AddEntry(menu, Tr("ids_menu_dbdelcol"), [=, this] {
        deleteColumn(section);
    })->setEnabled(c >= DbFirstUserColumn);
    menu.exec(header->mapToGlobal(pos));
}

void CDbFrame::hideColumn(int section)
{
    const int32_t c = m_model->columnAt(section);
    if (c < 0 || m_model->columnCount() <= 2)
        return;
    m_db.columns[size_t(c)].visible = false;
    SaveColumnVisible(m_db, size_t(c));
    afterVisibilityChange();
}

void CDbFrame::afterVisibilityChange()
{
    // A copy, since rebuildColumns() may empty the query's order column and a reference would then
    // compare equal to itself.
    const QString sorted = m_model->query().orderColumn;
    rebuildColumns();
    refillFindColumns();
    // The list was sorted by a column now hidden: it is read again unsorted.
    if (m_model->query().orderColumn != sorted)
        requery(true);
}

void CDbFrame::selectColumns()
{
    CDbShowDlg dlg(m_db, this);
    if (dlg.exec() == QDialog::Accepted && dlg.changed()) {
        afterVisibilityChange();
        SaveColumnOrders(m_db);
    }
}

void CDbFrame::modifyColumn(int section)
{
    const int32_t c = m_model->columnAt(section);
    if (c < 0)
        return;
    const size_t index = size_t(c);
    // The index tells the dialog which column is being edited; `false` locks its id and kind, as
    // only the other properties can change here.
    CDbColumnDlg dlg(m_db.columns, c, false, m_db.columns[index], this);
    // Both flags live outside the callback because it runs at each OK and the dialog can stay open
    // after a partial failure. If the settings are stored but the index is refused, `changed` is
    // true even when the user then cancels.
    bool changed = false;
    bool reconnect = false;
    dlg.setApply([&](const DbColumn& edited) {
        // Compared with what is stored now: a part stored by an earlier OK is not done again.
        const DbColumn before = m_db.columns[index];
        if (!UpdateDbColumnSettings(m_db, index, edited))
            return false;
        changed = true;
        bool stored = true;
        // Decimals and index are altered for user columns only, and each is tried even if the
        // other fails. Either failure returns false and keeps the dialog open.
        if (c >= DbFirstUserColumn && edited.kind == DbValueKind::Decimal &&
            edited.scale != before.scale) {
            if (AlterDbColumnScale(m_db, index, edited.scale))
                reconnect = true;
            else
                stored = false;
        }
        if (c >= DbFirstUserColumn && edited.indexed != before.indexed &&
            !SetDbColumnIndexed(m_db, index, edited.indexed))
            stored = false;
        return stored;
    });
    // The dialog's result is not used, because a cancelled dialog may already have stored a part;
    // the flags tell what has to be refreshed.
    dlg.exec();
    if (reconnect) {
        reconnectSoon();
        return;
    }
    if (!changed)
        return;
    m_model->rebuildColumns();
    refillFindColumns();
    requery(true);
}

void CDbFrame::addColumn()
{
    DbColumn c;
    c.visible = true;
    // The new column has no place in the order yet.
    c.order = -1;
    CDbColumnDlg dlg(m_db.columns, -1, true, c, this);
    dlg.setApply([this](const DbColumn& column) { return AddDbColumn(m_db, column); });
    // Accepted means that AddDbColumn() has already succeeded inside the dialog, so only the
    // reconnect is left to do.
    if (dlg.exec() == QDialog::Accepted)
        reconnectSoon();
}

void CDbFrame::deleteColumn(int section)
{
    const int32_t c = m_model->columnAt(section);
    // Columns before DbFirstUserColumn cannot be deleted; the header menu disables the entry for
    // them as well.
    if (c < DbFirstUserColumn)
        return;
    if (!AskBeforeLosingData(this, Tr("ids_dbdelc")))
        return;
    if (DeleteDbColumn(m_db, size_t(c)))
        reconnectSoon();
}

void CDbFrame::reconnectSoon()
{
    // Until the new connection replaces this frame, the list shows the changed column model and
    // reads nothing more.
    m_list->setEnabled(false);
    m_model->rebuildColumns();
    // Delayed because the reconnect replaces this frame, whose methods are still running at this
    // point. The lambda captures nothing and has no context object, so it runs even if the frame
    // is gone by then.
    QTimer::singleShot(0, [] { ReconnectDb(); });
}
