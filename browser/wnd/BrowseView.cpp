/*
 * Shows the picture files of a folder as a scrolled grid and turns mouse, keyboard, menu,
 * clipboard and drag input into selection changes and file operations. The first show queues
 * ChangeCurrentFolder, which gives the host's folder to the service and has it loaded.
 * RecalcLayout then computes the grid and stores a cell in the items; painting, hit tests and band
 * selection work from those cells in document coordinates. The selection helpers return the
 * indexes they changed, and RepaintItems repaints these and tells the host. Calls that may come
 * from the loader are queued to the UI thread, and the list is sorted under the service's lock.
 */
#include "browser/wnd/BrowseView.h"
#include "ui/MiscSettings.h"

#include "browser/BrowseFileOps.h"
#include "browser/ThumbnailCache.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ColorRef.h"
#include "platform/win/FileNameText.h"
#include "platform/win/MessageBoxFlags.h"
#include "platform/win/WholeFileWrite.h"
#include "ui/MessageFit.h"
#include "ui/ThemeColors.h"
#include "ui/widgets/DialogMessages.h"
#include "view/wnd/FileProperties.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcBrowser, "orbelund.browser")

namespace {

// A path as the program keeps it: every byte of the name, also those that are not text.
QString Text(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

// A name as the user reads it (bytes that are not text as U+FFFD).
QString Shown(const std::u16string& s)
{
    return ShownFileName(Text(s));
}

QString ShownName(const QString& path)
{
    return ShownFileName(QFileInfo(path).fileName());
}

// How many files were not deleted and why, one line for each reason with how many it stopped,
// then the first few of them: thousands of files may fail alike.
QString DeleteFailureText(const BrowseFileOpResult& result)
{
    // reasons and counts run in parallel: counts[k] belongs to reasons[k], so an entry must be
    // added to both at once.
    QStringList reasons;
    QList<int> counts;
    for (qsizetype i = 0; i < result.failed.size(); ++i) {
        // The list of reasons may be shorter than the list of failed files or hold empty texts;
        // such a file is counted under the system's text for EIO, so the counts still add up to
        // the number of failures.
        const QString reason =
            i < result.reasons.size() && !result.reasons[i].isEmpty() ? result.reasons[i]
                                                                      : SystemReasonText(EIO);
        const qsizetype at = reasons.indexOf(reason);
        if (at < 0) {
            reasons << reason;
            counts << 1;
        } else {
            ++counts[at];
        }
    }
    QStringList why;
    for (qsizetype i = 0; i < reasons.size(); ++i) {
        // Each reason starts a line of its own: as a sentence, whoever wrote it.
        QString line = PlainMessageLine(reasons[i], 200);
        if (!line.isEmpty())
            line[0] = line[0].toUpper();
        why << QStringLiteral("%1 (%2)").arg(line).arg(counts[i]);
    }
    QStringList names;
    for (const QString& path : result.failed)
        names << ShownFileName(QDir::toNativeSeparators(path));
    // The two texts go in through one arg call with two arguments, which fills %3 and %4 in a
    // single pass. With two chained calls, a file name containing something like %4 would be taken
    // for a placeholder itself.
    return QStringLiteral("%1 of %2 files could not be deleted:\n%3\n\n%4")
        .arg(result.failed.size())
        .arg(result.failed.size() + result.done.size())
        .arg(why.join(u'\n'), FewItemsText(names, 8, 160));
}

// The flags are atomic, and a relaxed load is enough for reading one bit. It orders nothing else,
// so no conclusion about the other fields of the item may be drawn from it.
bool IsSelected(const BrowseItem& item)
{
    return item.flags.load(std::memory_order_relaxed) & BrowseItemSelected;
}

// Makes a rectangle from two corners given in either order: (50,10) and (20,40) become left 20,
// top 10, right 50, bottom 40. Equal points give an empty rectangle, which mouseReleaseEvent takes
// as a click without a band.
CellRect Normalised(const QPoint& a, const QPoint& b)
{
    return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
            std::max(a.y(), b.y())};
}

} // namespace

CBrowseView::CBrowseView(BrowseHost host, QWidget* parent)
    : QAbstractScrollArea(parent), m_host(std::move(host))
{
    setObjectName(QStringLiteral("BrowseView"));
    setFrameShape(QFrame::StyledPanel);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // exposed rectangle first; otherwise old pixels would stay between the cells.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The horizontal step stays at 16 pixels, while RecalcLayout replaces the vertical one with a
    // quarter of the cell height.
    horizontalScrollBar()->setSingleStep(16);
    verticalScrollBar()->setSingleStep(16);
    connect(&m_checkTimer, &QTimer::timeout, this, [this] {
        if (m_host.service)
            m_host.service->CheckBrowseFiles(m_initialised);
    });
    // From here on the service may call the view, so this comes last, after the widget and its
    // timer connection are set up.
    if (m_host.service)
        m_host.service->SetBrowseView(this);
}

CBrowseView::~CBrowseView()
{
    if (m_host.service) {
        // The loader stops calling the view before the list is emptied.
        m_host.service->SetBrowseView(nullptr);
        m_host.service->ClearBrowseItems();
    }
}

// Computed anew at each call, so a change of icon size or scale needs no cached value to be
// renewed. Without a service the large layout is taken, and without a scale function the sizes are
// used unscaled.
BrowseGeometry CBrowseView::Geometry() const
{
    const bool large = !m_host.service || m_host.service->Settings().largeIcons != 0;
    if (m_host.scale)
        return MakeBrowseGeometry(large, m_host.scale);
    return MakeBrowseGeometry(large, [](int v) { return v; });
}

bool CBrowseView::PassComplete() const
{
    return m_host.service && m_host.service->PassComplete();
}

