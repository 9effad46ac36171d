// CScopeFrame: the capture command and still requests. A camera with a still road is asked for a
// still that comes back later by message; every request ends by one rule (EndStillRequest),
// with the picture, a failure the user is told of, a wait that ran out, or the source closing.
#include "view/wnd/ScopeFrame.h"

#include "camerapane/CameraState.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageWindow.h"
#include "video/LiveServices.h"
#include "video/StillRequest.h"
#include "view/ViewServices.h"
#include "view/wnd/LiveCommandIds.h"
#include "view/wnd/ScopeView.h"

namespace {

constexpr int32_t FormatRaw = 1;

} // namespace

int32_t CScopeFrame::CaptureFormatOfSource() const
{
    // An SDK camera captures in the camera pane's format (RGB24, RAW or RGB48); other sources
    // give pictures only.
    const LiveServices& s = TheLiveServices();
    if (m_source.kind != 1 || !s.captureFormatIndex)
        return LiveGrabFormatRgb24;
    const int32_t format = int32_t(s.captureFormatIndex());
    return format >= 0 && format <= 2 ? format : LiveGrabFormatRgb24;
}

bool CScopeFrame::CanGrabImage() const
{
    if (!m_captureHandle || m_stillPending)
        return false;
    if (m_stillByCallback)
        return true;
    return tesvik_can_grab(m_captureHandle, LiveGrabFormatRgb24) != 0 ||
           tesvik_can_grab_still(m_captureHandle) != 0;
}

void CScopeFrame::Capture()
{
    if (!m_captureHandle)
        return;
    if (m_stillByCallback || tesvik_can_grab_still(m_captureHandle))
        SnapStill(0);
    else
        CaptureImage();
}

PackedDibPtr CScopeFrame::GrabFrameInCaptureFormat(CaptureMetadata* metadata)
{
    const int32_t format = CaptureFormatOfSource();
    PackedDibPtr image = GrabImage(false, format, metadata, true);
    // A picture is there whenever a capture may start; RAW and RGB48 frames only while the
    // camera streams in that format.
    if (!image && format != LiveGrabFormatRgb24)
        ViewMessageBox(StillFailureText(StillFailure::Unreadable), MsgBox::IconExclamation, this);
    return image;
}

void CScopeFrame::QuickCapture()
{
    if (!m_captureHandle || m_stillPending)
        return;
    if (m_stillByCallback || tesvik_can_grab_still(m_captureHandle)) {
        SnapStill(2);
        return;
    }
    CaptureMetadata metadata{};
    SaveCapturedFrame(GrabFrameInCaptureFormat(&metadata), metadata, 2, false);
}

void CScopeFrame::BeginStillRequest(int32_t format)
{
    m_stillPending = true;
    m_stillFormat = format;
    SetCameraStateFlag(CameraStateFlags::StillPending, true);
    // The still's exposure runs before it comes: the wait grows with it.
    uint64_t exposureUs = 0;
    int32_t fields = 1;
    const LiveServices& s = TheLiveServices();
    if (m_source.kind == 1 && m_cameraInterface) {
        if (s.cameraReadings)
            exposureUs = s.cameraReadings(m_cameraInterface,
                                          reinterpret_cast<const void*>(m_source.model), true)
                             .exposureMicroseconds.value_or(0);
        if (s.cameraFieldCount)
            fields = s.cameraFieldCount(m_cameraInterface);
    }
    m_stillWaitMs = StillWaitMilliseconds(exposureUs, fields);
    m_window->SetTimer(LiveTimer::StillWait, m_stillWaitMs);
}

void CScopeFrame::EndStillRequest(const QString& failure)
{
    if (!m_stillPending)
        return;
    // The window is free again before anything is shown: a message box or a save dialog may stay
    // up for long.
    m_stillPending = false;
    m_window->KillTimer(LiveTimer::StillWait);
    SetCameraStateFlag(CameraStateFlags::StillPending, false);
    if (TheViewServices().updateCommandUi)
        TheViewServices().updateCommandUi();
    if (!failure.isEmpty())
        ViewMessageBox(failure, MsgBox::IconExclamation, this);
}

void CScopeFrame::OnStillWaitOver()
{
    if (!m_stillPending)
        return;
    // A still that comes after this is dropped; a network camera's is dropped here.
    if (m_captureHandle && !m_stillByCallback)
        tesvik_cancel_still(m_captureHandle);
    EndStillRequest(StillFailureText(StillFailure::TimedOut, m_stillWaitMs));
}

bool CScopeFrame::SnapStill(int32_t mode)
{
    if ((m_kind != ViewLive && m_kind != ViewPlayback) || m_stillPending || !m_captureHandle)
        return false;
    const int32_t format = CaptureFormatOfSource();
    BeginStillRequest(format);
    if (m_stillByCallback) {
        // The network library calls back on its own thread; the still comes back as 2137.
        const NetworkCameraCalls& net = TheLiveServices().network;
        if (m_cameraInterface && net.capture &&
            net.capture(m_cameraInterface, 0, &OnNetworkStillCallback,
                        reinterpret_cast<void*>(intptr_t(mode))) >= 0)
            return true;
    } else if (tesvik_grab_still(m_captureHandle, format == FormatRaw ? 1 : 0, mode)) {
        return true;
    }
    EndStillRequest(StillFailureText(StillFailure::Refused));
    return false;
}

void CScopeFrame::OnStillDone(int32_t mode, uint32_t reason)
{
    // A still given up (its wait ran out) or of a source that closed meanwhile.
    if (!m_stillPending)
        return;
    if (reason != 0) {
        EndStillRequest(StillFailureText(StillFailure::NotHanded, 0, reason));
        return;
    }
    CaptureMetadata metadata{};
    PackedDibPtr image = GrabImage(true, m_stillFormat, &metadata, true);
    if (!image) {
        EndStillRequest(StillFailureText(StillFailure::Unreadable));
        return;
    }
    EndStillRequest();
    if (mode == 0)
        ShowCapturedImage(std::move(image), metadata, true);
    else if (mode >= 1 && mode <= 3)
        SaveCapturedFrame(std::move(image), metadata, mode, true);
}

void CScopeFrame::CaptureImage()
{
    CaptureMetadata metadata{};
    if (PackedDibPtr image = GrabFrameInCaptureFormat(&metadata))
        ShowCapturedImage(std::move(image), metadata, false);
}

void CScopeFrame::ShowCapturedImage(PackedDibPtr image, const CaptureMetadata& metadata,
                                    bool still)
{
    if (!image)
        return;
    if (image->header.biCompression != 0) {
        // A raw mosaic is no picture to show: it is saved as the camera gave it (as DNG, or as
        // FITS in the astronomy edition), with its metadata.
        m_view->SaveFrameAs(image.get(), 0, &metadata);
        return;
    }
    // The new window measures in the live calibration, scaled to the frame or still it shows.
    const double scale = CaptureResolution(still);
    if (scale > 0 && TheLiveServices().openScaledImage)
        TheLiveServices().openScaledImage(std::move(image), metadata, scale);
    else if (TheLiveServices().openCapturedImage)
        TheLiveServices().openCapturedImage(std::move(image), metadata);
}
