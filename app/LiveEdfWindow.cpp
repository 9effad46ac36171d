// The live EDF window's controller: frame hook, fusion object, read-back and inset.
#include "app/LiveEdfWindow.h"

#include "camerapane/CameraState.h"
#include "camerapane/wnd/CameraBaseDlg.h"
#include "image/DibQImage.h"
#include "image/ImageServices.h"
#include "multiimage/live/FrameUploadRing.h"
#include "platform/i18n/I18n.h"
#include "platform/pixolan/ZivaLiveEdf.h"
#include "platform/tesvik/TesvikFrame.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/DialogMessages.h"
#include "view/wnd/ScopeFrame.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

// Runs a fusion across three threads. Camera frames reach OnCameraFrame on the capture thread and
// are fed to the fusion object; the library reports a new picture to OnEdfData on its own thread,
// which posts a message to m_hub; the UI thread then reads the picture into the view or, with ring
// drawing, repaints from the ring. Start sets up the objects before the callbacks can run, and
// StopEdf takes them down in the reverse spirit: callbacks first, then what they use. The atomics
// m_edfForCallbacks and m_busy tie the threads together.
Q_LOGGING_CATEGORY(lcMultiImage, "orbelund.multiimage")

namespace {

constexpr uint32_t MsgEdfUpdate = 1931;
constexpr uint32_t FreezeCommand = 31246;
constexpr uint32_t MsgEdfFailed = 1933;
const QString LiveEdfWindowSection = QStringLiteral("EDF");
constexpr int32_t FormatRgb24 = 0;

// The controllers that exist (UI thread only).
std::vector<CLiveEdfController*>& Controllers()
{
    static std::vector<CLiveEdfController*> all;
    return all;
}

} // namespace

// Each step of the code takes 5 percent off: 0 gives 40, 3 gives 25, 6 gives 10. Code 3 has no
// case of its own and shares the default with unknown codes.
int EdfInsetPercent(int32_t sizeCode)
{
    switch (sizeCode) {
    case 0:
        return 40;
    case 1:
        return 35;
    case 2:
        return 30;
    case 4:
        return 20;
    case 5:
        return 15;
    case 6:
        return 10;
    default:
        return 25;
    }
}

int EdfInsetCorner(int32_t pos)
{
    return std::clamp(pos, 1, 4);
}

// The live picture in a corner of the window; dragged, it moves to the corner it is let go in.
class LiveEdfInset : public QWidget {
public:
    LiveEdfInset(QWidget* parent, int percent, int corner)
        : QWidget(parent), m_percent(percent), m_corner(corner)
    {
        setCursor(Qt::OpenHandCursor);
        place();
    }
    void setPicture(QImage picture)
    {
        m_picture = std::move(picture);
        // Placed again for each picture, since its shape sets the height; this also makes the
        // inset follow a resized window.
        place();
        update();
    }
    int corner() const { return m_corner; }
    void place()
    {
        const QWidget* area = parentWidget();
        if (!area)
            return;
        // In an area 800 wide at 25 percent, n is 200; a picture of 2000 x 1000 gives a height of
        // 100, and no picture yet gives 150 (4:3). The product is taken in 64 bits so that large
        // pictures do not overflow it.
        const int n = area->width() * m_percent / 100;
        const int h = m_picture.isNull() || m_picture.width() == 0
                          ? n * 3 / 4
                          : int(int64_t(m_picture.height()) * n / m_picture.width());
        const int right = area->width(), bottom = area->height();
        switch (m_corner) {
        case 2:
            setGeometry(right - n, bottom - h, n, h);
            break;
        case 3:
            setGeometry(0, 0, n, h);
            break;
        case 4:
            setGeometry(right - n, 0, n, h);
            break;
        default:
            setGeometry(0, bottom - h, n, h);
            break;
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!m_picture.isNull())
            p.drawImage(rect(), m_picture);
        else
            p.fillRect(rect(), Qt::black);
        p.setPen(m_dragging ? QColor(255, 0, 0) : QColor(128, 128, 128));
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is
        // drawn one smaller to stay visible.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // A press just marks the drag; the inset stays where it is until the release picks a
        // corner.
        m_dragging = e->button() == Qt::LeftButton;
        setCursor(Qt::ClosedHandCursor);
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!m_dragging)
            return;
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
        const QWidget* area = parentWidget();
        // The event's position is relative to the inset, while the corner is decided by halves of
        // the parent. In an area of 800 x 600, letting go at (700, 100) is right and top, so
        // corner 4.
        const QPoint at = mapToParent(e->position().toPoint());
        const bool left = at.x() < area->width() / 2, top = at.y() < area->height() / 2;
        m_corner = top ? (left ? 3 : 4) : (left ? 1 : 2);
        place();
        update();
    }
    void keyPressEvent(QKeyEvent*) override
    {
        // Any key cancels a drag without moving the inset.
        m_dragging = false;
        setCursor(Qt::OpenHandCursor);
        update();
    }