QString CBrowseView::BrowseFolder() const
{
    return m_host.service ? Text(m_host.service->BrowseFolder()) : QString();
}

// The cell is captured in document coordinates, and ClientRect applies the scroll position when
// the queued call runs. Scrolling in between therefore still repaints the right place. Qt drops
// the queued call if the view is destroyed first.
void CBrowseView::InvalidateBrowseItem(const CellRect& cell)
{
    // May come from the loader thread: the repaint is queued to the UI thread.
    QMetaObject::invokeMethod(
        this, [this, cell] { viewport()->update(ClientRect(cell)); }, Qt::QueuedConnection);
}

// Ends a loading pass on the UI thread: a list ordered by one of the keys from SortBySize to
// SortByHeight is sorted again, other keys leave the order alone. The host is told in either case,
// because the sort commands become available once the pass is complete.
void CBrowseView::PostPassComplete()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_host.service)
                return;
            const int32_t key = m_host.service->Settings().sortKey;
            if (m_initialised && key >= SortBySize && key <= SortByHeight) {
                bool changed = false;
                {
                    // The lock is held for the reordering alone and released before RecalcLayout,
                    // so threads waiting for the list are not held up by the layout work.
                    std::lock_guard<std::recursive_mutex> guard(m_host.service->BrowseLock());
                    changed = SortBrowseItems(Items(), key, m_host.service->Settings().sortOrder);
                }
                if (changed)
                    RecalcLayout();
            }
            if (m_host.selectionChanged)
                m_host.selectionChanged();
        },
        Qt::QueuedConnection);
}

// Must follow whatever changes the number or order of the items, the icon size or the viewport
// size, because the cells stored in the items are valid for one layout only. It may be entered
// again from setRange: a scroll bar that appears or goes resizes the viewport, which leads back
// here through resizeEvent.
void CBrowseView::RecalcLayout()
{
    if (!m_host.service)
        return;
    BrowseList& list = Items();
    const int32_t period = BrowseCheckPeriodMs(int64_t(list.size()));
    // The timer is also started when it is not running although the period is unchanged. This
    // matters if ChangeCurrentFolder was called before the first show: m_initialised is then
    // already set and showEvent returns without starting it.
    if (period != m_checkPeriod || !m_checkTimer.isActive()) {
        m_checkPeriod = period;
        if (m_initialised)
            m_checkTimer.start(period);
    }
    const BrowseGeometry g = Geometry();
    BrowseLayoutInput in;
    in.count = int64_t(list.size());
    in.clientWidth = viewport()->width();
    in.clientHeight = viewport()->height();
    in.vScrollWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    in.hScrollHeight = in.vScrollWidth;
    in.vScrollShown = verticalScrollBar()->isVisible();
    in.hScrollShown = horizontalScrollBar()->isVisible();
    // m_layout has to be stored before the scroll ranges are set: a new range can move the scroll
    // value, and scrollContentsBy then reads m_layout.columns through UpdateFirstVisible.
    m_layout = ComputeBrowseLayout(in, g);
    AssignBrowseCells(list, m_layout, g);
    // The layout totals are 64-bit, scroll bars take int. Larger totals are held at INT32_MAX,
    // since a plain conversion could wrap to a negative range.
    const auto clampPage = [](int64_t v) { return int(std::min<int64_t>(v, INT32_MAX)); };
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setPageStep(viewport()->height());
    // The range is the part that does not fit: a total width of 1000 in a viewport of 400 gives 0
    // to 600, and content narrower than the viewport gives 0 to 0.
    horizontalScrollBar()->setRange(
        0, std::max(0, clampPage(m_layout.totalWidth) - viewport()->width()));
    verticalScrollBar()->setRange(
        0, std::max(0, clampPage(m_layout.totalHeight) - viewport()->height()));
    // A cell height of 120 scrolls by 30 for a step; the lower bound of 1 keeps the arrow keys
    // working for cells under 4 pixels, where the division gives 0.
    verticalScrollBar()->setSingleStep(std::max(1, g.cellHeight / 4));
    viewport()->update();
}

// An empty folder name is passed on to the service like any other, so that the view also follows
// the host when nothing is selected there; just the chdir is left out then.
void CBrowseView::ChangeCurrentFolder()
{
    if (!m_host.service)
        return;
    const QString folder = m_host.selectedFolder ? m_host.selectedFolder() : QString();
    // This moves the working directory of the whole process, not just of this view. The result is
    // ignored: the folder is set and loaded even if the directory cannot be entered.
    if (!folder.isEmpty())
        (void)::chdir(EncodeFileNameQt(folder).constData());
    m_host.service->SetBrowseFolder(folder.toStdU16String());
    m_host.service->LoadBrowseFolder();
    m_initialised = true;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    if (m_host.selectionChanged)
        m_host.selectionChanged();
}

// The anchor is remembered by path, not by index, so it survives sorting and reloading. The search
// is linear, and -1 means that no anchor was set or that its file is no longer in the list.
int64_t CBrowseView::AnchorIndex() const
{
    if (m_anchor.empty() || !m_host.service)
        return -1;
    const BrowseList& list = Items();
    for (size_t k = 0; k < list.size(); ++k)
        if (list[k]->path == m_anchor)
            return int64_t(k);
    return -1;
}

