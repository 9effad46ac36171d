// CStitchView: the live stitching view.
#include "multiimage/wnd/StitchView.h"

#include "camerapane/CameraState.h"
#include "camerapane/wnd/CameraBaseDlg.h"
#include "image/CaptureDpi.h"
#include "image/DibQImage.h"
#include "image/ImageServices.h"
#include "multiimage/wnd/StitchServices.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/pixolan/ZivaLiveStitch.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/ScreenDpi.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/DialogMessages.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t MsgStatusRecord = 1931;
constexpr uint32_t MsgStitchError = 1932;
constexpr uint32_t MsgFollow = 1130;
constexpr uint32_t MsgRepaint = 1930; // the callbacks' invalidation, run on the UI thread
const QString StitchViewSection = QStringLiteral("Stitch");

// A negative value from StitchStateColour gives an invalid colour, which paintEvent takes as "draw
// no outline and no text".
QColor StateColour(int32_t state)
{
    const int32_t rgb = StitchStateColour(state);
    return rgb < 0 ? QColor() : QColor::fromRgb(QRgb(rgb));
}

// The stitching views that exist (UI thread only).
std::vector<CStitchView*>& StitchViews()
{
    static std::vector<CStitchView*> all;
    return all;
}

// Read from the profile at each call, so a changed setting takes effect with the next status
// record. A missing key counts as on.
bool ScrollModeSet()
{
    return ImageProfileInt(StitchViewSection, QStringLiteral("ScrollMode"), 1) != 0;
}

} // namespace

// Without a live window, a positive frame size or a stitcher the view still exists but never
// stitches: m_stitchLive stays unset, and StopStitching then returns at once.
CStitchView::CStitchView(CScopeFrame* frame, CScopeFrame* liveFrame, int32_t w, int32_t h)
    : CScopeView(frame, ViewLiveStitch, frame),
      m_capture(liveFrame ? liveFrame->captureHandle() : 0), m_w(w), m_h(h),
      m_window(new MessageWindow(this))
{
    m_handle = m_window->handle();
    StitchViews().push_back(this);
    m_window->onMessage(MsgStatusRecord, [this](WindowMessage& m) -> intptr_t {
        OnStatusRecord(m.takeBlock<StitchStatusRecord>());
        return 0;
    });
    m_window->onMessage(MsgStitchError, [this](WindowMessage& m) -> intptr_t {
        OnStitchError(int32_t(intptr_t(m.wParam)));
        return 0;
    });
    m_window->onMessage(MsgFollow, [this](WindowMessage&) -> intptr_t {
        Follow();
        return 0;
    });
    m_window->onMessage(MsgRepaint, [this](WindowMessage&) -> intptr_t {
        // Cleared before the update, so a request arriving from now on posts a message of its own
        // and is not lost.
        m_repaintPending = false;
        viewport()->update();
        return 0;
    });

    // A negative progress keeps the percentage text off until the stitcher reports one.
    m_status.progress = -1.0f;
    // The start position in the canvas of 4w x 4h, with y counted from the bottom. For frames of
    // 1000 x 800 the canvas is 4000 x 3200 and the position is (2000, 1600), which puts the
    // frame's top edge at 3200 - 1600 - 800 = 800.
    m_status.x = m_centred.rx() = 2 * w;
    m_status.y = m_centred.ry() = 2 * h;
    if (!liveFrame || w <= 0 || h <= 0)
        return;
    const int32_t background =
        std::clamp(ImageProfileInt(StitchViewSection, QStringLiteral("Background"), 0), 0, 2);
    void* stitcher = pixolan_stitch_new(0, w, h, background, &CStitchView::DataCallback,
                                        &CStitchView::StatusCallback, this);
    if (!stitcher)
        return;
    if (ImageProfileInt(StitchViewSection, QStringLiteral("Res"), 1) != 0 && liveFrame->view())
        saveInfo().resolution = liveFrame->view()->calibrationResolution();
    // The stitcher is stored before m_stitchLive, which the callbacks test first, and is started
    // last, so the first callback finds everything in place.
    m_stitcher = stitcher;
    m_stitchLive = liveFrame;
    SetCameraStateFlags(true, CameraStateFlags::LiveStitch);
    pixolan_stitch_start(stitcher);
}

CStitchView::~CStitchView()
{
    // The callbacks hold this object as their context, so they must be detached before its members
    // go. After an earlier stop this does nothing.
    StopStitching(false);
    std::erase(StitchViews(), this);
}