private:
    QImage m_picture;
    int m_percent;
    int m_corner;
    bool m_dragging = false;
};

// The EDF frame is the parent and deletes the controller with itself. The pointers are used
// unchecked here because Start has tested them.
CLiveEdfController::CLiveEdfController(CScopeFrame* edfFrame, CScopeFrame* liveFrame,
                                       WindowHandle mainFrame)
    : QObject(edfFrame), m_frame(edfFrame), m_view(edfFrame->view()),
      m_capture(liveFrame->captureHandle()), m_mainFrame(mainFrame), m_hub(new MessageWindow(this))
{
    Controllers().push_back(this);
    m_hub->onMessage(MsgEdfUpdate, [this](WindowMessage&) -> intptr_t {
        OnEdfUpdate();
        return 0;
    });
    m_hub->onMessage(MsgEdfFailed, [this](WindowMessage& m) -> intptr_t {
        OnEdfFailed(int32_t(intptr_t(m.wParam)));
        return 0;
    });
}

CLiveEdfController* CLiveEdfController::Start(CScopeFrame* edfFrame, CScopeFrame* liveFrame,
                                              WindowHandle mainFrame)
{
    if (!edfFrame || !edfFrame->view() || !liveFrame || !liveFrame->captureHandle())
        return nullptr;
    // The first picture fixes the size of the buffers and is what the window shows until a fused
    // one arrives.
    PackedDibPtr first = liveFrame->GrabImage(false, FormatRgb24, nullptr, false);
    if (!first || first->header.biBitCount != 24)
        return nullptr;
    auto* c = new CLiveEdfController(edfFrame, liveFrame, mainFrame);
    c->m_width = first->header.biWidth;
    // A DIB's height is negative when its rows run from the top down.
    c->m_height = std::abs(first->header.biHeight);
    c->m_readBuffer = AllocateDib(c->m_width, c->m_height, 24);
    const bool ring = TheViewServices().ringDrawing;
    if (ring) {
        c->m_ringRows = AllocateDib(c->m_width, c->m_height, 32);
        c->m_ring = std::make_unique<FrameUploadRing>(c->m_width, c->m_height,
                                                      TheViewServices().traceLevel);
    }
    const int method =
        std::clamp(ImageProfileInt(LiveEdfWindowSection, QStringLiteral("Method"), 0), 0, 2);
    c->m_edf = pixolan_edf_new(method, &OnEdfData, &OnEdfError, c);
    if (!c->m_readBuffer || (ring && !c->m_ringRows) || !c->m_edf) {
        // The destructor goes through StopEdf, which returns at once if no fusion object was made
        // and otherwise takes it down.
        delete c;
        return nullptr;
    }
    static uint32_t counter = 0;
    const QString name =
        QLatin1Char('*') + i18n_string(QStringLiteral("ids_edf")) + QString::number(++counter);
    const double scale = ImageProfileInt(LiveEdfWindowSection, QStringLiteral("Res"), 1) != 0
                             ? liveFrame->view()->calibrationResolution()
                             : 0.0;
    // The first picture is given away here, so its size had to be read before.
    ShowImageInView(c->m_view, std::move(first), {}, 0, 0, name, nullptr, false, scale);
    // The lambda holds a bare pointer to the ring. StopEdf must therefore remove the picture
    // source before it frees the ring.
    if (FrameUploadRing* ring = c->m_ring.get())
        c->m_view->SetPictureSource([ring](QPainter& painter, const QRect& imageRect) {
            ring->Reclaim();
            const QImage* front = ring->Front();
            if (!front)
                return false;
            painter.drawImage(imageRect, *front);
            ring->MarkDrawn();
            return true;
        });
    SetCameraStateFlags(true, CameraStateFlags::LiveEdf);
    // Capture > Freeze (and its Pause key) holds the fusion while the window is live; it shows
    // checked while frozen.
    QPointer<CLiveEdfController> self(c);
    // The hook is stored in the view and may be called after the controller is gone, hence the
    // guarded pointer in each function.
    CScopeView::CommandHook hook;
    hook.run = [self](uint32_t id) {
        if (id != FreezeCommand || !self)
            return false;
        if (self->live())
            self->setFrozen(!self->frozen());
        return true;
    };
    hook.enabled = [self](uint32_t id) -> std::optional<bool> {
        if (id != FreezeCommand || !self)
            return std::nullopt;
        return self->live();
    };
    hook.checked = [self](uint32_t id) -> std::optional<bool> {
        if (id != FreezeCommand || !self)
            return std::nullopt;
        // Unchecked just while the fusion is live and running; after a stop the command shows
        // checked and disabled.
        return !(self->live() && !self->frozen());
    };
    c->m_view->SetCommandHook(std::move(hook));
    c->m_corner = EdfInsetCorner(ImageProfileInt(LiveEdfWindowSection, QStringLiteral("Pos"), 1));
    c->m_inset = new LiveEdfInset(
        c->m_view->viewport(),
        EdfInsetPercent(ImageProfileInt(LiveEdfWindowSection, QStringLiteral("Size"), 3)),
        c->m_corner);
    c->m_inset->show();
    // The inset shows the live picture a few times a second, from the UI thread.
    c->m_insetTimer = new QTimer(c);
    c->m_insetTimer->setInterval(150);
    // The live window may close before this one; the timer then finds a null pointer and does
    // nothing.
    QPointer<CScopeFrame> live(liveFrame);
    connect(c->m_insetTimer, &QTimer::timeout, c, [c, live] {
        if (!live || !c->m_inset)
            return;
        if (PackedDibPtr frame = live->GrabImage(false, FormatRgb24, nullptr, false))
            c->m_inset->setPicture(DibToQImage(frame.get()));
    });
    c->m_insetTimer->start();
    // Set before the start, so that the first callback finds the object. The camera hook comes
    // last, when the fusion is ready for frames.
    c->m_edfForCallbacks = c->m_edf;
    pixolan_edf_start(c->m_edf);
    tesvik_frame_pre(c->m_capture, 1, &CLiveEdfController::OnCameraFrame, c);
    return c;
}