// Adds the scroll position to a viewport point; ClientRect is the way back. Hit tests and the
// selection band work in document coordinates, so the band's start stays on its place in the list
// while the view scrolls.
QPoint CBrowseView::DocumentPoint(const QPoint& client) const
{
    return client + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// The right and bottom of a CellRect lie outside it, while QRect's corner points lie inside, hence
// the -1. A cell from 10 to 110 covers the pixels 10 to 109, a width of 100, and with the scroll
// bar at 30 it starts at -20.
QRect CBrowseView::ClientRect(const CellRect& cell) const
{
    return QRect(QPoint(cell.left, cell.top), QPoint(cell.right - 1, cell.bottom - 1))
        .translated(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
}

void CBrowseView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_initialised)
        return;
    // Set before the folder is loaded, so that a later hide and show does not load it again and
    // reset the scroll position.
    m_initialised = true;
    m_checkPeriod = BrowseCheckPeriodMs(0);
    m_checkTimer.start(m_checkPeriod);
    // Queued, so that the folder is loaded after the widget has finished being shown rather than
    // inside the show event.
    QMetaObject::invokeMethod(
        this, [this] { ChangeCurrentFolder(); }, Qt::QueuedConnection);
}

void CBrowseView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (m_host.activated)
        m_host.activated();
}

void CBrowseView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    RecalcLayout();
}

void CBrowseView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const COLORREF bk = GetThemeBkColor();
    painter.fillRect(event->rect(),
                     bk == CLR_NONE ? palette().color(QPalette::Base) : ToQColor(bk));
    if (!m_host.service)
        return;
    const BrowseGeometry g = Geometry();
    const QRect clip = event->rect();
    painter.setFont(font());
    for (const auto& item : Items()) {
        // The loop visits the whole list, but items whose cell misses the exposed rectangle cost
        // only this test.
        const QRect r = ClientRect(BrowseCell(*item, g.large));
        if (r.intersects(clip))
            DrawItem(painter, *item, g);
    }
    if (m_tracking) {
        QPen pen(Qt::black, 1, Qt::DotLine);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const CellRect band = Normalised(m_bandAnchor, m_bandPoint);
        // drawRect with a pen one pixel wide paints one pixel beyond the rectangle at the right
        // and bottom. The rectangle is made one smaller so the line stays within the band, and so
        // within the area mouseMoveEvent repaints.
        painter.drawRect(ClientRect(band).adjusted(0, 0, -1, -1));
    }
}

void CBrowseView::DrawItem(QPainter& painter, const BrowseItem& item, const BrowseGeometry& g) const
{
    const QRect r = ClientRect(BrowseCell(item, g.large));
    const int m = g.margin;
    QColor text;
    if (IsSelected(item)) {
        painter.fillRect(r.adjusted(m, m, -m, -m), palette().color(QPalette::Highlight));
        text = palette().color(QPalette::HighlightedText);
    } else {
        const COLORREF c = GetThemeTextColor();
        text = c == CLR_NONE ? palette().color(QPalette::Text) : ToQColor(c);
    }
    QRect textBox;
    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    if (g.large) {
        // bottom() is the last pixel row inside, hence the + 1. With a bottom of 99, a text height
        // of 16 and a margin of 2, the box runs from row 82 to row 97, which is 16 rows.
        textBox = QRect(QPoint(r.left() + m, r.bottom() + 1 - g.textHeight - m),
                        QPoint(r.right() - m, r.bottom() - m));
        flags |= Qt::AlignHCenter;
    } else {
        textBox = QRect(QPoint(r.left() + 2 * m + g.box, r.top() + m),
                        QPoint(r.right() - m, r.bottom() - m));
        flags |= Qt::AlignLeft;
    }
    // Until the item is done its name is drawn alone; InvalidateBrowseItem can later have the cell
    // painted again with the picture.
    if (item.IsDone()) {
        const uint8_t* pixels = g.large ? item.largePixels.get() : item.smallPixels.get();
        const int w = int(g.large ? item.largeWidth : item.smallWidth);
        const int h = int(g.large ? item.largeHeight : item.smallHeight);
        if (pixels && w > 0 && h > 0) {
            // Bottom-up rows: shown the right way up.
            const QImage rows(pixels, w, h, int(ThumbnailStride(w)), QImage::Format_BGR888);
            // Centres the picture in its box: with a box of 96 and a width of 60, it starts 18
            // pixels right of the margin.
            const QPoint corner(r.left() + m + (g.box - w) / 2, r.top() + m + (g.box - h) / 2);
            painter.drawImage(corner, rows.mirrored(false, true));
        }
    }
    const QString name = ShownName(Text(item.path));
    painter.setPen(text);
    painter.drawText(textBox, flags,
                     painter.fontMetrics().elidedText(name, Qt::ElideRight, textBox.width()));
}

// The indexes refer to the present order of the list, so call this before any sort or reload.
// Indexes outside the list are skipped. The host hears of the change once per call, and not at all
// for an empty list.
void CBrowseView::RepaintItems(const std::vector<int64_t>& indexes)
{
    const bool large = Geometry().large;
    BrowseList& list = Items();
    for (int64_t k : indexes)
        if (k >= 0 && size_t(k) < list.size())
            viewport()->update(ClientRect(BrowseCell(*list[size_t(k)], large)));
    if (!indexes.empty() && m_host.selectionChanged)
        m_host.selectionChanged();
}

// Gives the index of the first item in the top visible row, so a running pass can be restarted
// from what the user sees. With a scroll value of 250, a cell height of 100 and 5 columns, this is
// row 2, item 10. Once the pass is complete there is nothing to restart.
void CBrowseView::UpdateFirstVisible()
{
    if (!m_host.service || PassComplete())
        return;
    const BrowseGeometry g = Geometry();
    const int32_t first =
        std::max(0, (verticalScrollBar()->value() / std::max(1, g.cellHeight)) * m_layout.columns);
    if (first != m_firstVisible.load()) {
        // Stored before the restart is requested, so that the restarted pass can already find the
        // new value. Comparing first avoids a restart for scrolling within the same row.
        m_firstVisible = first;
        m_host.service->RequestRestart();
    }
}

// Does not shift existing pixels: cells are placed from the scroll position at painting time, so
// the whole viewport is painted again.
void CBrowseView::scrollContentsBy(int, int)
{
    viewport()->update();
    UpdateFirstVisible();
}