void CStitchView::SourceClosing(uint64_t captureHandle)
{
    // Loops over a copy, because a stop calls out to the main frame, and a change to the list
    // meanwhile would invalidate the iterators.
    for (CStitchView* v : std::vector<CStitchView*>(StitchViews()))
        if (v->stitching() && v->m_capture == captureHandle)
            v->StopStitching(true);
}

void CStitchView::OnInitialUpdate()
{
    static uint32_t counter = 0;
    const QString name =
        QLatin1Char('*') + i18n_string(QStringLiteral("ids_stitch")) + QString::number(++counter);
    // The zoom is chosen to fit 2 x 2 frames, not the whole canvas of 4 x 4.
    ZoomRatio fit{1, 1};
    if (TheViewServices().fitZoom)
        fit = TheViewServices().fitZoom(2 * m_w, 2 * m_h);
    ShowImageInView(this, nullptr, {}, fit.denominator, fit.numerator, name, nullptr, false,
                    saveInfo().resolution);
    if (!stitching())
        return;
    // For frames of 1920 x 1080 this canvas is 7680 x 4320, about 100 million bytes at 24 bits.
    SetCanvasImage(4 * m_w, 4 * m_h);
    SetFlag(ViewFlag::ImageModified, false); // nothing is stitched yet
    // Frames are attached only now that the canvas stands. StopStitching makes the same call with
    // 0 to detach them.
    tesvik_frame_pre(m_capture, 1, &CStitchView::FrameCallback, this);
    PostMessage(m_handle, MsgFollow, 0, 0);
}

void CStitchView::SetCanvasImage(int32_t width, int32_t height)
{
    // The canvas stands as the view's image, so that scrolling, zoom and rulers follow it. Its
    // rows are never drawn (the canvas is read from the stitcher); they are zero pages that
    // nothing touches, but every reader of the view's image still finds the rows it describes.
    PackedDibPtr canvas = AllocateDib(width, height, 24);
    if (!canvas) {
        // Code 2 ends stitching with the memory message. It is posted, not handled here, so that
        // the caller finishes first.
        PostMessage(m_handle, MsgStitchError, 2, 0);
        return;
    }
    SetImage(std::move(canvas), -1, ImageChange::Geometry);
    m_readDirty = true;
}

// Copies the whole canvas unscaled from the stitcher into the view's image. CStitchFrame calls it
// before the close question; at other times the rows stay zero.
void CStitchView::FillCanvasImage()
{
    PackedDib* canvas = mutableImage();
    void* stitcher = m_stitcher.load();
    if (!stitching() || !canvas || !stitcher || canvas->header.biBitCount != 24)
        return;
    const QSize size = canvasSize();
    pixolan_stitch_readdata(stitcher, DibBits(canvas), size.width(), size.height(), 0, 0,
                            size.width(), size.height());
}

QSize CStitchView::canvasSize() const
{
    const PackedDib* canvas = image();
    // The height in a DIB header is negative for top-down rows, hence the abs. Without an image
    // the result is QSize(), which is -1 x -1 and not 0 x 0.
    return canvas ? QSize(canvas->header.biWidth, std::abs(canvas->header.biHeight)) : QSize();
}

StitchZoom CStitchView::Zoom() const
{
    return {zoom().numerator, zoom().denominator};
}

bool CStitchView::CanEditImage() const
{
    return !stitching() && CScopeView::CanEditImage();
}

bool CStitchView::HasImage() const
{
    // The image in place while stitching has no real pixels, so it must not pass for one.
    return !stitching() && image() != nullptr;
}

void CStitchView::OnZoomChanged()
{
    // The cache holds pixels already scaled to the old zoom.
    m_readDirty = true;
}

void CStitchView::RequestRepaint()
{
    // exchange returns the previous value, so of a burst of requests only the first posts a
    // message, however fast frames come in.
    if (!m_repaintPending.exchange(true))
        PostMessage(m_handle, MsgRepaint, 0, 0);
}

void CStitchView::FrameCallback(void* context, TesvikFrame* frame)
{
    auto* v = static_cast<CStitchView*>(context);
    if (!v || !frame)
        return;
    // Counted before the checks: once the stop has seen the count at zero, no frame is on its
    // way into the stitcher, and this object is no longer touched.
    v->m_busy.fetch_add(1);
    if (v->m_stitchLive.load() && v->m_accepting.load() && v->m_following.load()) {
        void* stitcher = v->m_stitcher.load();
        // The feed is given no stride, so only rows of exactly the expected 24-bit stride may go
        // in, and the buffer must cover the full height. Other frames are skipped.
        if (stitcher && frame->bitCount == 24 && frame->stride == TesvikStride24(frame->width) &&
            int64_t(frame->pixels.size()) >= frame->stride * frame->height)
            pixolan_stitch_feed(stitcher, frame->pixels.data(), frame->width, frame->height, 24,
                                frame->topDown ? 1 : 0);
        v->RequestRepaint();
    }
    v->m_busy.fetch_sub(1);
}

