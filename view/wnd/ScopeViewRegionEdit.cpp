// CScopeView: moving and resizing the camera regions on the live picture and the grey box on any
// view with the mouse, and sending an edited region to the camera.
#include "view/wnd/ScopeView.h"

#include "video/LiveServices.h"
#include "video/LiveVideoGeometry.h"
#include "video/RegionEdit.h"
#include "view/ViewGeometry.h"
#include "view/wnd/ScopeFrame.h"

#include <cmath>

namespace {

// Handle squares are hit within this many pixels at 96 DPI.
constexpr double HandleHitHalf = 5;
// Regions narrower than this are not kept on cameras that refuse smaller boxes.
constexpr double VendorMinWidth = 32;

bool NetworkWhiteBalance(const CScopeFrame* frame)
{
    return frame && frame->source().kind == 2 &&
           (frame->networkDevice().flags & NetworkFlagWhiteBalanceRegion) != 0;
}

} // namespace

// SDK cameras (kind 1) report their own orientation. Network cameras are asked only if they have a
// white-balance region, since that is the one box they are sent. Everything else gets the default
// orientation.
SensorOrientation CScopeView::CameraOrientation() const
{
    if (!m_frame || !m_frame->cameraInterface())
        return {};
    if (m_frame->source().kind == 1)
        return ReadSensorOrientation(m_frame->cameraInterface(), TheLiveServices().cameraCalls);
    if (NetworkWhiteBalance(m_frame))
        return ReadNetworkOrientation(m_frame->cameraInterface(), TheLiveServices().network);
    return {};
}

// An SDK camera is sent the box on each call and commit makes no difference to it. A network
// camera is sent the box only when commit is true, which DragCameraRegion passes on release.
void CScopeView::ApplyWhiteBalanceRegion(bool commit)
{
    // IsLiveCameraView comes first because it also establishes that m_frame is set, which the rest
    // of the method dereferences.
    if (!IsLiveCameraView() || !m_frame->cameraInterface())
        return;
    const LiveVideoGeometry& g = TheLiveGeometry();
    // The stored box is in the coordinates of the picture as shown, so it is converted for the
    // camera's orientation and the live geometry before it is sent.
    const RegionRect camera =
        RegionToCamera(m_regions[CameraRegion::WhiteBalance], CameraOrientation(), g);
    if (m_frame->source().kind == 1)
        SendSdkRegion(CameraRegion::WhiteBalance, camera, m_frame->cameraInterface(),
                      TheLiveServices().cameraCalls);
    else if (commit && NetworkWhiteBalance(m_frame))
        SendNetworkWhiteBalance(camera, m_frame->cameraInterface(), TheLiveServices().network, g);
}

void CScopeView::ApplyBlackBalanceRegion()
{
    if (!IsLiveCameraView() || m_frame->source().kind != 1)
        return;
    const RegionRect camera = RegionToCamera(m_regions[CameraRegion::BlackBalance],
                                             CameraOrientation(), TheLiveGeometry());
    SendSdkRegion(CameraRegion::BlackBalance, camera, m_frame->cameraInterface(),
                  TheLiveServices().cameraCalls);
}

void CScopeView::ApplyExposureRegion()
{
    if (!IsLiveCameraView() || m_frame->source().kind != 1)
        return;
    const RegionRect camera =
        RegionToCamera(m_regions[CameraRegion::Exposure], CameraOrientation(), TheLiveGeometry());
    SendSdkRegion(CameraRegion::Exposure, camera, m_frame->cameraInterface(),
                  TheLiveServices().cameraCalls);
}

QRectF CScopeView::RegionClientRect(int32_t region) const
{
    // Subtracting the scroll position turns image placement into viewport coordinates, the same
    // space as the mouse points tested in RegionHandleAt.
    const QPoint origin = GetImageRect().topLeft() - scrollPosition();
    if (region == CameraRegion::GreyCalibration)
        return m_greyCalibration ? QRectF(GreyCalibrationRectInView().translated(origin))
                                 : QRectF();
    RegionRect r;
    // GetRegionRect refuses regions that are hidden or that this source does not keep. The empty
    // rectangle returned then makes RegionHandleAt report no handle, so such a box cannot be
    // grabbed.
    if (!GetRegionRect(region, r))
        return {};
    return QRectF(RegionRectInView(region, r, TheLiveGeometry()).translated(origin));
}

