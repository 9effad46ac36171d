// CScopeView: the drawn ROI box mapped to the camera and applied as its ROI.
#include "view/wnd/ScopeView.h"

#include "platform/tesvik/TesvikSource.h"
#include "video/LiveServices.h"
#include "video/LiveVideoGeometry.h"
#include "video/RegionEdit.h"
#include "view/wnd/ScopeFrame.h"

namespace {

bool IsSdkCamera(const CScopeFrame* frame)
{
    return frame->source().kind == 1 && frame->cameraInterface();
}

} // namespace

bool CScopeView::MapSelectionToSensor(SensorRect& out) const
{
    if (!m_frame)
        return false;
    const bool sdk = IsSdkCamera(m_frame);
    SensorOrientation flip;
    if (sdk) {
        flip = ReadSensorOrientation(m_frame->cameraInterface(), TheLiveServices().cameraCalls);
    } else if (m_frame->source().kind == 3) {
        const int32_t bits = tesvik_get_flip(m_frame->captureHandle());
        flip.hflip = (bits & 0x1) != 0;
        flip.vflip = (bits & 0x2) != 0;
    }
    // The rotation comes from the live geometry, not from the camera's reading.
    flip.rotation = 0;
    const auto mapped =
        ::MapSelectionToSensor(m_regions[CameraRegion::Roi], flip, TheLiveGeometry(),
                               sdk ? SdkRoiMinimumExclusive : OtherRoiMinimumExclusive);
    if (!mapped)
        return false;
    out = *mapped;
    return true;
}

void CScopeView::ApplyLiveRoi(const SensorRect& asked)
{
    if (!IsLiveCameraView())
        return;
    // An empty rectangle (an all-zero preset) is the whole picture, as the camera takes it;
    // stored as it stands it would leave an ROI of no pixels in the live geometry.
    const LiveVideoGeometry& before = TheLiveGeometry();
    const SensorRect rect = asked.width() > 0 && asked.height() > 0
                                ? asked
                                : SensorRect{0, 0, before.videoWidth, before.videoHeight};
    const bool sdk = IsSdkCamera(m_frame);
    const TesvikHandle handle = m_frame->captureHandle();
    const CameraRegionCalls& calls = TheLiveServices().cameraCalls;
    void* camera = m_frame->cameraInterface();

    // The camera already has it: nothing to do. A failed reading counts as different.
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool read = false;
    if (sdk) {
        uint32_t ux = 0, uy = 0, uw = 0, uh = 0;
        read = calls.getRoi && calls.getRoi(camera, &ux, &uy, &uw, &uh) >= 0;
        x = int32_t(ux), y = int32_t(uy), w = int32_t(uw), h = int32_t(uh);
    } else {
        read = tesvik_get_roi(handle, &x, &y, &w, &h) >= 0;
    }
    if (read && x == rect.left && y == rect.top && w == rect.width() && h == rect.height())
        return;

    LiveVideoGeometry& g = TheLiveGeometry();
    const int32_t widthBefore = GetLiveImageWidth(g), heightBefore = GetLiveImageHeight(g);
    CancelLiveSelection();
    SetLiveRoiGeometry(g, rect.left, rect.top, rect.width(), rect.height());
    // The results are not checked: the record already holds the new ROI.
    if (sdk) {
        m_frame->PutLiveSizeIfChanged(widthBefore, heightBefore);
        if (calls.putRoi)
            calls.putRoi(camera, uint32_t(rect.left), uint32_t(rect.top),
                         uint32_t(rect.width()), uint32_t(rect.height()));
    } else {
        tesvik_put_roi(handle, rect.left, rect.top, rect.width(), rect.height());
    }
    LoadCameraRegions();
    RelayoutLiveView();
}

void CScopeView::SetLiveRoiBox(const RegionRect& box)
{
    if (!IsLiveCameraView())
        return;
    m_regions[CameraRegion::Roi] = box;
    viewport()->update();
    NotifyRoiBox();
}

void CScopeView::NotifyRoiBox() const
{
    if (IsLiveCameraView() && TheLiveServices().roiSelectionChanged)
        TheLiveServices().roiSelectionChanged(
            RegionToCamera(m_regions[CameraRegion::Roi], CameraOrientation(), TheLiveGeometry()));
}
