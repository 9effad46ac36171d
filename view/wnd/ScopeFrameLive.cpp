// CScopeFrame: the live source: device selection, opening through the capture library, the
// title, closing, and grabbing stills.
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/St4Dlg.h"

#include "camerapane/CameraState.h"
#include "image/CaptureDpi.h"
#include "image/ImageMemory.h"
#include "multiimage/wnd/DialogColorComposite.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/LiveOverlay.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/WindowMessages.h"
#include "video/LiveMessages.h"
#include "video/LiveOverlayPainter.h"
#include "video/LiveServices.h"
#include "video/LiveVideoGeometry.h"
#include "video/TriggerState.h"
#include "view/ViewServices.h"
#include "view/wnd/LiveCommandIds.h"
#include "view/wnd/ScopeRuler.h"
#include "view/wnd/ScopeView.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

QPointer<CScopeFrame>& LiveFramePointer()
{
    static QPointer<CScopeFrame> frame;
    return frame;
}

} // namespace

CScopeFrame* LiveFrame()
{
    return LiveFramePointer().data();
}

void CScopeFrame::registerLiveMessages()
{
    // A later live window replaces the pointer; the pointer clears itself with its window.
    LiveFramePointer() = this;
    ResetLiveGeometry(TheLiveGeometry());
    m_window->onMessage(LiveMsg::DeviceSelected, [this](WindowMessage& m) -> intptr_t {
        if (auto record = m.takeBlock<StreamRecord>())
            OnDeviceSelected(std::move(*record));
        return 0;
    });
    m_window->onMessage(LiveMsg::VideoFile, [this](WindowMessage& m) -> intptr_t {
        if (auto path = m.takeBlock<QString>())
            OnVideoFile(std::move(*path), m.wParam != 0);
        return 0;
    });
    m_window->onMessage(LiveMsg::OverlayChanged, [this](WindowMessage& m) -> intptr_t {
        OnOverlayChanged(m.wParam);
        return 0;
    });
    m_window->onMessage(LiveMsg::OpenSource, [this](WindowMessage&) -> intptr_t {
        OnOpenSource();
        return 0;
    });
    m_window->onMessage(LiveMsgs::TimeLapse, [this](WindowMessage& m) -> intptr_t {
        OnTimeLapseMessage(m.wParam);
        return 0;
    });
    m_window->onTimer([this](uint32_t id) { OnTimer(id); });
    m_window->onMessage(LiveMsg::MagnificationChanged, [this](WindowMessage&) -> intptr_t {
        // Rulers, scale bar and view follow the active calibration.
        ApplyLiveCalibration();
        m_view->viewport()->update();
        return 0;
    });
    m_window->onMessage(LiveMsg::VideoSize, [this](WindowMessage&) -> intptr_t {
        ApplyLiveCalibration();
        m_view->viewport()->update();
        return 0;
    });
}

void CScopeFrame::OnDeviceSelected(StreamRecord record)
{
    if (record.address.isEmpty())
        return;
    if (m_captureHandle) {
        // A source that runs or pauses keeps running; the selection is dropped.
        const int32_t state = tesvik_get_state(m_captureHandle);
        if (state != 0 && state != 3)
            return;
        CloseSource();
    }
    if (m_openPending)
        return;
    m_source = std::move(record);
    PostMessage(handle(), LiveMsg::OpenSource, 0, 0);
}

void CScopeFrame::OnVideoFile(QString path, bool url)
{
    if (path.isEmpty() || m_captureHandle || m_openPending)
        return;
    m_source = StreamRecord{path, path, url ? 6 : 4, 0, 0};
    PostMessage(handle(), LiveMsg::OpenSource, 0, 0);
}

