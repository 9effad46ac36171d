/*
 * Draws two or more image views next to each other under one shared zoom and one shared scroll
 * position, so that the same part of each picture is in sight. SetPanes stores guarded pointers to
 * the views and takes the compared size from the first one; paintEvent then reads the current
 * image or video frame from the views, and a pane of another size stays blank. Keys, the wheel and
 * commands end in SetZoom, ZoomToFit or the scroll bars, which hold the scroll offset in zoomed
 * pixels. Zoom, image size or viewport changes have to go through UpdateScrollBars, since the bar
 * ranges depend on all three.
 */
#include "browser/wnd/CompareView.h"

#include "image/DibQImage.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ColorRef.h"
#include "ui/ThemeColors.h"
#include "platform/tesvik/TesvikFrame.h"
#include "video/LiveVideoGeometry.h"
#include "view/wnd/ScopeView.h"

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

QColor WorkspaceColour(const QWidget* w)
{
    return w->palette().color(QPalette::Dark);
}

// The view must not be null; callers test that first. Playback counts as live because it too is
// drawn from liveFrame() and not from image().
bool IsLiveKind(const CScopeView* view)
{
    return view->kind() == ViewLive || view->kind() == ViewPlayback;
}

// Returns a reference so that callers can set or clear the slot. Being a QPointer, it turns null
// by itself when the window is destroyed.
QPointer<CCompareView>& LiveCompareSlot()
{
    static QPointer<CCompareView> window;
    return window;
}

} // namespace

CCompareView* LiveCompareWindow()
{
    return LiveCompareSlot().data();
}

// Yields an invalid QSize of -1 by -1 when there is no view, frame or image; SetPanes turns that
// into 0 by 0.
QSize ComparePaneImageSize(const CScopeView* view)
{
    if (!view)
        return {};
    if (IsLiveKind(view)) {
        // The size reported by the live geometry goes first and the frame's own size is the
        // fallback, so a frame slightly larger than the live image does not change the compared
        // size.
        const LiveVideoGeometry& g = TheLiveGeometry();
        const int32_t w = GetLiveImageWidth(g), h = GetLiveImageHeight(g);
        if (w > 0 && h > 0)
            return {w, h};
        // Before the library told the size the frames do.
        if (const TesvikFramePtr& f = view->liveFrame())
            return {f->width, f->height};
        return {};
    }
    // A DIB stores its rows top-down when biHeight is negative, so the sign is dropped: a height
    // of -480 means 480 rows.
    if (const PackedDib* dib = view->image())
        return {dib->header.biWidth, std::abs(dib->header.biHeight)};
    return {};
}