// These are the limits a drag is held to, in the same units as the stored box. The grey box uses
// the live picture size, or the still image's size on other views; without an image the bounds are
// empty.
QSizeF CScopeView::RegionEditBounds(int32_t region) const
{
    if (region != CameraRegion::GreyCalibration)
        return RegionBounds(TheLiveGeometry());
    // The grey box lives in pixels of the picture as shown.
    if (IsLiveOrPlaybackView()) {
        const LiveVideoGeometry& g = TheLiveGeometry();
        return QSizeF(GetLiveImageWidth(g), GetLiveImageHeight(g));
    }
    if (!m_image)
        return {};
    return QSizeF(m_image->header.biWidth, std::abs(m_image->header.biHeight));
}

QPointF CScopeView::RegionEditDelta(int32_t region, const QPoint& step) const
{
    if (region != CameraRegion::GreyCalibration)
        return RegionDragDelta(step, TheLiveGeometry());
    // The grey box is not binned: only the zoom converts the step.
    double num = m_zoom.numerator, den = m_zoom.denominator;
    if (IsLiveOrPlaybackView()) {
        num = TheLiveGeometry().displayNum;
        den = TheLiveGeometry().displayDen;
    }
    // Dividing by the zoom turns screen pixels into picture pixels: at a zoom of 1/2, a step of 10
    // becomes 10 * 2 / 1 = 20. A zero or negative term is replaced by 1, which avoids a division
    // by zero.
    return QPointF(step) * ((den > 0 ? den : 1) / (num > 0 ? num : 1));
}

int32_t CScopeView::RegionHandleAt(int32_t region, const QPoint& client) const
{
    const QRectF window = RegionClientRect(region);
    if (window.isEmpty())
        return RegionHandle::None;
    // The hit tolerance scales with the screen, so the 5 pixels at 96 DPI become 7.5 at 144 DPI.
    const QSizeF bounds = RegionEditBounds(region);
    const QRectF shown = QRectF(GetImageRect().translated(-scrollPosition()));
    return HitTestRegion(
        QPointF(client), window, shown,
        RegionCoversWhole(m_regions[size_t(region)], bounds.width(), bounds.height()),
        HandleHitHalf * logicalDpiX() / 96.0);
}

bool CScopeView::GreyBoxEditable() const
{
    // A live or playback view needs an open capture, while other views need an image that suits
    // grey calibration. In both cases the box must be switched on first.
    return m_greyCalibration && (IsLiveOrPlaybackView() ? m_frame && m_frame->captureHandle()
                                                        : HasGreyCalibrationImage());
}

bool CScopeView::GrabCameraRegion(const QPoint& client)
{
    // Any earlier grab is dropped before testing, so a press that hits nothing leaves -1 behind
    // and DragCameraRegion ignores the moves that follow.
    m_regionGrabbed = -1;
    m_regionHandle = -1;
    if (!IsPointNearImage(client))
        return false;
    auto grab = [this, &client](int32_t region) {
        const int32_t handle = RegionHandleAt(region, client);
        if (handle < 0)
            return false;
        m_regionGrabbed = region;
        m_regionHandle = handle;
        // This is the anchor for the first drag step, which is measured from the last point used
        // rather than from the start of the drag.
        m_regionLast = client;
        viewport()->setCursor(GetInteractionCursor(handle));
        return true;
    };
    // The grey box is offered first, on any view that shows it.
    if (GreyBoxEditable() && grab(CameraRegion::GreyCalibration))
        return true;
    if (!IsLiveCameraView() || m_regionsShown == 0)
        return false;
    // The ROI box is only offered where the camera can take an ROI.
    for (int32_t region : {CameraRegion::WhiteBalance, CameraRegion::BlackBalance,
                           CameraRegion::Exposure, CameraRegion::Roi}) {
        if (region == CameraRegion::Roi && !TheLiveGeometry().roiSupported)
            continue;
        // The first hit wins, so where boxes overlap the order of the list decides which one is
        // grabbed.
        if (grab(region))
            return true;
    }
    return false;
}