void CScopeFrame::CloseSource()
{
    // The guide window stops its pulse while the camera is still there.
    delete m_st4;
    if (!m_captureHandle)
        return;
    // The live composite hooks this source's frames and asks its camera for exposures: it
    // closes while both are still there, and a new source starts without it.
    if (CDialogColorComposite* composite = CDialogColorComposite::LiveInstance();
        composite && composite->liveCaptureHandle() == m_captureHandle)
        composite->CloseForLostSource();
    // A running series ends with its window's source; a recording completes its file when
    // the source is freed.
    if (m_timeLapseRunning)
        ToggleTimeLapse();
    m_batchActive = false;
    StopLiveTimers();
    SetCameraStateFlag(CameraStateBit::Recording, false);
    StartExposureProgress(0, 0);
    // The camera pane's panels hear that the source goes while its camera is still theirs:
    // what they keep in the camera (the trigger-mode exposure typed last) goes in now.
    SetCameraStateFlag(CameraStateFlags::SourceClosing, false);
    // The histogram pane lets go of this camera before it closes.
    if (m_cameraInterface && TheViewServices().attachHistogramCamera)
        TheViewServices().attachHistogramCamera(m_cameraInterface, -1);
    m_cameraInterface = nullptr;
    if (TheLiveServices().notifyCameraOpened)
        TheLiveServices().notifyCameraOpened(0, nullptr, 0, 0, nullptr);
    if (TheLiveServices().sourceClosing)
        TheLiveServices().sourceClosing(m_captureHandle);
    tesvik_free(m_captureHandle);
    m_captureHandle = 0;
    SetSourceOpen(false);
}

void CScopeFrame::OnOpenSource()
{
    if (m_openPending || m_captureHandle)
        return;
    // A server that does not answer would hold the window: addresses open on a worker.
    if (m_source.kind == 5 || m_source.kind == 6) {
        OpenUrlSourceOnWorker();
        return;
    }
    const std::u16string id = m_source.address.toStdU16String();
    const std::u16string name = m_source.display.toStdU16String();
    const CaptureDevice device{id.c_str(), name.c_str(), m_source.kind, m_source.subKind,
                               reinterpret_cast<const void*>(m_source.model)};
    if (m_source.kind == 4)
        OnSourceCreated(tesvik_file(handle().id, m_view->handle().id, id.c_str()));
    else
        OnSourceCreated(tesvik_device(handle().id, m_view->handle().id, &device));
}

void CScopeFrame::PutOpeningTriggerMode()
{
    uint64_t flags = 0;
    if (m_source.kind == 1 && m_source.model)
        std::memcpy(&flags, reinterpret_cast<const uint8_t*>(m_source.model) + 8, sizeof flags);
    constexpr uint64_t TriggerFlags = 0x180000;
    if (!(flags & TriggerFlags)) {
        tesvik_put_trigger(m_captureHandle, 0, 0);
        return;
    }
    TriggerState& t = TheTriggerState();
    t.secondary = 0;
    const RegistryProfile* profile = TheViewServices().profile;
    const int32_t stored = profile ? profile->getInt(QStringLiteral("CameraTrigger"),
                                                     QStringLiteral("Trigger"), int32_t(t.mode))
                                   : int32_t(t.mode);
    t.mode = OpeningTriggerMode(TheLiveServices().hiddenMode, stored, flags);
    tesvik_put_trigger(m_captureHandle, t.mode, t.secondary);
}

void CScopeFrame::OnSourceCreated(TesvikHandle created)
{
    m_captureHandle = created;
    if (m_captureHandle) {
        SetSourceOpen(true);
        PutOpeningTriggerMode();
        const int32_t result = tesvik_start(m_captureHandle, nullptr);
        if (result < 0) {
            tesvik_free(m_captureHandle);
            m_captureHandle = 0;
            if (TheLiveServices().notifyCameraOpened)
                TheLiveServices().notifyCameraOpened(0, nullptr, 0, 0, nullptr);
            PostMessage(TheViewServices().mainFrame, LiveMsg::VideoOpenFailed,
                        uintptr_t(uint32_t(result)), MakeMessageBlock<QString>(m_sourceTitle));
        } else {
            m_cameraInterface = tesvik_get_interface(m_captureHandle, 0);
            StartLiveTimers();
            TheLiveGeometry().roiSupported = false;
            m_cameraFeatures = CameraOpenResult{};
            if (m_source.kind == 1 && m_cameraInterface && TheLiveServices().applyCameraSettings) {
                m_cameraFeatures = TheLiveServices().applyCameraSettings(
                    m_cameraInterface, reinterpret_cast<const void*>(m_source.model));
                TheLiveGeometry().roiSupported = m_cameraFeatures.roiSupported;
                ReadAutofocusZone();
            } else if (m_source.kind == 3) {
                // A video device takes an ROI when it can crop its picture.
                TheLiveGeometry().roiSupported =
                    tesvik_get_roi(m_captureHandle, nullptr, nullptr, nullptr, nullptr) >= 0;
            }
            LoadSequencerPlan();
            if (m_source.kind == 2)
                TakeNetworkDevice();
            if (TheLiveServices().notifyCameraOpened)
                TheLiveServices().notifyCameraOpened(
                    m_captureHandle, m_source.kind <= 2 ? m_cameraInterface : nullptr,
                    m_source.kind, 0, reinterpret_cast<const void*>(m_source.model));
            // A shown histogram pane follows the camera of the active window.
            if (m_view && m_view->IsActiveView())
                m_view->UpdateHistogramPane(true);
        }
    }
    if (m_captureHandle) {
        UpdateVideoGeometry();
        ShowPlaybackControls();
    }
    if (m_slider)
        RecalcLayout();
    PostMessage(TheViewServices().mainFrame, LiveMsg::KindVideo, 2, 0);
}