void CBrowseView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_PageUp:
        v->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        v->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Up:
        v->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Left:
        h->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Home:
        h->setValue(h->minimum());
        break;
    case Qt::Key_End:
        h->setValue(h->maximum());
        break;
    case Qt::Key_Delete:
        DeleteSelected(event->modifiers() & Qt::ShiftModifier);
        break;
    case Qt::Key_F2:
        AskRename();
        break;
    default:
        // Keys not used here go to the base class, so that they can still reach the parent
        // widgets.
        QAbstractScrollArea::keyPressEvent(event);
    }
}

// By the hit value, 1 leads to dragging or, with Ctrl, to deselecting the item; -1 selects the
// item and may start a band; 0 starts a band on empty ground. A plain press with hit 1 never sets
// m_tracking, so the release leaves a selection of several items whole, as dragging them needs.
void CBrowseView::mousePressEvent(QMouseEvent* event)
{
    if (!m_host.service || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const QPoint doc = DocumentPoint(event->position().toPoint());
    const BrowseGeometry g = Geometry();
    BrowseList& list = Items();
    int64_t index = -1;
    const int hit = HitTestBrowseItem(list, g, doc.x(), doc.y(), &index);
    // Shift+click takes every item from the anchor to this one (Ctrl+Shift adds them); the
    // anchor stays where it was, so the range can be changed by another Shift+click.
    if (shift && hit != 0) {
        const int64_t anchor = AnchorIndex();
        // With no usable anchor, Shift+click goes on as an ordinary click and sets the anchor for
        // the next one.
        if (anchor >= 0) {
            RepaintItems(SelectBrowseRange(list, anchor, index, ctrl, m_selectionCounter));
            return;
        }
    }
    if (hit != 0)
        m_anchor = list[size_t(index)]->path;
    if (hit == 1) {
        if (ctrl) {
            DeselectBrowseItem(*list[size_t(index)]);
            RepaintItems({index});
        } else {
            StartDrag(event->position().toPoint());
        }
        return;
    }
    if (hit == -1) {
        std::vector<int64_t> changed;
        if (!ctrl)
            changed = DeselectBrowseItemsAwayFrom(list, g, doc.x(), doc.y());
        if (SelectBrowseItem(*list[size_t(index)], m_selectionCounter))
            changed.push_back(index);
        RepaintItems(changed);
    }
    // Both corners start at the press point, so a release without movement gives an empty band.
    // They are kept in document coordinates.
    m_bandAnchor = m_bandPoint = doc;
    m_tracking = true;
}

void CBrowseView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracking || !m_host.service)
        return;
    const QPoint client = event->position().toPoint();
    // Keeps the band inside the viewport when the mouse leaves it. The inner max ensures that the
    // upper limit is not below the lower one in a viewport less than 2 pixels wide, a case in
    // which std::clamp is undefined.
    const QPoint clamped(std::clamp(client.x(), 1, std::max(1, viewport()->width() - 1)),
                         std::clamp(client.y(), 1, std::max(1, viewport()->height() - 1)));
    // The old rectangle has to be taken before m_bandPoint changes, or its line would stay on
    // screen. The extra pixel on each side covers the outline.
    const QRect before = ClientRect(Normalised(m_bandAnchor, m_bandPoint)).adjusted(-1, -1, 1, 1);
    m_bandPoint = DocumentPoint(clamped);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    RepaintItems(ApplyBandSelection(Items(), Geometry(), Normalised(m_bandAnchor, m_bandPoint),
                                    ctrl, m_selectionCounter));
    viewport()->update(before);
    viewport()->update(ClientRect(Normalised(m_bandAnchor, m_bandPoint)).adjusted(-1, -1, 1, 1));
}

void CBrowseView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tracking || !m_host.service || event->button() != Qt::LeftButton)
        return;
    m_tracking = false;
    const QPoint client = event->position().toPoint();
    m_bandPoint = DocumentPoint(client);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const CellRect band = Normalised(m_bandAnchor, m_bandPoint);
    const BrowseGeometry g = Geometry();
    BrowseList& list = Items();
    // A band with any width or height selects by area. Otherwise this was a click: without Ctrl
    // everything is deselected and the item under the press point, if there is one, is selected;
    // with Ctrl the press has already done the work.
    if (band.left < band.right || band.top < band.bottom) {
        RepaintItems(ApplyBandSelection(list, g, band, ctrl, m_selectionCounter));
    } else if (!ctrl) {
        std::vector<int64_t> changed = DeselectAllBrowseItems(list);
        int64_t index = -1;
        if (HitTestBrowseItem(list, g, m_bandAnchor.x(), m_bandAnchor.y(), &index) != 0) {
            m_anchor = list[size_t(index)]->path;
            if (SelectBrowseItem(*list[size_t(index)], m_selectionCounter))
                changed.push_back(index);
        }
        RepaintItems(changed);
    }
    viewport()->update();
}

void CBrowseView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_host.service)
        return;
    // A plain click on empty ground has already cleared the selection in mouseReleaseEvent, so a
    // double click there finds no item and opens nothing.
    if (SelectedBrowseItems(Items()).size() == 1)
        OpenSelected();
}