CCompareView::CCompareView(CompareHost host, QWidget* parent)
    : QAbstractScrollArea(parent), m_host(std::move(host))
{
    setObjectName(QStringLiteral("CompareView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background with this attribute, so paintEvent has to cover each
    // place itself; an area it leaves out keeps its old pixels.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_gap = std::max(2, style()->pixelMetric(QStyle::PM_SplitterWidth));
    setWindowTitle(i18n_string(QStringLiteral("ids_compare")));
}

CCompareView::~CCompareView()
{
    // Another compare window may have taken the slot since, and its entry must survive the end of
    // this one.
    if (LiveCompareSlot() == this)
        LiveCompareSlot().clear();
}

// Asks the window again instead of relying on the slot alone: the slot stays set after the live
// view in it has been destroyed.
bool CompareHasLivePane()
{
    const CCompareView* window = LiveCompareWindow();
    return window && window->hasLivePane();
}

// A null entry in views keeps its place as an empty pane, so the pane positions follow the order
// of the vector.
void CCompareView::SetPanes(const std::vector<CScopeView*>& views)
{
    m_panes.clear();
    for (CScopeView* view : views) {
        Pane pane;
        pane.view = view;
        m_panes.push_back(pane);
        // The destroyed signal comes from inside the view's destructor, so the reaction is queued:
        // ViewClosed may close this window and should run from the event loop. With this as the
        // context object, the call is dropped if the window itself goes first.
        if (view)
            connect(view, &QObject::destroyed, this, [this] {
                QMetaObject::invokeMethod(
                    this, [this] { ViewClosed(); }, Qt::QueuedConnection);
            });
    }
    // Only the first view decides the size. With no views, or a null first one, both dimensions
    // become 0.
    const QSize size = views.empty() ? QSize() : ComparePaneImageSize(views.front());
    m_imageWidth = size.width() > 0 ? size.width() : 0;
    m_imageHeight = size.height() > 0 ? size.height() : 0;
    // The slot holds one window, so the latest one given a live pane replaces the one before. It
    // has to be set after m_panes is filled, because hasLivePane reads that list.
    if (hasLivePane())
        LiveCompareSlot() = this;
    ZoomToFit(-4);
    viewport()->update();
}

// Live here means not yet destroyed and has nothing to do with video: the QPointer of a closed
// view is null and is not counted.
int CCompareView::liveViewCount() const
{
    return int(std::count_if(m_panes.begin(), m_panes.end(),
                             [](const Pane& p) { return !p.view.isNull(); }));
}

bool CCompareView::hasLivePane() const
{
    return std::any_of(m_panes.begin(), m_panes.end(),
                       [](const Pane& p) { return p.view && IsLiveKind(p.view); });
}

void CCompareView::OnLiveFrame(const CScopeView* liveView)
{
    // Only the current tab of its group draws; the others catch up when shown.
    if (!isVisible())
        return;
    // Only marks the matching panes for repainting; paintEvent fetches the frame from the view
    // later, so several frames arriving before one paint cost a single drawing. The loop goes on
    // after a match since the same view may fill more than one pane.
    for (int k = 0; k < paneCount(); ++k)
        if (m_panes[size_t(k)].view == liveView) {
            const PaneRect pr = paneRect(k);
            viewport()->update(QRect(pr.left, pr.top, pr.width(), pr.height()));
        }
}

// Expects the caller to have clipped the painter to imageQ and filled the border around it. A
// missing frame, or one that is not 24-bit, draws nothing. QRect::right() is the last column
// inside, while PaneRect ends one past it, hence the + 1: left 10 and width 100 give right() 109
// and a PaneRect right of 110.
void CCompareView::DrawLivePane(QPainter& painter, const CScopeView* view, const QRect& imageQ)
{
    const TesvikFramePtr& frame = view->liveFrame();
    if (!frame || frame->bitCount != 24 || frame->width <= 0 || frame->height <= 0)
        return;
    const TesvikFrame& f = *frame;
    // The live picture may be a little larger than the live image size (odd sizes are
    // trimmed): the compared part is its top-left corner of the image size.
    const PaneRect ir{imageQ.left(), imageQ.top(), imageQ.right() + 1, imageQ.bottom() + 1};
    // Maps the image's rectangle on screen back to image pixels, using the scroll offset and the
    // zoom.
    const PaneRect sr = CompareSourceRect(ir, scrollX(), scrollY(), {m_zoomNum, m_zoomDen},
                                          m_imageWidth, m_imageHeight);
    // A view over the frame's rows: the shared frame stays alive while the painter reads it.
    QImage picture(f.pixels.data(), f.width, f.height, qsizetype(f.stride), QImage::Format_BGR888);
    // Bottom-up rows are flipped so that row 0 is the top one, which the source rectangle assumes.
    // The flipped picture is a copy with its own pixels.
    if (!f.topDown)
        picture = picture.mirrored(false, true);
    // The target follows the size of the source part, so a part that ends early is not stretched
    // over the whole rectangle: 30 source pixels at 200/100 fill 60 screen pixels even if imageQ
    // is 80 wide.
    const QRectF target(
        imageQ.left(), imageQ.top(),
        std::min<double>(imageQ.width(), double(sr.width()) * m_zoomNum / m_zoomDen),
        std::min<double>(imageQ.height(), double(sr.height()) * m_zoomNum / m_zoomDen));
    // Smoothing is used only when shrinking; at 100 percent and above the single pixels keep hard
    // edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_zoomNum < m_zoomDen);
    painter.drawImage(target, picture, QRectF(sr.left, sr.top, sr.width(), sr.height()));
}

// Runs from the event loop after a view was destroyed, when its QPointer is already null and its
// place is painted blank.
void CCompareView::ViewClosed()
{
    // The sub-window may be the grandparent, with a container in between, or the direct parent, so
    // both are tried. If neither is one, nothing is closed.
    if (liveViewCount() < 2) {
        // Nothing left to compare: the window goes.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(
                parentWidget() ? parentWidget()->parentWidget() : nullptr))
            frame->close();
        else if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        return;
    }
    viewport()->update();
}