CLiveEdfController::~CLiveEdfController()
{
    // The window is going away, so no last picture is read into it.
    StopEdf(false);
    std::erase(Controllers(), this);
}

void CLiveEdfController::SourceClosing(uint64_t captureHandle)
{
    // Walks a copy, so that a change to the list during a stop cannot upset the loop.
    for (CLiveEdfController* c : std::vector<CLiveEdfController*>(Controllers()))
        if (c->live() && c->m_capture == captureHandle)
            c->StopEdf(true);
}

void CLiveEdfController::OnCameraFrame(void* context, TesvikFrame* frame)
{
    auto* c = static_cast<CLiveEdfController*>(context);
    if (!c || !frame)
        return;
    // Counted before the checks: once a stop has seen the count at zero, no frame is on its
    // way into the fusion object.
    c->m_busy.fetch_add(1);
    // Counts frames that are not fed too, such as those that come while frozen, so the log can
    // show more delivered than fed.
    c->m_delivered.fetch_add(1);
    void* edf = c->m_edfForCallbacks.load();
    // The feed call is given no stride, so rows must have the standard 24-bit stride, and the
    // buffer must hold all rows or the library would read past its end.
    if (edf && c->m_accept.load() && c->m_running.load() && frame->bitCount == 24 &&
        frame->stride == TesvikStride24(frame->width) &&
        int64_t(frame->pixels.size()) >= frame->stride * frame->height)
        pixolan_edf_feed(edf, frame->pixels.data(), frame->width, frame->height, 24,
                         frame->topDown ? 1 : 0);
    c->m_busy.fetch_sub(1);
}