void CBrowseView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_host.service)
        return;
    const QPoint doc = DocumentPoint(event->pos());
    const BrowseGeometry g = Geometry();
    BrowseList& list = Items();
    int64_t index = -1;
    // A hit of 1 leaves the selection as it is, so the menu acts on all selected items. For any
    // other hit the selection is first brought to the clicked item; index stays -1 when there is
    // none, hence the test before selecting.
    if (HitTestBrowseItem(list, g, doc.x(), doc.y(), &index) != 1) {
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        std::vector<int64_t> changed;
        if (!ctrl)
            changed = DeselectBrowseItemsAwayFrom(list, g, doc.x(), doc.y());
        if (index >= 0 && SelectBrowseItem(*list[size_t(index)], m_selectionCounter))
            changed.push_back(index);
        RepaintItems(changed);
    }
    QMenu menu(this);
    // The states are asked for here, after the selection has been updated. An id for which
    // OnUpdateCommand has no answer is shown enabled, and an entry gets a check mark only if
    // OnCheckCommand knows it.
    auto add = [&](QMenu* to, uint32_t id, const char* text) {
        QAction* action = to->addAction(QString::fromUtf8(text));
        action->setEnabled(OnUpdateCommand(id).value_or(true));
        if (const std::optional<bool> checked = OnCheckCommand(id)) {
            action->setCheckable(true);
            action->setChecked(*checked);
        }
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    };
    add(&menu, BrowseCmd::Open, "&Open");
    add(&menu, BrowseCmd::Cut, "Cu&t");
    add(&menu, BrowseCmd::Copy, "&Copy");
    add(&menu, BrowseCmd::Paste, "&Paste");
    add(&menu, BrowseCmd::PasteShortcut, "Paste &Shortcut");
    add(&menu, BrowseCmd::Delete, "&Delete");
    add(&menu, BrowseCmd::Rename, "Re&name...");
    menu.addSeparator();
    QMenu* sort = menu.addMenu(QStringLiteral("&Sort"));
    // The distance from SortByName is the sort key itself: the Size entry is SortByName + 2 and
    // stores key 2. OnCheckCommand and OnCommand subtract in the same way, so the order of these
    // ids must match the keys.
    add(sort, BrowseCmd::SortByName, "Sort by &Name");
    add(sort, BrowseCmd::SortByName + 1, "Sort by &Type");
    add(sort, BrowseCmd::SortByName + 2, "Sort by &Size");
    add(sort, BrowseCmd::SortByName + 3, "Sort by &Width");
    add(sort, BrowseCmd::SortByHeight, "Sort by &Height");
    sort->addSeparator();
    add(sort, BrowseCmd::Ascending, "&Ascending");
    add(sort, BrowseCmd::Descending, "&Descending");
    QMenu* icons = menu.addMenu(QStringLiteral("&Icons"));
    add(icons, BrowseCmd::LargeIcons, "&Large Icons");
    add(icons, BrowseCmd::SmallIcons, "&Small Icons");
    add(&menu, BrowseCmd::Refresh, "&Refresh");
    menu.addSeparator();
    add(&menu, BrowseCmd::Properties, "&Properties...");
    if (m_host.multiImage) {
        menu.addSeparator();
        add(&menu, BrowseCmd::Stitch, "S&titch...");
        add(&menu, BrowseCmd::Hdr, "&High Dynamic Range (HDR)...");
        add(&menu, BrowseCmd::Composite, "Color &Composite...");
        add(&menu, BrowseCmd::Edf, "ED&F...");
    }
    menu.exec(event->globalPos());
}

// --- commands ---------------------------------------------------------------------------

QStringList CBrowseView::CompositeSources() const
{
    std::vector<const BrowseItem*> items = SelectedBrowseItems(Items());
    std::stable_sort(items.begin(), items.end(), [](const BrowseItem* a, const BrowseItem* b) {
        return a->selectionOrder < b->selectionOrder;
    });
    QStringList sources;
    for (const BrowseItem* item : items)
        sources << Text(item->Source());
    return sources;
}

// With sources set it returns what Source() gives, which is used for opening; otherwise the item's
// own path, which is used for file operations. Empty paths are dropped, so the result may be
// shorter than the selection.
QStringList CBrowseView::SelectedPaths(bool sources) const
{
    QStringList paths;
    for (const BrowseItem* item : SelectedBrowseItems(Items())) {
        const std::u16string& p = sources ? item->Source() : item->path;
        if (!p.empty())
            paths << Text(p);
    }
    return paths;
}

// One selected item counts like none: the whole folder is taken. OnUpdateCommand and EdfEnabled
// use the same limit of two, and the three must agree, or a command would be enabled for other
// files than it gets.
QStringList CBrowseView::MultiImageSources() const
{
    const auto selected = SelectedBrowseItems(Items());
    QStringList paths;
    if (selected.size() >= 2) {
        for (const BrowseItem* item : selected)
            paths << Text(item->Source());
    } else {
        for (const auto& item : Items())
            paths << Text(item->Source());
    }
    return paths;
}

// Each item the job would take must be done and have 24 bits. A single item that is not yet loaded
// keeps the command disabled.
bool CBrowseView::EdfEnabled() const
{
    const auto selected = SelectedBrowseItems(Items());
    auto all24 = [](auto begin, auto end) {
        return std::all_of(begin, end, [](const auto& item) {
            return item->IsDone() && item->imageBitCount == 24;
        });
    };
    // With fewer than two selected, the job takes every item of the folder.
    if (selected.size() >= 2)
        return all24(selected.begin(), selected.end());
    return Items().size() >= 2 && all24(Items().begin(), Items().end());
}

// All selected items must be done and have the size of the first one. Depths up to 8 bits pass
// only with the grey flag, and of the greater depths just those listed pass, so an item of 32 bits
// disables the command.
bool CBrowseView::CompositeEnabled() const
{
    const auto selected = SelectedBrowseItems(Items());
    if (selected.empty())
        return false;
    const BrowseItem* first = selected.front();
    for (const BrowseItem* item : selected) {
        if (!item->IsDone() || item->imageWidth != first->imageWidth ||
            item->imageHeight != first->imageHeight)
            return false;
        const uint32_t bits = item->imageBitCount;
        const bool grey = bits <= 8 && (item->imageFlags & ThumbnailFlagGrey);
        const bool colour = bits == 24 || bits == 30 || bits == 36 || bits == 42 || bits == 48;
        if (!grey && !colour)
            return false;
    }
    return true;
}

