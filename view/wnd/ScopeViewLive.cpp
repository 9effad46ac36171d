// CScopeView: the live picture: frame arrival, the capture library's notifications, the live
// zoom and painting the newest frame.
#include "view/wnd/ScopeView.h"

#include "analysis/widgets/ProfileDlg.h"
#include "platform/tesvik/LiveOverlay.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "video/LiveMessages.h"
#include "video/LiveOverlayPainter.h"
#include "video/LiveServices.h"
#include "video/LiveVideoGeometry.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"

#include <QDateTime>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

void CScopeView::registerLiveMessages()
{
    m_window->onMessage(LiveMsg::FrameArrived, [this](WindowMessage&) -> intptr_t {
        OnFrameArrived();
        return 0;
    });
    m_window->onMessage(LiveMsg::CameraEvent, [this](WindowMessage& m) -> intptr_t {
        OnCaptureEvent(int32_t(intptr_t(m.wParam)), m.lParam);
        return 0;
    });
    m_window->onMessage(LiveMsg::VideoSize, [this](WindowMessage& m) -> intptr_t {
        OnVideoSize(m.wParam != 0 || m.lParam != 0);
        return 0;
    });
    m_window->onMessage(LiveMsg::StillDone, [this](WindowMessage& m) -> intptr_t {
        if (m_frame)
            m_frame->OnStillDone(int32_t(m.lParam), uint32_t(m.wParam));
        return 0;
    });
    // A file that ends, pauses or runs again: recordings, the slider and the playback controls
    // follow.
    m_window->onMessage(LiveMsg::CaptureState, [this](WindowMessage& m) -> intptr_t {
        if (m_frame) {
            m_frame->OnRecordingStateChanged(int32_t(m.wParam), m.lParam);
            m_frame->OnSourceStateChanged();
        }
        return 0;
    });
}

void CScopeView::OnFrameArrived()
{
    if (!m_frame || !m_frame->captureHandle())
        return;
    TesvikFramePtr frame = tesvik_take_frame(m_frame->captureHandle());
    if (!frame)
        return;
    const bool resized =
        !m_liveFrame || m_liveFrame->width != frame->width || m_liveFrame->height != frame->height;
    m_liveFrame = std::move(frame);
    m_frame->OnProgressFrame();
    RefreshProfileDialog(this);
    // The first frame makes the capture commands available.
    if (++m_framesShown == 1 && TheViewServices().updateCommandUi)
        TheViewServices().updateCommandUi();
    if (resized) {
        // The frames tell the size before the library's size notice arrives.
        LiveVideoGeometry& g = TheLiveGeometry();
        const auto matches = [&] {
            return GetLiveImageWidth(g) == m_liveFrame->width - (m_liveFrame->width & 1) &&
                   GetLiveImageHeight(g) == m_liveFrame->height - (m_liveFrame->height & 1);
        };
        // A camera that turned, binned or cut its picture tells how through its settings.
        if (!matches()) {
            m_frame->ReadCameraGeometry();
            if (matches()) {
                LoadCameraRegions();
                RelayoutLiveView();
            }
        }
        if (!matches()) {
            SetLiveVideoSize(g, m_liveFrame->width, m_liveFrame->height, g.ratioNum, g.ratioDen);
            SetLiveRoiGeometry(g, 0, 0, g.videoWidth, g.videoHeight);
            g.rotation = 0;
            g.bin = 1;
            ResetGreyCalibrationRegion();
            LoadCameraRegions();
            RefitLiveZoom();
            SyncLiveMeasureBounds();
        }
        UpdateScrollSizes();
        // Until the first frame the view has no picture to centre, so the zoom set from the
        // size notice told the rulers the canvas edge; the picture's edge is known now.
        NotifyFrameOfImageOrigin();
    }
    viewport()->update();
    if (TheViewServices().liveFrameShown)
        TheViewServices().liveFrameShown(this);
    m_frame->OnFrameDelivered();
}

void CScopeView::OnCaptureEvent(int32_t code, intptr_t value)
{
    if ((m_kind != ViewLive && m_kind != ViewPlayback) || !m_frame || !m_frame->captureHandle())
        return;
    // SDK cameras end on errors and time-outs too; a video device only when it is gone.
    const int32_t kind = m_frame->source().kind;
    if ((kind == 1 && IsCaptureEndingEvent(code)) || (kind == 3 && code == 0x81))
        m_frame->OnCaptureEnded(code);
    else if (kind == 1 && code == 12 && TheLiveServices().levelRangeDone)
        TheLiveServices().levelRangeDone();
    else if (kind == 1 && (code == 9 || code == 10) && TheLiveServices().correctionProgress)
        TheLiveServices().correctionProgress(code);
    // A network camera reports its changed parameters as events; the camera pane shows them.
    // SDK cameras report their focus position the same way.
    constexpr int32_t SdkFocusEvent = 132;
    if ((kind == 2 || (kind == 1 && code == SdkFocusEvent)) && TheLiveServices().cameraEvent)
        TheLiveServices().cameraEvent(code, value);
}