// The result is 64-bit because a large image at a high zoom can exceed the 32-bit range. A width
// of 4000 at 50/100 gives 2000.
int64_t CCompareView::zoomedWidth() const
{
    return ScaleByRatio(m_imageWidth, m_zoomNum, m_zoomDen);
}

int64_t CCompareView::zoomedHeight() const
{
    return ScaleByRatio(m_imageHeight, m_zoomNum, m_zoomDen);
}

// The offset counts zoomed pixels, not image pixels: 200 at a zoom of 200/100 is image column 100.
int32_t CCompareView::scrollX() const
{
    return horizontalScrollBar()->value();
}

int32_t CCompareView::scrollY() const
{
    return verticalScrollBar()->value();
}

// Computed from the viewport's present size on each call, so a rectangle kept across a scroll bar
// showing or hiding can be out of date.
PaneRect CCompareView::paneRect(int index) const
{
    return ComparePaneRect(index, paneCount(), viewport()->width(), viewport()->height(), m_gap);
}

// The mode is passed on to CompareFitPercent; the commands use -1 for width, -2 for height and -3
// for the whole window.
void CCompareView::ZoomToFit(int mode)
{
    int32_t percent = 100;
    // The panes' size with the scroll bars gone: a fit needs none.
    const int32_t w =
        viewport()->width() + (verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0);
    const int32_t h = viewport()->height() +
                      (horizontalScrollBar()->isVisible() ? horizontalScrollBar()->height() : 0);
    // Without a fitting percentage the zoom stays as it is, but the scroll ranges are still
    // renewed because SetPanes may just have changed the image size.
    if (!CompareFitPercent(mode, paneCount(), w, h, m_gap, m_imageWidth, m_imageHeight, percent)) {
        UpdateScrollBars();
        if (m_host.showZoomPercent)
            m_host.showZoomPercent(m_zoomNum, m_zoomDen);
        return;
    }
    SetZoom(percent, 100);
}