// Only packs the values into a record and posts it; the handler takes ownership. The fraction
// becomes a percentage, so 0.5 is stored as 50.
void CStitchView::DataCallback(void* context, int32_t, int32_t, int32_t canvasWidth,
                               int32_t canvasHeight, int32_t, int32_t, int32_t, int32_t x,
                               int32_t y, int32_t state, float fraction, uint8_t changed,
                               uint8_t resized)
{
    auto* v = static_cast<CStitchView*>(context);
    if (!v->m_stitchLive.load())
        return;
    StitchStatusRecord record;
    record.canvasWidth = canvasWidth;
    record.canvasHeight = canvasHeight;
    record.x = x;
    record.y = y;
    record.state = state;
    record.progress = fraction * 100.0f;
    record.changed = changed;
    record.resized = resized;
    try {
        PostMessage(v->m_handle, MsgStatusRecord, 0, MakeMessageBlock<StitchStatusRecord>(record));
    } catch (const std::bad_alloc&) {
        // The exception must not pass into the stitcher that called, so it becomes the memory
        // error.
        PostMessage(v->m_handle, MsgStitchError, 2, 0);
    }
}

void CStitchView::StatusCallback(void* context, int32_t code)
{
    auto* v = static_cast<CStitchView*>(context);
    if (!v->m_stitchLive.load())
        return;
    // These codes end stitching through OnStitchError. Others are only remembered for painting,
    // where 3 shows the ids_stitchexpand text.
    if (code == 1 || code == 2 || code == 4) {
        PostMessage(v->m_handle, MsgStitchError, uintptr_t(code), 0);
        return;
    }
    v->m_statusCode = code;
    v->RequestRepaint();
}

void CStitchView::OnStatusRecord(std::unique_ptr<StitchStatusRecord> record)
{
    // Records posted before a stop can still be in the queue afterwards.
    if (!record || !stitching())
        return;
    // Stored before Follow, which takes the frame's new position from m_status.
    m_status = *record;
    if (record->resized) {
        SetCanvasImage(record->canvasWidth, record->canvasHeight);
        SetFlag(ViewFlag::ImageModified, true);
    } else if (record->changed) {
        SetFlag(ViewFlag::ImageModified, true);
        m_readDirty = true;
    }
    if (StitchNeedsFollow(record->resized != 0, m_centred, QPoint(record->x, record->y),
                          ScrollModeSet()))
        Follow();
    ShowStateIcon();
    viewport()->update();
}

void CStitchView::OnStitchError(int32_t code)
{
    if (!stitching())
        return;
    // Stopping comes before the message, so further errors already queued find stitching over and
    // show nothing.
    StopStitching(true);
    ShowDialogMessage(this, MsgIcon::Exclamation,
                      i18n_string(code == 2 || code == 4 ? QStringLiteral("ids_memory")
                                                         : QStringLiteral("ids_errgeneric")));
}

void CStitchView::Follow()
{
    if (!stitching() || !m_accepting.load() || !m_following.load())
        return;
    const StitchZoom z = Zoom();
    const QSize client = viewport()->size();
    const QSize canvas = canvasSize();
    const QPoint scroll = scrollPosition();
    const bool scrollMode = ScrollModeSet();
    const int32_t tx = StitchFollowTarget(client.width(), StitchZoomed(m_w, z),
                                          StitchZoomed(canvas.width(), z), scroll.x(),
                                          StitchZoomed(m_status.x, z), scrollMode);
    // The stitcher counts y from the bottom of the canvas and the scroll bar from the top, so the
    // frame's top edge is canvas height - y - frame height: 3200 - 1600 - 800 = 800.
    const int32_t ty = StitchFollowTarget(
        client.height(), StitchZoomed(m_h, z), StitchZoomed(canvas.height(), z), scroll.y(),
        StitchZoomed(canvas.height() - m_status.y - m_h, z), scrollMode);
    if (tx == scroll.x() && ty == scroll.y())
        return;
    // The position last scrolled to, against which StitchNeedsFollow measures the next record.
    m_centred = QPoint(m_status.x, m_status.y);
    // The scroll bars' change runs the image view's own scroll refresh (rulers, repaint).
    horizontalScrollBar()->setValue(tx);
    verticalScrollBar()->setValue(ty);
    // Uses the position actually reached, since the scroll bars clamp a target outside their
    // range. While both corners lie within the part read last, the cache is reused.
    const QRect visible = StitchVisibleRect(scrollPosition(), client, canvas, z);
    if (!m_readRect.contains(visible.topLeft()) || !m_readRect.contains(visible.bottomRight()))
        m_readDirty = true;
    viewport()->update();
}