// No value means that the id is not handled here or that there is no service, which differs from
// false, a known command that is disabled now.
std::optional<bool> CBrowseView::OnUpdateCommand(uint32_t id) const
{
    if (!m_host.service)
        return std::nullopt;
    const size_t selected = SelectedBrowseItems(Items()).size();
    const bool folderSet = !BrowseFolder().isEmpty();
    switch (id) {
    case BrowseCmd::LargeIcons:
    case BrowseCmd::SmallIcons:
    case BrowseCmd::Refresh:
    case BrowseCmd::SelectAll:
    case BrowseCmd::ClearCache:
        return true;
    case BrowseCmd::SelectNone:
    case BrowseCmd::Open:
    case BrowseCmd::Delete:
    case BrowseCmd::Copy:
    case BrowseCmd::Cut:
        return selected > 0;
    case BrowseCmd::Paste:
        return folderSet && HasBrowseFiles(QGuiApplication::clipboard()->mimeData());
    case BrowseCmd::PasteShortcut: {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const std::optional<uint32_t> effect = PreferredDropEffect(data);
        return folderSet && HasBrowseFiles(data) && effect && (*effect & BrowseEffectLink);
    }
    case BrowseCmd::Properties:
    case BrowseCmd::Rename:
        return selected == 1;
    case BrowseCmd::Stitch:
    case BrowseCmd::Hdr:
        // Fewer than two selected: the job takes every item of the folder.
        return bool(m_host.multiImage) && (selected >= 2 || Items().size() >= 2);
    case BrowseCmd::Edf:
        return bool(m_host.multiImage) && EdfEnabled();
    case BrowseCmd::Composite:
        return bool(m_host.multiImage) && CompositeEnabled();
    default:
        // Covers the sort keys and both directions in one range, so these ids must stay
        // consecutive. SortCommand and OrderCommand refuse as well while a pass is running.
        if (id >= BrowseCmd::SortByName && id <= BrowseCmd::Descending)
            return PassComplete();
        return std::nullopt;
    }
}

std::optional<bool> CBrowseView::OnCheckCommand(uint32_t id) const
{
    if (!m_host.service)
        return std::nullopt;
    const BrowseSettings& s = m_host.service->Settings();
    if (id == BrowseCmd::LargeIcons)
        return s.largeIcons != 0;
    if (id == BrowseCmd::SmallIcons)
        return s.largeIcons == 0;
    if (id >= BrowseCmd::SortByName && id <= BrowseCmd::SortByHeight)
        return s.sortKey == int32_t(id - BrowseCmd::SortByName);
    if (id == BrowseCmd::Ascending)
        return s.sortOrder == 0;
    if (id == BrowseCmd::Descending)
        return s.sortOrder == 1;
    return std::nullopt;
}

// Returns true for ids that belong to the view, even if there was nothing to do, and false for an
// unknown id or without a service. It does not report whether the operation succeeded.
bool CBrowseView::OnCommand(uint32_t id)
{
    if (!m_host.service)
        return false;
    switch (id) {
    case BrowseCmd::LargeIcons:
        SetLargeIcons(true);
        return true;
    case BrowseCmd::SmallIcons:
        SetLargeIcons(false);
        return true;
    case BrowseCmd::Ascending:
        OrderCommand(0);
        return true;
    case BrowseCmd::Descending:
        OrderCommand(1);
        return true;
    case BrowseCmd::Refresh:
        m_host.service->LoadBrowseFolder();
        return true;
    case BrowseCmd::SelectAll:
        RepaintItems(SelectAllBrowseItems(Items(), m_selectionCounter));
        return true;
    case BrowseCmd::SelectNone:
        RepaintItems(DeselectAllBrowseItems(Items()));
        return true;
    case BrowseCmd::ClearCache:
        ClearThumbnailCache(m_host.service->CacheFolder());
        return true;
    case BrowseCmd::Open:
        OpenSelected();
        return true;
    case BrowseCmd::Delete:
        DeleteSelected(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
        return true;
    case BrowseCmd::Copy:
        // Copied files are offered for copying and for linking. Cut offers the move alone and
        // leaves the files where they are until they are pasted.
        CopyToClipboard(BrowseEffectCopy | BrowseEffectLink);
        return true;
    case BrowseCmd::Cut:
        CopyToClipboard(BrowseEffectMove);
        return true;
    case BrowseCmd::Paste: {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const std::optional<uint32_t> preferred = PreferredDropEffect(data);
        // Anything but a preferred move is pasted as a copy, also when the clipboard names no
        // effect. After a pasted move the clipboard is cleared, so the same files are not moved a
        // second time from paths they have left.
        const uint32_t effect =
            preferred && (*preferred & BrowseEffectMove) ? BrowseEffectMove : BrowseEffectCopy;
        if (PasteFiles(data, effect) && effect == BrowseEffectMove)
            QGuiApplication::clipboard()->clear();
        return true;
    }
    case BrowseCmd::PasteShortcut: {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        const std::optional<uint32_t> preferred = PreferredDropEffect(data);
        if (preferred && (*preferred & BrowseEffectCopy))
            PasteFiles(data, BrowseEffectLink);
        return true;
    }
    case BrowseCmd::Properties:
        if (const QStringList paths = SelectedPaths(false); paths.size() == 1)
            ShowFileProperties(paths.front());
        return true;
    case BrowseCmd::Rename:
        AskRename();
        return true;
    case BrowseCmd::Stitch:
    case BrowseCmd::Hdr:
    case BrowseCmd::Edf:
    case BrowseCmd::Composite:
        // Asked again at this point, because the command can also arrive from outside the context
        // menu. Here a missing answer counts as disabled, unlike in the menu.
        if (m_host.multiImage && OnUpdateCommand(id).value_or(false)) {
            const QStringList sources =
                id == BrowseCmd::Composite ? CompositeSources() : MultiImageSources();
            m_host.multiImage(id, sources);
        }
        return true;
    default:
        if (id >= BrowseCmd::SortByName && id <= BrowseCmd::SortByHeight) {
            SortCommand(int32_t(id - BrowseCmd::SortByName));
            return true;
        }
        return false;
    }
}

// Needs a service; OnCommand checks this before calling. The setting is stored before
// RecalcLayout, because Geometry reads it from there.
void CBrowseView::SetLargeIcons(bool large)
{
    BrowseSettings& s = m_host.service->Settings();
    if ((s.largeIcons != 0) == large)
        return;
    s.largeIcons = large ? 1 : 0;
    RecalcLayout();
}

void CBrowseView::SortCommand(int32_t key)
{
    if (!PassComplete())
        return;
    BrowseSettings& s = m_host.service->Settings();
    // Choosing the current key again sorts nothing unless m_needsSort is set.
    if (key != s.sortKey || m_needsSort) {
        s.sortKey = key;
        {
            std::lock_guard<std::recursive_mutex> guard(m_host.service->BrowseLock());
            SortBrowseItems(Items(), s.sortKey, s.sortOrder);
        }
        RecalcLayout();
    }
    m_needsSort = false;
}

// Needs a service, since the settings are read before the pass is tested. The layout is renewed
// only if the sort reports a change: unmoved items keep valid cells.
void CBrowseView::OrderCommand(int32_t order)
{
    BrowseSettings& s = m_host.service->Settings();
    if (!PassComplete() || order == s.sortOrder)
        return;
    s.sortOrder = order;
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_host.service->BrowseLock());
        changed = SortBrowseItems(Items(), s.sortKey, s.sortOrder);
    }
    if (changed)
        RecalcLayout();
}