// Changes the zoom while keeping the image point at the middle of the first pane in place.
// Example: a 1000 pixel wide image in a 400 pixel pane at 100/100, scrolled to 200, has its middle
// at (200 + 200) = 400. At 200/100 the new offset is 400 * 2 - 200 = 600, and 600 + 200 is again
// image column 400.
void CCompareView::SetZoom(int32_t num, int32_t den)
{
    // Both parts of the ratio are used as divisors, so zero must never reach the members.
    if (num <= 0 || den <= 0)
        return;
    // Cross-multiplying compares the ratios exactly, so 50/100 equals 1/2, and the 64-bit product
    // cannot overflow. The ranges are renewed even for an equal zoom, as the image size may be
    // new.
    if (int64_t(num) * m_zoomDen == int64_t(den) * m_zoomNum) {
        UpdateScrollBars();
        return;
    }
    const PaneRect first = paneRect(0);
    const int64_t visW = std::min<int64_t>(zoomedWidth(), first.width());
    const int64_t visH = std::min<int64_t>(zoomedHeight(), first.height());
    // The centre in image pixels must be taken before the members change, because it depends on
    // the old zoom.
    const double cx = double(visW / 2 + scrollX()) * m_zoomDen / m_zoomNum;
    const double cy = double(visH / 2 + scrollY()) * m_zoomDen / m_zoomNum;
    m_zoomNum = num;
    m_zoomDen = den;
    // The new ranges have to be set before the new offsets, since a scroll bar cuts a value to its
    // current range. Bars may also appear or vanish here and resize the viewport, so the pane is
    // measured again afterwards.
    UpdateScrollBars();
    const PaneRect after = paneRect(0);
    const int64_t newVisW = std::min<int64_t>(zoomedWidth(), after.width());
    const int64_t newVisH = std::min<int64_t>(zoomedHeight(), after.height());
    horizontalScrollBar()->setValue(
        int(std::max<int64_t>(0, int64_t(cx * num / den) - newVisW / 2)));
    verticalScrollBar()->setValue(int(std::max<int64_t>(0, int64_t(cy * num / den) - newVisH / 2)));
    if (m_host.showZoomPercent)
        m_host.showZoomPercent(m_zoomNum, m_zoomDen);
    UpdateCursor();
    viewport()->update();
}

// The first pane stands for all of them. With a zoomed width of 2000 and a pane of 400 the range
// is 0 to 1600, the page step 400 and the single step 20.
void CCompareView::UpdateScrollBars()
{
    const int64_t zw = zoomedWidth();
    const int64_t zh = zoomedHeight();
    const PaneRect first = paneRect(0);
    // An image smaller than the pane gives a negative difference, which becomes 0 and leaves
    // nothing to scroll; the upper limit keeps the 64-bit value within an int.
    const auto clampInt = [](int64_t v) { return int(std::clamp<int64_t>(v, 0, INT32_MAX)); };
    horizontalScrollBar()->setRange(0, clampInt(zw - first.width()));
    horizontalScrollBar()->setPageStep(std::max(1, first.width()));
    horizontalScrollBar()->setSingleStep(std::max(1, first.width() / 20));
    verticalScrollBar()->setRange(0, clampInt(zh - first.height()));
    verticalScrollBar()->setPageStep(std::max(1, first.height()));
    verticalScrollBar()->setSingleStep(std::max(1, first.height() / 20));
}

// True when the panes show their images whole, which decides between the arrow and the hand and
// whether a drag can start. Two columns are counted in either layout, two rows only in the grid:
// with a gap of 4 and a zoomed width of 300 the viewport needs 604 pixels.
bool CCompareView::ImagesFit() const
{
    const int64_t zw = zoomedWidth(), zh = zoomedHeight();
    return viewport()->width() >= m_gap + 2 * zw &&
           viewport()->height() >= (CompareUsesGrid(paneCount()) ? m_gap + 2 * zh : zh);
}

void CCompareView::UpdateCursor()
{
    viewport()->setCursor(ImagesFit() ? Qt::ArrowCursor : Qt::OpenHandCursor);
}

// Takes the movement of the pointer, so the offset changes the opposite way and the picture
// follows the hand: at offset 100, a drag of 30 to the right gives 70. The upper end is limited by
// the scroll bars.
void CCompareView::ScrollBy(int32_t dx, int32_t dy)
{
    const int x = std::max(0, scrollX() - dx);
    const int y = std::max(0, scrollY() - dy);
    if (x == scrollX() && y == scrollY())
        return;
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
    viewport()->update();
}

// The whole viewport is redrawn instead of shifting its pixels, because the panes and dividers
// stay put while the pictures move inside them.
void CCompareView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void CCompareView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A resize keeps the zoom; only the ranges and the cursor follow the new size.
    UpdateScrollBars();
    UpdateCursor();
}

void CCompareView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Gives the host this window's zoom again on focus, as the display may have been showing
    // another one.
    if (m_host.showZoomPercent)
        m_host.showZoomPercent(m_zoomNum, m_zoomDen);
}