void CStitchView::scrollContentsBy(int dx, int dy)
{
    CScopeView::scrollContentsBy(dx, dy);
    if (!stitching())
        return;
    // A scroll by the user may leave the part read last as well.
    const QRect visible =
        StitchVisibleRect(scrollPosition(), viewport()->size(), canvasSize(), Zoom());
    if (!m_readRect.contains(visible.topLeft()) || !m_readRect.contains(visible.bottomRight()))
        m_readDirty = true;
}

// Brings the cache up to date and returns its place in zoomed canvas pixels, before scrolling. The
// part to read is worked out again only when m_readDirty is set; otherwise the previous one stays
// in use.
QRect CStitchView::PrepareCanvasCache()
{
    const StitchZoom z = Zoom();
    const QSize canvas = canvasSize();
    if (m_readDirty) {
        m_lastVisible = StitchVisibleRect(scrollPosition(), viewport()->size(), canvas, z);
        m_readRect = StitchReadRect(m_lastVisible, QSize(m_w, m_h), canvas);
    }
    const QRect zoomed = StitchZoomedRect(m_readRect, z);
    if (zoomed.width() <= 0 || zoomed.height() <= 0)
        return zoomed;
    if (m_cache && (m_cache->header.biWidth != zoomed.width() ||
                    m_cache->header.biHeight != zoomed.height()))
        m_cache.reset();
    if (!m_cache) {
        m_cache = AllocateDib(zoomed.width(), zoomed.height(), 24);
        // A new buffer has no canvas pixels yet, so it needs a read even if nothing else changed.
        m_readDirty = true;
        if (!m_cache) {
            PostMessage(m_handle, MsgStitchError, 2, 0);
            return zoomed;
        }
    }
    if (m_readDirty) {
        m_readDirty = false;
        // m_readRect counts from the top, but the stitcher wants the first row from the bottom. On
        // a canvas 3200 high, a part with top 400 and height 1000 ends at 1400, so the read starts
        // at 3200 - 1400 = 1800.
        const int32_t readBottom = m_readRect.top() + m_readRect.height();
        pixolan_stitch_readdata(m_stitcher.load(), DibBits(m_cache.get()), zoomed.width(),
                                zoomed.height(), m_readRect.left(), canvas.height() - readBottom,
                                m_readRect.width(), m_readRect.height());
        // Converted once per read, so that repaints from an unchanged cache need no conversion.
        m_cacheImage = DibToQImage(m_cache.get()).convertToFormat(QImage::Format_RGB32);
    }
    return zoomed;
}