void CBrowseView::OpenSelected()
{
    if (!m_host.openPath)
        return;
    // The paths are collected before the first is opened, so the host may change the list or the
    // selection while handling them.
    for (const QString& path : SelectedPaths(true))
        m_host.openPath(path);
}

// Asks first, then deletes, and returns true if at least one file is gone. If one of three files
// fails, the message speaks of 1 of 3, the other two leave the list, and the result is still true.
bool CBrowseView::DeleteSelected(bool permanent)
{
    const QStringList paths = SelectedPaths(false);
    if (paths.isEmpty())
        return false;
    const QString question =
        permanent
            ? (paths.size() == 1
                   ? QStringLiteral("Permanently delete \"%1\"?")
                         .arg(ShownName(paths[0]))
                   : QStringLiteral("Permanently delete these %1 items?").arg(paths.size()))
            : (paths.size() == 1
                   ? QStringLiteral("Move \"%1\" to the trash?").arg(ShownName(paths[0]))
                   : QStringLiteral("Move these %1 items to the trash?").arg(paths.size()));
    // confirmDelete, when set, takes the place of the message box and gets the same question; a
    // false answer stops before any file is touched.
    if (!confirmDelete) {
        if (!AskBeforeLosingData(this, question))
            return false;
    } else if (!confirmDelete(question)) {
        return false;
    }
    const BrowseFileOpResult result = DeleteBrowseFiles(BrowseFolder(), paths, permanent);
    if (!result.failed.isEmpty()) {
        qCWarning(lcBrowser) << "not deleted:" << result.failed;
        ShowTitledMessage(this, MsgIcon::Exclamation, i18n_string(QStringLiteral("ids_browse")),
                          DeleteFailureText(result));
    }
    if (result.done.isEmpty())
        return false;
    m_host.service->RemoveDeletedBrowseItems();
    if (m_host.selectionChanged)
        m_host.selectionChanged();
    return true;
}

void CBrowseView::CopyToClipboard(uint32_t effect)
{
    const QStringList paths = SelectedPaths(false);
    if (paths.isEmpty())
        return;
    // The clipboard becomes the owner of the data, so the smart pointer has to give it up.
    QGuiApplication::clipboard()->setMimeData(MakeBrowseFileData(paths, effect).release());
}

// False means that there is no folder or that the data holds no files. True tells that the
// operation was started, not that every file went through.
bool CBrowseView::PasteFiles(const QMimeData* data, uint32_t effect)
{
    const QString folder = BrowseFolder();
    const QStringList files = BrowseFilesOf(data);
    if (folder.isEmpty() || files.isEmpty())
        return false;
    DropFiles(files, effect);
    return true;
}

// The effect must be exactly one of copy, move or link: a combination such as copy with link
// matches no branch and does nothing.
void CBrowseView::DropFiles(const QStringList& files, uint32_t effect)
{
    const QString folder = BrowseFolder();
    const BrowseClashQuestion ask = [this](const QString& existing) {
        const QString name = ShownName(existing);
        // clashQuestion, when set, answers instead of the message box: 0 cancels, a positive
        // number replaces and a negative one skips the file.
        if (clashQuestion) {
            const int answer = clashQuestion(existing);
            return answer == 0 ? BrowseClash::Cancel
                               : (answer > 0 ? BrowseClash::Replace : BrowseClash::Skip);
        }
        // Replacing overwrites the file there: Return skips it instead.
        const int answer = RunFlaggedMessageBox(
            this,
            i18n_string(QStringLiteral("ids_browseshutcut")).replace(QStringLiteral("%s"), name),
            MsgBox::YesNoCancel | MsgBox::IconQuestion | MsgBox::DefButton2);
        return answer == MsgBox::IdYes  ? BrowseClash::Replace
               : answer == MsgBox::IdNo ? BrowseClash::Skip
                                        : BrowseClash::Cancel;
    };
    if (effect == BrowseEffectCopy || effect == BrowseEffectMove) {
        const BrowseFileOpResult result =
            TransferBrowseFiles(files, folder, effect == BrowseEffectMove, ask);
        if (!result.failed.isEmpty())
            ShowTitledMessage(this, MsgIcon::Exclamation, i18n_string(QStringLiteral("ids_browse")),
                              QStringLiteral("These files could not be %1:\n%2")
                                     .arg(effect == BrowseEffectMove ? QStringLiteral("moved")
                                                                     : QStringLiteral("copied"),
                                          result.reasons.join(u'\n')));
    } else if (effect == BrowseEffectLink) {
        for (const QString& file : files)
            if (CreateBrowseShortcut(folder, file, ask) == 0)
                break;
    }
}