void CCompareView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QColor workspace = WorkspaceColour(this);
    const int w = viewport()->width(), h = viewport()->height();
    if (m_panes.empty() || (w <= m_gap && h <= m_gap)) {
        painter.fillRect(event->rect(), workspace);
        return;
    }
    // Dividers.
    const QColor face = palette().color(QPalette::Button);
    painter.fillRect(QRect((w - m_gap) / 2, 0, m_gap, h), face);
    if (CompareUsesGrid(paneCount()))
        painter.fillRect(QRect(0, (h - m_gap) / 2, w, m_gap), face);
    const int64_t zw = zoomedWidth(), zh = zoomedHeight();
    // The grid has four places even when fewer panes were given; a place without a pane is filled
    // with the workspace colour.
    const int places = CompareUsesGrid(paneCount()) ? 4 : 2;
    for (int k = 0; k < places; ++k) {
        const PaneRect pr = paneRect(k);
        const QRect paneQ(pr.left, pr.top, pr.width(), pr.height());
        Pane* pane = k < paneCount() ? &m_panes[size_t(k)] : nullptr;
        if (pane && pane->view && IsLiveKind(pane->view)) {
            // A live pane shows the running video while its size is the compared one.
            const QSize live = ComparePaneImageSize(pane->view);
            const PaneRect ir = CompareImageRect(pr, zw, zh);
            const QRect imageQ(ir.left, ir.top, ir.width(), ir.height());
            painter.save();
            // When the video size no longer matches the compared size, or no frame has come yet,
            // the pane is blank instead of showing parts that do not correspond.
            if (live != QSize(m_imageWidth, m_imageHeight) || !pane->view->liveFrame()) {
                painter.fillRect(paneQ, workspace);
            } else {
                // The border is filled with the image area cut out of the clip, so the video is
                // not overpainted first, which would cost time and could flicker. The inner
                // restore drops that clip; the outer one undoes the image clip and the smoothing
                // hint before the next pane.
                painter.save();
                painter.setClipRegion(QRegion(paneQ).subtracted(QRegion(imageQ)));
                painter.fillRect(paneQ, workspace);
                painter.restore();
                painter.setClipRect(imageQ);
                DrawLivePane(painter, pane->view, imageQ);
            }
            painter.restore();
            continue;
        }
        const PackedDib* dib = pane && pane->view ? pane->view->image() : nullptr;
        if (!dib || dib->header.biWidth != m_imageWidth ||
            std::abs(dib->header.biHeight) != m_imageHeight) {
            painter.fillRect(paneQ, workspace);
            continue;
        }
        // The converted picture is kept per pane and reused while scrolling and zooming. The
        // address of the DIB is the key, so the conversion runs again when the view hands out a
        // different one.
        if (pane->cachedFrom != dib || pane->cache.isNull()) {
            pane->cache = DibToQImage(dib);
            pane->cachedFrom = dib;
        }
        const PaneRect ir = CompareImageRect(pr, zw, zh);
        const QRect imageQ(ir.left, ir.top, ir.width(), ir.height());
        // The border strips around the image.
        painter.save();
        painter.setClipRegion(QRegion(paneQ).subtracted(QRegion(imageQ)));
        painter.fillRect(paneQ, workspace);
        painter.restore();
        if (pane->cache.isNull())
            continue;
        const PaneRect sr = CompareSourceRect(ir, scrollX(), scrollY(), {m_zoomNum, m_zoomDen},
                                              m_imageWidth, m_imageHeight);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_zoomNum < m_zoomDen);
        // The source may end inside the image rectangle at the far edge: draw what exists.
        const QRectF target(
            imageQ.left(), imageQ.top(),
            std::min<double>(imageQ.width(), double(sr.width()) * m_zoomNum / m_zoomDen),
            std::min<double>(imageQ.height(), double(sr.height()) * m_zoomNum / m_zoomDen));
        painter.drawImage(target, pane->cache, QRectF(sr.left, sr.top, sr.width(), sr.height()));
    }
}