void CScopeView::DragCameraRegion(const QPoint& client, bool release)
{
    const int32_t region = m_regionGrabbed;
    const bool greyBox = region == CameraRegion::GreyCalibration;
    // The conditions of the grab are tested again on each step, because the capture can stop or
    // the grey box can be switched off while the button is still down.
    if (region < 0 || (greyBox ? !GreyBoxEditable() : !IsLiveCameraView()))
        return;
    const QPointF d = RegionEditDelta(region, client - m_regionLast);
    bool moved = false;
    // The anchor moves only when a step is large enough to use. Smaller steps leave it in place,
    // so slow movement adds up instead of being lost.
    if (std::abs(d.x()) >= 0.01 || std::abs(d.y()) >= 0.01) {
        m_regionLast = client;
        const QSizeF bounds = RegionEditBounds(region);
        // The box is edited in place through this reference, so the apply methods below read the
        // new values straight from m_regions.
        RegionRect& r = m_regions[size_t(region)];
        const int32_t before = m_regionHandle;
        // Dragging inside moves the box; other handles resize it. The grey box, SDK cameras and
        // the ROI resize without the minimum width, which applies to the remaining regions of
        // other sources.
        if (m_regionHandle == RegionHandle::Inside)
            moved = MoveRegionRect(d.x(), d.y(), r, bounds.width(), bounds.height());
        else if (greyBox || m_frame->source().kind == 1 || region == CameraRegion::Roi)
            moved =
                ResizeRegionRect(d.x(), d.y(), m_regionHandle, r, bounds.width(), bounds.height());
        else
            moved = ResizeRegionRectMin(d.x(), d.y(), m_regionHandle, r, bounds.width(),
                                        bounds.height(), VendorMinWidth);
        // A resize can hand back a different handle, and the cursor then has to follow it.
        if (m_regionHandle != before)
            viewport()->setCursor(GetInteractionCursor(m_regionHandle));
    }
    // SDK cameras follow every step; a network camera takes its box once, at the end.
    if (moved || release) {
        // A release sends the box even if the last step did not move it; otherwise a network
        // camera would miss an edit whose final event had no movement. The grey box has no branch
        // here, as it is not sent to the camera.
        if (region == CameraRegion::WhiteBalance)
            ApplyWhiteBalanceRegion(release);
        else if (region == CameraRegion::BlackBalance)
            ApplyBlackBalanceRegion();
        else if (region == CameraRegion::Exposure)
            ApplyExposureRegion();
        else if (region == CameraRegion::Roi)
            // The camera pane's ROI panel shows the box as the camera would take it.
            NotifyRoiBox();
    }
    if (moved)
        viewport()->update();
}

// Works like GrabCameraRegion but records no grab: it only sets the cursor. A false return means
// no box is under the point and the cursor was left alone.
bool CScopeView::SetRegionHoverCursor(const QPoint& client)
{
    if (!IsPointNearImage(client))
        return false;
    auto hover = [this, &client](int32_t region) {
        const int32_t handle = RegionHandleAt(region, client);
        if (handle < 0)
            return false;
        viewport()->setCursor(GetInteractionCursor(handle));
        return true;
    };
    if (GreyBoxEditable() && hover(CameraRegion::GreyCalibration))
        return true;
    if (!IsLiveCameraView() || m_regionsShown == 0)
        return false;
    for (int32_t region : {CameraRegion::WhiteBalance, CameraRegion::Exposure,
                           CameraRegion::BlackBalance, CameraRegion::Roi}) {
        if (region == CameraRegion::Roi && !TheLiveGeometry().roiSupported)
            continue;
        if (hover(region))
            return true;
    }
    return false;
}
