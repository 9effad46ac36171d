// CScopeFrame: the camera's ROI, rotation and binning in the live geometry, and turning the
// camera picture from the camera pane.
#include "view/wnd/ScopeFrame.h"

#include "video/CameraRegions.h"
#include "video/LiveServices.h"
#include "video/LiveVideoGeometry.h"
#include "view/wnd/ScopeView.h"

#include <algorithm>
#include <cstring>

// Refreshes the ROI part of the shared live geometry. UpdateVideoGeometry stores the video size
// before calling it, because a source without an SDK camera gets videoWidth by videoHeight as its
// ROI.
void CScopeFrame::ReadCameraGeometry()
{
    LiveVideoGeometry& g = TheLiveGeometry();
    if (m_source.kind == 1 && m_cameraInterface) {
        ReadSdkCameraGeometry(m_cameraInterface, TheLiveServices().cameraCalls, g);
        return;
    }
    // Other sources deliver their whole picture, unturned and unbinned.
    SetLiveRoiGeometry(g, 0, 0, g.videoWidth, g.videoHeight);
}

void CScopeFrame::SetLiveRotation(int32_t angle, bool force)
{
    const CameraRegionCalls& calls = TheLiveServices().cameraCalls;
    if (m_source.kind != 1 || !m_cameraInterface || !m_captureHandle)
        return;
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
        return;
    // Without force, a camera whose angle cannot be read is left alone, just like one already at
    // that angle.
    if (!force) {
        int32_t current = 0;
        if (!calls.getOption ||
            calls.getOption(m_cameraInterface, CameraOptionRotate, &current) < 0 ||
            current == angle)
            return;
    }
    m_view->CancelLiveSelection();
    TheLiveGeometry().rotation = uint32_t(angle);
    if (calls.putOption)
        calls.putOption(m_cameraInterface, CameraOptionRotate, angle);
    // The regions are read again only after the camera has been given the new angle, and the view
    // is laid out last.
    m_view->LoadCameraRegions();
    m_view->RelayoutLiveView();
}

void CScopeFrame::SetLiveBinning(int32_t value, bool force)
{
    const CameraRegionCalls& calls = TheLiveServices().cameraCalls;
    if (m_source.kind != 1 || !m_cameraInterface || !m_captureHandle)
        return;
    if (!force) {
        int32_t current = 1;
        if (!calls.getOption ||
            calls.getOption(m_cameraInterface, CameraOptionBinning, &current) < 0 ||
            current == value)
            return;
    }
    LiveVideoGeometry& g = TheLiveGeometry();
    // Taken before the bin changes, since PutLiveSizeIfChanged compares the new size with these.
    const int32_t widthBefore = GetLiveImageWidth(g), heightBefore = GetLiveImageHeight(g);
    m_view->CancelLiveSelection();
    // Only the low four bits are the factor: 0x82 gives 2, while 0x80 gives 0 and is raised to 1,
    // so the bin never falls below 1.
    g.bin = std::max(1, value & 0xF);
    // The capture library delivers the binned size; the camera takes the whole value (the
    // method bits too).
    PutLiveSizeIfChanged(widthBefore, heightBefore);
    if (calls.putOption)
        calls.putOption(m_cameraInterface, CameraOptionBinning, value);
    m_view->LoadCameraRegions();
    ApplyLiveMeasureResolution();
    m_view->RelayoutLiveView();
    UpdateScaleOverlay();
}

void CScopeFrame::ReadAutofocusZone()
{
    if (m_source.kind != 1 || !m_cameraInterface || !m_source.model)
        return;
    // The model record's flag word at byte 8.
    uint64_t flags = 0;
    // Copied bytewise, so the record needs no particular alignment for a 64-bit read.
    std::memcpy(&flags, reinterpret_cast<const uint8_t*>(m_source.model) + 8, sizeof flags);
    const AfZoneSetup af = ReadSdkAfZone(m_cameraInterface, TheLiveServices().cameraCalls, flags);
    m_view->SetAfGrid(af.cols, af.rows);
    // A negative zone leaves the view's zone as it is; the grid is set either way.
    if (af.zone >= 0)
        m_view->SetAfZone(af.zone);
}