// Combinations with Ctrl or Alt are left to the base class. The page keys move by half a pane and
// the arrows by a twentieth, so 200 and 20 pixels for a 400 pixel pane; Home and End work
// sideways. Values beyond the range are cut by the scroll bar.
void CCompareView::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_PageUp:
        verticalScrollBar()->setValue(scrollY() - verticalScrollBar()->pageStep() / 2);
        break;
    case Qt::Key_PageDown:
        verticalScrollBar()->setValue(scrollY() + verticalScrollBar()->pageStep() / 2);
        break;
    case Qt::Key_Home:
        horizontalScrollBar()->setValue(0);
        break;
    case Qt::Key_End:
        horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
        break;
    case Qt::Key_Left:
        horizontalScrollBar()->setValue(scrollX() - horizontalScrollBar()->pageStep() / 20);
        break;
    case Qt::Key_Right:
        horizontalScrollBar()->setValue(scrollX() + horizontalScrollBar()->pageStep() / 20);
        break;
    case Qt::Key_Up:
        verticalScrollBar()->setValue(scrollY() - verticalScrollBar()->pageStep() / 20);
        break;
    case Qt::Key_Down:
        verticalScrollBar()->setValue(scrollY() + verticalScrollBar()->pageStep() / 20);
        break;
    case Qt::Key_0:
    case Qt::Key_Asterisk:
        ZoomToFit(-3);
        break;
    case Qt::Key_1:
    case Qt::Key_Slash:
        SetZoom(100, 100);
        break;
    case Qt::Key_2:
        SetZoom(50, 100);
        break;
    case Qt::Key_3:
        SetZoom(33, 100);
        break;
    case Qt::Key_4:
        SetZoom(25, 100);
        break;
    case Qt::Key_5:
        SetZoom(20, 100);
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        OnCommand(CompareCmd::ZoomIn);
        break;
    case Qt::Key_Minus:
        OnCommand(CompareCmd::ZoomOut);
        break;
    default:
        (void)keypad;
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void CCompareView::wheelEvent(QWheelEvent* event)
{
    // Without the host's ctrlZoom setting the wheel zooms with or without Ctrl. With it, the wheel
    // zooms only while Ctrl is held and otherwise scrolls through the base class.
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool ctrlZoom = m_host.ctrlZoom && m_host.ctrlZoom();
    if (!ctrlZoom || ctrl) {
        OnCommand(event->angleDelta().y() > 0 ? CompareCmd::ZoomIn : CompareCmd::ZoomOut);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void CCompareView::mousePressEvent(QMouseEvent* event)
{
    // A drag starts only if some picture is larger than its pane; otherwise there is nothing to
    // move.
    if (event->button() == Qt::LeftButton && !ImagesFit()) {
        m_tracking = true;
        m_trackPoint = event->position().toPoint();
        viewport()->setCursor(Qt::ClosedHandCursor);
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void CCompareView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_tracking)
        return;
    const QPoint p = event->position().toPoint();
    ScrollBy(p.x() - m_trackPoint.x(), p.y() - m_trackPoint.y());
    // ScrollBy expects the step since the last event, so the reference point moves along; keeping
    // the press point would add up the distance again on each move.
    m_trackPoint = p;
}

void CCompareView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_tracking && event->button() == Qt::LeftButton) {
        m_tracking = false;
        UpdateCursor();
    }
}

void CCompareView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    for (int k = 0; k < paneCount(); ++k) {
        const PaneRect r = paneRect(k);
        // Right and bottom are exclusive, so a double click on a divider hits no pane. An empty
        // pane takes the click but activates nothing.
        if (p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom) {
            if (m_panes[size_t(k)].view && m_host.activateView)
                m_host.activateView(m_panes[size_t(k)].view);
            return;
        }
    }
}