void CStitchView::paintEvent(QPaintEvent* event)
{
    if (!stitching()) {
        CScopeView::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    // Canvas pixels at the zoom, placed as the image view places its image.
    const QPoint origin = GetImageRect().translated(-scrollPosition()).topLeft();
    const StitchZoom z = Zoom();

    const QRect read = PrepareCanvasCache().translated(origin);
    if (m_cache && !m_cacheImage.isNull())
        painter.drawImage(read.topLeft(), m_cacheImage);

    // The frame is outlined where the stitcher placed it, over the canvas that holds it there:
    // the camera's newest frame has not been placed yet and, while the stage moves, shows
    // another part of the field than the place the outline stands for.
    const QRect current =
        StitchFrameRect(QPoint(m_status.x, m_status.y), QSize(m_w, m_h), canvasSize().height(), z)
            .translated(origin);
    const QColor colour = StateColour(m_status.state);
    if (!colour.isValid())
        return;
    const int penWidth = ScaleDpiX(2);
    painter.setPen(QPen(colour, penWidth));
    painter.setBrush(Qt::NoBrush);
    // Qt centres the pen on the rectangle's edge. Growing the rectangle by half the pen, 1 for a
    // width of 2, keeps the line around the frame and off its picture.
    const int half = penWidth / 2;
    painter.drawRect(current.adjusted(-half, -half, half, half));

    const int code = m_statusCode.load();
    if (code != 3 && m_status.progress <= 0)
        return;
    painter.setFont(font());
    // The text may run past a narrow frame up to the edge of the window.
    const int right = std::max(current.right(), client.right());
    const int flags = Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine;
    if (m_status.progress > 0) {
        painter.setPen(colour);
        const QString text = QStringLiteral("%1: %2%")
                                 .arg(i18n_string(QStringLiteral("ids_srp")),
                                      FormatDecimal(double(m_status.progress), 1));
        painter.drawText(QRect(QPoint(current.left(), 0), QPoint(right, current.top())), flags,
                         text);
    }
    if (code == 3) {
        painter.setPen(QColor(255, 0, 0));
        const int lineHeight = painter.fontMetrics().height();
        // Ends one line higher than the progress text, so both fit above the frame: with its top
        // at 200 and lines of 16, this text ends at 184.
        painter.drawText(
            QRect(QPoint(current.left(), 0), QPoint(right, current.top() - lineHeight)), flags,
            i18n_string(QStringLiteral("ids_stitchexpand")));
    }
}

void CStitchView::ShowStateIcon() const
{
    if (TheStitchServices().showStateIcon)
        TheStitchServices().showStateIcon(uint32_t(m_status.state));
}

void CStitchView::ShowStatusPanes() const
{
    const auto& setText = TheViewServices().setStatusText;
    if (!setText || !stitching())
        return;
    const QSize canvas = canvasSize();
    setText(154, QStringLiteral("%1 %2 %3")
                     .arg(canvas.width())
                     .arg(i18n_string(QStringLiteral("ids_mul")))
                     .arg(canvas.height()));
    // MulDiv rounds to the nearest whole number, so a zoom of 2/3 shows as 67%.
    setText(152, QStringLiteral("%1: %2%")
                     .arg(i18n_string(QStringLiteral("ids_zoom")))
                     .arg(MulDiv(zoom().numerator, 100, zoom().denominator)));
}

// Ends stitching once; later calls return at the first check. The order matters: detach the
// frames, clear m_stitchLive, stop the stitcher, wait for a feed still running, and only then
// delete it.
void CStitchView::StopStitching(bool keepResult)
{
    CScopeFrame* live = m_stitchLive.load();
    if (!live)
        return;
    tesvik_frame_pre(m_capture, 0, &CStitchView::FrameCallback, this);
    // Stitching has ended: late callbacks and messages now do nothing.
    m_stitchLive = nullptr;
    void* stitcher = m_stitcher.load();
    const int32_t autoCrop = ImageProfileInt(StitchViewSection, QStringLiteral("AutoCrop"), 1);
    PackedDibPtr result(pixolan_stitch_stop(stitcher, keepResult ? 1 : 0, autoCrop != 0 ? 1 : 0));
    // A frame callback may still be inside the feed: the stitcher goes only when none is.
    while (m_busy.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    m_stitcher = nullptr;
    pixolan_stitch_delete(stitcher);
    m_cache.reset();
    m_cacheImage = QImage();
    InvalidateDisplayCache();
    m_status.state = 0;
    m_status.progress = -1.0f;
    m_statusCode = 0;
    if (TheStitchServices().showStateIcon)
        TheStitchServices().showStateIcon(0);
    SetCameraStateFlags(false, CameraStateFlags::LiveStitch);
    // The destructor comes this way, so neither a new image nor the main frame's callback follows
    // for a view that is being destroyed.
    if (!keepResult)
        return; // the window goes away
    if (result) {
        // The Capture page's DPI, as the header keeps it: pixels per metre.
        ApplyCaptureDpi(result.get());
        SetImage(std::move(result), 0, ImageChange::All);
    } else {
        SetImage(nullptr, -1, ImageChange::All);
    }
    viewport()->update();
    // Comes last, so the main frame finds the view with its final image and stitching over.
    if (TheStitchServices().stitchingEnded)
        TheStitchServices().stitchingEnded(frame());
}

bool CStitchView::OnCommand(uint32_t id)
{
    if (id == StitchFreezeCommand) {
        // While m_following is off, FrameCallback feeds no frames and Follow does not scroll; the
        // stitcher itself stays alive.
        if (stitching())
            m_following = !m_following.load();
        // On resuming, the view scrolls back to the last placed frame in case the user moved away.
        if (m_following.load())
            PostMessage(m_handle, MsgFollow, 0, 0);
        return true;
    }
    return CScopeView::OnCommand(id);
}

std::optional<bool> CStitchView::OnUpdateCommand(uint32_t id) const
{
    if (id == StitchFreezeCommand)
        return stitching();
    return CScopeView::OnUpdateCommand(id);
}

std::optional<bool> CStitchView::OnCheckCommand(uint32_t id) const
{
    // Shown as checked once stitching has ended too, when the command is disabled.
    if (id == StitchFreezeCommand)
        return !stitching() || frozen();
    return CScopeView::OnCheckCommand(id);
}