void CScopeFrame::OnLiveSizeChanged()
{
    if (m_captureHandle)
        UpdateVideoGeometry();
}

void CScopeFrame::UpdateVideoGeometry()
{
    LiveVideoGeometry& g = TheLiveGeometry();
    int32_t w = 0, h = 0;
    if (tesvik_video_size(m_captureHandle, &w, &h)) {
        SetLiveVideoSize(g, w, h, m_source.kind == 1 ? 1 : 0, m_source.kind == 1 ? 1 : 0);
        if (g.fullWidth < w || g.fullHeight < h) {
            g.fullWidth = w;
            g.fullHeight = h;
        }
    }
    ReadCameraGeometry();
    int32_t sw = 0, sh = 0;
    if (tesvik_still_size(m_captureHandle, &sw, &sh)) {
        g.stillWidth = sw;
        g.stillHeight = sh;
        g.stillMaxWidth = std::max(g.stillMaxWidth, sw);
        g.stillMaxHeight = std::max(g.stillMaxHeight, sh);
    }
    m_view->LoadCameraRegions();
    m_view->RefitLiveZoom();
    m_view->SyncLiveMeasureBounds();
    ApplyLiveCalibration();
}

void CScopeFrame::SetSourceOpen(bool open)
{
    const QString video = i18n_string(QStringLiteral("ids_video"));
    if (open) {
        if (m_source.address.isEmpty())
            return;
        QString name = m_source.display;
        if (m_source.kind == 4) {
            const QString file = QFileInfo(name).fileName();
            if (!file.isEmpty())
                name = file;
        }
        m_sourceTitle = name.left(255);
        const QString title = QStringLiteral("%1 [%2]").arg(video, m_sourceTitle).left(512);
        if (m_created)
            setWindowTitle(title);
        return;
    }
    if (m_created)
        setWindowTitle(video);
    m_sourceTitle.clear();
    // A still asked for goes with the source: nothing is waited for any more.
    EndStillRequest();
    m_networkDevice = NetworkDeviceRecord{};
    m_stillByCallback = false;
    ResetLiveGeometry(TheLiveGeometry());
    m_view->ClearLiveView();
}

void CScopeFrame::OnCaptureEnded(int32_t code)
{
    if (!m_captureHandle)
        return;
    tesvik_stop(m_captureHandle, code);
    // The message that the camera is gone tells why a still asked for does not come.
    EndStillRequest();
    // A recording is completed (its index written) before the user is told: the message box
    // may stay open for long, and a crash meanwhile would lose the file.
    if (tesvik_fcapturing(m_captureHandle))
        tesvik_stop_capture(m_captureHandle);
    m_batchActive = false;
    m_window->KillTimer(LiveTimer::NextBatchRecording);
    FollowRecordingState();
    // The camera is gone: the pane shows that no camera is open while the message is up.
    const QString title = m_sourceTitle;
    CloseSource();
    // The main frame closes the window and says why; the title goes with the message.
    PostMessage(TheViewServices().mainFrame, LiveMsg::CameraLost, uintptr_t(uint32_t(code)),
                MakeMessageBlock<QString>(title));
}