// Scales 100 by the ratio, so 1/1 reads as 100 percent and 50/100 as 50.
QString CCompareView::ZoomText() const
{
    return QStringLiteral("%1: %2%")
        .arg(i18n_string(QStringLiteral("ids_zoom")))
        .arg(ScaleByRatio(100, m_zoomNum, m_zoomDen));
}

QString CCompareView::SizeText() const
{
    return QStringLiteral("%1 %2 %3")
        .arg(m_imageWidth)
        .arg(i18n_string(QStringLiteral("ids_mul")))
        .arg(m_imageHeight);
}

namespace {

// Ties a command id to a fixed zoom. OnCommand and OnUpdateCommand both search this table, so a
// new entry is carried out and enabled without further code.
struct PercentCommand {
    uint32_t id;
    int32_t percent;
};
constexpr PercentCommand PercentCommands[] = {{31384, 10},
                                              {31385, 20},
                                              {31176, 25},
                                              {31177, 50},
                                              {31178, 75},
                                              {31179, 100},
                                              {31180, 150},
                                              {31181, 200},
                                              {31182, 300},
                                              {31183, 400},
                                              {CompareCmd::Zoom100, 100},
                                              {CompareCmd::Zoom50, 50},
                                              {CompareCmd::Zoom33, 33},
                                              {CompareCmd::Zoom25, 25},
                                              {CompareCmd::Zoom20, 20}};

} // namespace

// The fixed percentages are looked up first, then the switch handles the rest. True means the id
// belongs to this view, even if the zoom did not change; false leaves it unhandled.
bool CCompareView::OnCommand(uint32_t id)
{
    for (const PercentCommand& c : PercentCommands)
        if (c.id == id) {
            SetZoom(c.percent, 100);
            return true;
        }
    switch (id) {
    // Accepted without any work: dragging needs no mode to be switched on, and OnCheckCommand
    // reports this command as checked.
    case CompareCmd::Track:
        return true;
    case CompareCmd::ActualSize:
        SetZoom(1, 1);
        return true;
    case CompareCmd::BestFit:
    case CompareCmd::BestFitKey:
    case CompareCmd::FitWindow:
        ZoomToFit(-3);
        return true;
    case CompareCmd::FitWidth:
        ZoomToFit(-1);
        return true;
    case CompareCmd::FitHeight:
        ZoomToFit(-2);
        return true;
    case CompareCmd::ZoomIn: {
        // A step that returns the present ratio changes nothing, and the command still counts as
        // handled.
        const ZoomRatioValue next = ZoomStepIn(zoom());
        if (!SameZoom(next, zoom()))
            SetZoom(next.num, next.den);
        return true;
    }
    case CompareCmd::ZoomOut: {
        const ZoomRatioValue next = ZoomStepOut(zoom());
        if (!SameZoom(next, zoom()))
            SetZoom(next.num, next.den);
        return true;
    }
    default:
        return false;
    }
}

std::optional<bool> CCompareView::OnUpdateCommand(uint32_t id) const
{
    // Actual size is greyed while the zoom is already 1:1; comparing both parts covers 1/1 and
    // 100/100 alike.
    if (id == CompareCmd::ActualSize)
        return m_zoomNum != m_zoomDen;
    for (const PercentCommand& c : PercentCommands)
        if (c.id == id)
            return true;
    switch (id) {
    case CompareCmd::Track:
    case CompareCmd::BestFit:
    case CompareCmd::BestFitKey:
    case CompareCmd::FitWidth:
    case CompareCmd::FitHeight:
    case CompareCmd::FitWindow:
    case CompareCmd::ZoomIn:
    case CompareCmd::ZoomOut:
        return true;
    default:
        // An empty optional says that the id is not one of this view's, unlike false, which would
        // grey it.
        return std::nullopt;
    }
}

std::optional<bool> CCompareView::OnCheckCommand(uint32_t id) const
{
    if (id == CompareCmd::Track)
        return true;
    return std::nullopt;
}