void CLiveEdfController::OnEdfData(void* context)
{
    auto* c = static_cast<CLiveEdfController*>(context);
    if (c->m_ring) {
        // Ring drawing: the picture is read and handed over here, off the UI thread; when the
        // painting is behind, the ring drops it.
        c->m_busy.fetch_add(1);
        // A result of 0 means the picture was read; after any other, nothing is uploaded.
        if (void* edf = c->m_edfForCallbacks.load();
            edf && pixolan_edf_readdata(edf, DibBits(c->m_ringRows.get()), c->m_width,
                                        c->m_height, int32_t(DibStride(c->m_ringRows.get())),
                                        32) == 0)
            c->m_ring->Upload(DibBits(c->m_ringRows.get()));
        c->m_busy.fetch_sub(1);
    }
    // The newest picture wins: one read-back (or repaint) waits at a time.
    if (!c->m_updatePending.exchange(true))
        PostMessage(c->m_hub->handle(), MsgEdfUpdate, 0, 0);
}

void CLiveEdfController::OnEdfError(void* context, int32_t code)
{
    auto* c = static_cast<CLiveEdfController*>(context);
    // Just posts, because StopEdf and the message box work on widgets and belong to the UI thread.
    // The code is widened with its sign, so a negative one comes back unchanged from wParam.
    PostMessage(c->m_hub->handle(), MsgEdfFailed, uintptr_t(intptr_t(code)), 0);
}

void CLiveEdfController::OnEdfUpdate()
{
    // Cleared before the read: a picture that arrives during it posts a new update. Cleared
    // afterwards, that picture could be left unshown.
    m_updatePending = false;
    // An update posted before a stop can still arrive after it.
    if (!m_edf || !m_view)
        return;
    // With the ring, the picture is already on its way to the painting; otherwise it becomes
    // the view's image.
    if (m_ring)
        m_view->viewport()->update();
    else
        ReadFusedIntoImage();
}

void CLiveEdfController::ReadFusedIntoImage()
{
    if (!m_edf || !m_view || !m_readBuffer)
        return;
    // A failed read leaves the view's image as it was.
    if (pixolan_edf_readdata(m_edf, DibBits(m_readBuffer.get()), m_width, m_height,
                             int32_t(DibStride(m_readBuffer.get())), 24) == 0)
        m_view->ReplacePixels(m_readBuffer.get());
}

void CLiveEdfController::OnEdfFailed(int32_t code)
{
    // Several errors may be queued; the first stops the fusion, and the later ones end here
    // without another message box.
    if (!m_edf)
        return;
    StopEdf(true);
    ShowDialogMessage(
        m_view, MsgIcon::Exclamation,
        i18n_string(code == 2 ? QStringLiteral("ids_memory") : QStringLiteral("ids_errgeneric")));
}

void CLiveEdfController::counts(uint64_t& fed, uint64_t& fused) const
{
    pixolan_edf_counts(m_edf, &fed, &fused);
}

// Does nothing on a second call, so the destructor may follow an earlier stop. The order of the
// steps matters throughout.
void CLiveEdfController::StopEdf(bool keep)
{
    if (!m_edf)
        return;
    tesvik_frame_pre(m_capture, 0, &CLiveEdfController::OnCameraFrame, nullptr);
    // Callbacks count themselves in m_busy before they load this pointer. One that starts now
    // finds null, and one that already has the pointer is seen by the wait below, which blocks the
    // UI thread until the count is zero.
    m_edfForCallbacks = nullptr;
    pixolan_edf_stop(m_edf);
    while (m_busy.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The last picture becomes the window's still image, in both drawing modes.
    if (keep)
        ReadFusedIntoImage();
    if (m_view && m_view->hasPictureSource())
        m_view->SetPictureSource({});
    m_ring.reset(); // no callback is left to upload into it
    uint64_t fed = 0, fused = 0;
    // The counts are asked of the fusion object, so this comes before its deletion.
    pixolan_edf_counts(m_edf, &fed, &fused);
    qCInfo(lcMultiImage) << "live EDF:" << m_delivered.load() << "frames delivered," << fed
                         << "fed," << fused << "fused";
    pixolan_edf_delete(m_edf);
    // From here live() is false, and messages still queued for the hub find nothing to do.
    m_edf = nullptr;
    if (m_insetTimer)
        m_insetTimer->stop();
    // The inset is a child of the viewport and may already be gone with it; the corner read at the
    // start is then saved again.
    if (m_inset) {
        m_corner = m_inset->corner();
        delete m_inset;
    }
    ImageWriteProfileInt(LiveEdfWindowSection, QStringLiteral("Pos"), m_corner);
    SetCameraStateFlags(false, CameraStateFlags::LiveEdf);
    PostMessage(m_mainFrame, 1145, 0, 0); // the commands' states change
}