PackedDibPtr CScopeFrame::GrabImage(bool still, int32_t format, CaptureMetadata* metadata,
                                    bool crop)
{
    // RGB24, RAW (the camera's mosaic) or RGB48.
    if (!m_captureHandle || format < 0 || format > 2)
        return nullptr;
    const LiveVideoGeometry& g = TheLiveGeometry();
    int32_t width = still ? g.stillWidth : GetLiveImageWidth(g);
    int32_t height = still ? g.stillHeight : GetLiveImageHeight(g);
    if (!still && m_view->liveFrame()) {
        // The frame on screen decides the size (a size change may not be reported yet).
        width = m_view->liveFrame()->width;
        height = m_view->liveFrame()->height;
    }
    if (width <= 0 || height <= 0)
        return nullptr;
    // The still may come in another size than asked for; room for the larger of both.
    const int64_t maxWidth = std::max<int64_t>(width, g.stillMaxWidth);
    const int64_t maxHeight = std::max<int64_t>(height, g.stillMaxHeight);
    const int64_t stride = DibStride(maxWidth, format == 2 ? 48 : 24);
    const int64_t bytes = stride * maxHeight;
    if (bytes <= 0 || bytes > MaxDibImageBytes)
        return nullptr;
    const size_t blockSize = sizeof(BitmapInfoHeader) + size_t(bytes);
    PackedDibPtr image(static_cast<PackedDib*>(AllocateZeroedImageMemory(blockSize)));
    if (!image)
        return nullptr;
    uint8_t info[40] = {};
    if (!tesvik_grab(m_captureHandle, image.get(), info,
                     uint32_t(std::min<size_t>(blockSize, UINT32_MAX)), format, still ? 1 : 0, 0, 0,
                     0, 0))
        return nullptr;
    // The Capture page's DPI, as the header keeps it: pixels per metre.
    ApplyCaptureDpi(image.get());
    if (image->header.biBitCount == 24)
        BurnOverlayIntoCapture(image.get());

    if (metadata) {
        GrabbedFrameInfo frame;
        std::memcpy(&frame.flag, info + 8, 4);
        std::memcpy(&frame.sequence, info + 12, 4);
        std::memcpy(&frame.timestamp, info + 16, 8);
        CaptureMetadataInput in;
        in.cameraKind = m_source.kind;
        if (m_source.kind == 1 && m_cameraInterface && TheLiveServices().cameraReadings)
            in.camera = TheLiveServices().cameraReadings(
                m_cameraInterface, reinterpret_cast<const void*>(m_source.model), still);
        if (in.camera.model.isEmpty())
            in.camera.model = m_source.display;
        in.frame = &frame;
        in.softwareBinning = std::max(1, g.bin);
        in.now = QDateTime::currentDateTime();
        in.enabled = TheLiveServices().metadataEnabled;
        in.text = TheLiveServices().metadataText;
        FillCaptureMetadata(*metadata, in);
    }

    // The selection of a video grab cuts the picture.
    const QRectF selection = m_view->selection();
    const int32_t w = image->header.biWidth, h = image->header.biHeight;
    // A raw mosaic is never cut.
    if (!crop || still || format == 1 || !m_view->hasFlag(ViewFlag::SelectionShown) ||
        selection.isEmpty())
        return image;
    const QRect r =
        QRect(QPoint(int(selection.left() + 0.5), int(selection.top() + 0.5)),
              QPoint(int(selection.right() + 0.5) - 1, int(selection.bottom() + 0.5) - 1))
            .intersected(QRect(0, 0, w, h));
    if (r.isEmpty() || r == QRect(0, 0, w, h))
        return image;
    const int bitCount = image->header.biBitCount;
    const size_t pixelBytes = bitCount == 24 ? 3 : 6;
    PackedDibPtr cut = AllocateDib(r.width(), r.height(), bitCount);
    if (!cut)
        return image;
    cut->header.biXPelsPerMeter = image->header.biXPelsPerMeter;
    cut->header.biYPelsPerMeter = image->header.biYPelsPerMeter;
    for (int32_t y = 0; y < r.height(); ++y) {
        // Stored rows are bottom-up: picture row t is stored row h - 1 - t.
        const uint8_t* src =
            DibStoredRow(image.get(), h - 1 - (r.top() + y)) + size_t(r.left()) * pixelBytes;
        uint8_t* dst = DibStoredRow(cut.get(), r.height() - 1 - y);
        std::memcpy(dst, src, size_t(r.width()) * pixelBytes);
    }
    return cut;
}

void CScopeFrame::BurnOverlayIntoCapture(PackedDib* image) const
{
    if (!image || !m_captureHandle || !marker_get_captureafter())
        return;
    TesvikOverlay overlay;
    if (!tesvik_get_overlay(m_captureHandle, &overlay))
        return;
    // The overlay is laid out in video pixels; a still of another size scales it.
    const int32_t videoWidth = GetLiveImageWidth(TheLiveGeometry());
    const double zoom = videoWidth > 0 ? double(image->header.biWidth) / videoWidth : 1.0;
    BurnLiveOverlay(image, overlay, zoom, !TheViewServices().astronomy,
                    QDateTime::currentDateTime());
}