// Works for exactly one selected path. An empty text from RenameBrowseFile means success; the
// folder is then loaded again, so the list takes up the new name.
bool CBrowseView::RenameSelected(const QString& newName)
{
    const QStringList paths = SelectedPaths(false);
    if (paths.size() != 1)
        return false;
    const QString error = RenameBrowseFile(BrowseFolder(), paths.front(), newName);
    if (!error.isEmpty()) {
        ShowTitledMessage(this, MsgIcon::Exclamation, i18n_string(QStringLiteral("ids_browse")),
                          error);
        return false;
    }
    m_host.service->LoadBrowseFolder();
    return true;
}

void CBrowseView::AskRename()
{
    const QStringList paths = SelectedPaths(false);
    if (paths.size() != 1)
        return;
    bool ok = false;
    // Everything after the last slash: /a/b.tif gives b.tif. The real name is kept beside the
    // shown one, because EditedFileName needs both to rebuild the bytes.
    const QString original = paths.front().section(u'/', -1);
    const QString shown = ShownFileName(original);
    const QString name = QInputDialog::getText(
        this,
        StripMnemonic(i18n_string(QStringLiteral("ids_menu_rename"))).remove(QStringLiteral("...")),
        QString(), QLineEdit::Normal, shown, &ok);
    // The name offered shows odd bytes as U+FFFD: taken unchanged it is no new name, and the
    // part the user left alone keeps its real bytes.
    if (ok && !name.isEmpty() && name != shown)
        RenameSelected(EditedFileName(original, name));
}

// Begins a drag only if the point lies in the inner cell of a selected item; elsewhere the press
// has no effect. The drag carries the whole selection, not just the item under the mouse.
void CBrowseView::StartDrag(const QPoint& client)
{
    const QPoint doc = DocumentPoint(client);
    const BrowseGeometry g = Geometry();
    bool onSelected = false;
    for (const auto& item : Items())
        if (IsSelected(*item) && CellContains(InnerBrowseCell(*item, g), doc.x(), doc.y())) {
            onSelected = true;
            break;
        }
    if (!onSelected)
        return;
    const QStringList paths = SelectedPaths(false);
    if (paths.isEmpty())
        return;
    // Not deleted here: Qt disposes of a QDrag itself once the drag is over.
    auto* drag = new QDrag(this);
    drag->setMimeData(MakeBrowseFileData(paths, BrowseEffectCopy | BrowseEffectLink).release());
    // exec returns when the drag has ended, and the drag events of this view arrive during the
    // call. The flag tells them that the files come from this view itself, which BrowseDragEffect
    // takes into account.
    m_dragging = true;
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
    m_dragging = false;
}

namespace {

// Takes a single effect; none or a combination gives IgnoreAction, which makes dragMoveEvent
// refuse the drag.
Qt::DropAction ToDropAction(uint32_t effect)
{
    switch (effect) {
    case BrowseEffectCopy:
        return Qt::CopyAction;
    case BrowseEffectMove:
        return Qt::MoveAction;
    case BrowseEffectLink:
        return Qt::LinkAction;
    default:
        return Qt::IgnoreAction;
    }
}

} // namespace

// Uses the same test as a move, so entering and moving cannot give different answers for the same
// keys and data.
void CBrowseView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void CBrowseView::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const uint32_t effect = BrowseDragEffect(
        !BrowseFolder().isEmpty(), HasBrowseFiles(event->mimeData()), m_dragging,
        mods & Qt::ControlModifier, mods & Qt::ShiftModifier, mods & Qt::AltModifier);
    const Qt::DropAction action = ToDropAction(effect);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void CBrowseView::dropEvent(QDropEvent* event)
{
    // The effect is worked out again from the keys held at the drop, as they may have changed
    // since the last move event.
    const Qt::KeyboardModifiers mods = event->modifiers();
    const uint32_t effect = BrowseDragEffect(
        !BrowseFolder().isEmpty(), HasBrowseFiles(event->mimeData()), m_dragging,
        mods & Qt::ControlModifier, mods & Qt::ShiftModifier, mods & Qt::AltModifier);
    if (effect == BrowseEffectNone) {
        event->ignore();
        return;
    }
    event->setDropAction(ToDropAction(effect));
    event->accept();
    // The file operation and its questions run after the drag loop has ended.
    const QStringList files = BrowseFilesOf(event->mimeData());
    QMetaObject::invokeMethod(
        this, [this, files, effect] { DropFiles(files, effect); }, Qt::QueuedConnection);
}

// Like the two methods below it gives an empty text without a service, so the host can show the
// result without testing.
QString CBrowseView::SelectionCountText() const
{
    return m_host.service ? Text(FormatBrowseSelectionCount(Items())) : QString();
}

QString CBrowseView::SelectedPathText() const
{
    return m_host.service ? Shown(GetSingleSelectedBrowsePath(Items())) : QString();
}

QString CBrowseView::SelectionSizeText() const
{
    return m_host.service ? Text(FormatBrowseSelectionSize(
                                Items(), i18n_string(QStringLiteral("ids_mul")).toStdU16String()))
                          : QString();
}