void CScopeView::OnVideoSize(bool sized)
{
    if (!m_frame || !m_frame->captureHandle())
        return;
    LiveVideoGeometry& g = TheLiveGeometry();
    if (sized) {
        int32_t w = 0, h = 0;
        if (tesvik_video_size(m_frame->captureHandle(), &w, &h) &&
            SetLiveVideoSize(g, w, h, g.ratioNum, g.ratioDen)) {
            m_frame->ReadCameraGeometry();
            LoadCameraRegions();
            m_userZoom = false;
        }
    }
    ResetGreyCalibrationRegion();
    // A relayout alone keeps the measurement layers: only a real size change clears them.
    int32_t sw = 0, sh = 0;
    if (tesvik_still_size(m_frame->captureHandle(), &sw, &sh)) {
        g.stillWidth = sw;
        g.stillHeight = sh;
    }
    PostMessage(m_frame->handle(), LiveMsg::VideoSize, 0, 0);
    if (m_userZoom)
        SetZoomRatio(g.displayDen, g.displayNum, false);
    else
        RefitLiveZoom();
    SyncLiveMeasureBounds();
}

void CScopeView::RefitLiveZoom()
{
    const LiveVideoGeometry& g = TheLiveGeometry();
    const int32_t w = GetLiveImageWidth(g), h = GetLiveImageHeight(g);
    if (w <= 0 || h <= 0)
        return;
    // The live picture fits the view's own client area.
    const QSize client = viewport()->size();
    const int32_t percent = FitPercent(FitWindow, QSize(w, h), client, 0, 0);
    ZoomRatio fit = percent > 0 ? ZoomRatio{percent, 100} : ViewFitZoom(w, h);
    SetZoomRatio(fit.denominator, fit.numerator, true);
    m_userZoom = false;
}

void CScopeView::SetZoomRatio(int32_t den, int32_t num, bool centred)
{
    const ZoomRatio ratio = ClampZoom(ZoomRatio{num, den});
    LiveVideoGeometry& g = TheLiveGeometry();
    const QSize image(GetLiveImageWidth(g), GetLiveImageHeight(g));
    const QSize client = viewport()->size();
    QPointF centre(image.width() / 2.0, image.height() / 2.0);
    if (!centred && m_zoom.numerator > 0) {
        const QRect rect = GetImageRect();
        const QPoint mid =
            scrollPosition() + QPoint(client.width() / 2, client.height() / 2) - rect.topLeft();
        centre = QPointF(mid) * m_zoom.denominator / m_zoom.numerator;
    }
    m_zoom = ratio;
    m_userZoom = true;
    g.displayNum = ratio.numerator;
    g.displayDen = ratio.denominator;
    UpdateScrollSizes();
    const QSize shown = displayedSize();
    const int x = shown.width() > client.width()
                      ? std::max(0, int(centre.x() * ratio.value()) - client.width() / 2)
                      : 0;
    const int y = shown.height() > client.height()
                      ? std::max(0, int(centre.y() * ratio.value()) - client.height() / 2)
                      : 0;
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
    NotifyFrameOfImageOrigin();
    if (TheViewServices().showZoomPercent)
        TheViewServices().showZoomPercent(m_zoom.numerator, m_zoom.denominator);
    viewport()->update();
    if (m_frame && (m_kind == ViewLive || m_kind == ViewPlayback))
        m_frame->UpdateScaleOverlay();
    if (m_frame)
        PostMessage(m_frame->handle(), ViewMsg::ZoomRatio, uintptr_t(m_zoom.numerator),
                    intptr_t(m_zoom.denominator));
}

void CScopeView::ClearLiveView()
{
    m_liveFrame.reset();
    m_userZoom = false;
    m_zoom = ZoomRatio{1, 1};
    UpdateScrollSizes();
    viewport()->update();
}

void CScopeView::DrawLiveFrame(QPainter& painter, const QRect& imageRect, const QRect& drawn)
{
    const TesvikFrame& f = *m_liveFrame;
    // A view over the frame's rows: the shared frame stays alive while the painter reads it.
    const QImage picture(f.pixels.data(), f.width, f.height, qsizetype(f.stride),
                         QImage::Format_BGR888);
    painter.save();
    painter.setClipRect(drawn);
    // Reductions are smoothed; enlargements show the pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom.value() < 1.0);
    if (f.topDown) {
        painter.drawImage(imageRect, picture);
    } else {
        painter.translate(imageRect.left(), imageRect.bottom() + 1);
        painter.scale(1, -1);
        painter.drawImage(QRect(0, 0, imageRect.width(), imageRect.height()), picture);
    }
    painter.restore();
    // What the capture library draws over the picture: scale bar, marker, texts, watermark.
    if (m_frame && m_frame->captureHandle()) {
        TesvikOverlay overlay;
        if (tesvik_get_overlay(m_frame->captureHandle(), &overlay)) {
            LiveOverlayPlacement where;
            where.image = imageRect;
            where.zoom = f.width > 0 ? double(imageRect.width()) / f.width : 1.0;
            where.microscope = !TheViewServices().astronomy;
            where.now = QDateTime::currentDateTime();
            painter.save();
            painter.setClipRect(drawn);
            PaintLiveOverlay(painter, overlay, where);
            painter.restore();
        }
    }
    if (f.sequence != m_lastPaintedSequence) {
        m_lastPaintedSequence = f.sequence;
        ++m_framesPainted;
    }
}
