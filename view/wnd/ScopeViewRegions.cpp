// CScopeView: the camera's measuring regions, the ROI box and the autofocus zone over the live
// picture.
#include "view/wnd/ScopeView.h"

#include "platform/i18n/I18n.h"
#include "video/CameraRegions.h"
#include "video/LiveServices.h"
#include "video/LiveVideoGeometry.h"
#include "video/RegionEdit.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"

#include <QDateTime>
#include <QPainter>

namespace {

// How long a chosen autofocus zone stays on the picture.
constexpr qint64 AfZoneShownMs = 3000;
// Half the side of a handle, so each square spans 3 pixels either side of its point on the box.
constexpr int HandleHalf = 3;

// The caption is a key for i18n_string, not display text; DrawCameraRegions looks it up when
// painting.
struct RegionLook {
    QColor colour;
    const char* caption;
};

RegionLook LookOf(int32_t region)
{
    switch (region) {
    case CameraRegion::Exposure:
        return {QColor(0, 255, 0), "ids_exposure"};
    case CameraRegion::WhiteBalance:
        return {QColor(255, 0, 0), "ids_whitebalance"};
    case CameraRegion::Roi:
        return {QColor(0, 0, 255), "ids_roi"};
    case CameraRegion::BlackBalance:
        return {QColor(255, 0, 128), "ids_blackbalance"};
    default:
        return {QColor(128, 128, 128), ""};
    }
}

} // namespace

// Many callers use m_frame right after this returns true, so the test for a set frame has to stay
// part of it.
bool CScopeView::IsLiveCameraView() const
{
    return m_kind == ViewLive && m_frame && m_frame->captureHandle() != 0;
}

void CScopeView::LoadCameraRegions()
{
    if (!IsLiveCameraView())
        return;
    const LiveVideoGeometry& g = TheLiveGeometry();
    void* camera = m_frame->cameraInterface();
    if (m_frame->source().kind == 1 && camera) {
        // An SDK camera supplies its regions in one array, which overwrites the start of m_regions
        // in index order. Edits that were not sent to the camera are replaced.
        const auto regions = LoadSdkCameraRegions(camera, TheLiveServices().cameraCalls, g);
        std::copy(regions.begin(), regions.end(), m_regions.begin());
    } else {
        // A network camera with a white-balance box keeps it in its parameters.
        if (m_frame->source().kind == 2 && camera &&
            (m_frame->networkDevice().flags & NetworkFlagWhiteBalanceRegion))
            m_regions[CameraRegion::WhiteBalance] =
                LoadNetworkWhiteBalance(camera, TheLiveServices().network, g);
        // Sources without regions of their own: the ROI box covers the picture.
        const float w = float(g.roiActive ? g.roiWidth : g.videoWidth);
        const float h = float(g.roiActive ? g.roiHeight : g.videoHeight);
        // A quarter turn exchanges the sides: a 1920 x 1080 picture at 90 degrees gives a box of
        // 1080 x 1920. The last two values of the box are its right and bottom edges, equal to the
        // size here because it starts at 0, 0.
        const bool swapped = g.rotation == 90 || g.rotation == 270;
        m_regions[CameraRegion::Roi] = {0, 0, swapped ? h : w, swapped ? w : h};
    }
    viewport()->update();
}

void CScopeView::ShowCameraRegion(int32_t region, bool show)
{
    if (region < 0 || region > CameraRegion::BlackBalance)
        return;
    // Each region owns the bit at its own index, so index 2 is mask 4. GetRegionRect tests the
    // same bit.
    const uint32_t bit = 1u << region;
    m_regionsShown = show ? (m_regionsShown | bit) : (m_regionsShown & ~bit);
    // Showing a region reads the boxes again, so what appears reflects the camera's current
    // settings rather than values left from earlier.
    if (show)
        LoadCameraRegions();
    viewport()->update();
}

// On a false return, out is left untouched. The grey box is handed out without any visibility
// test, so callers such as RegionClientRect check m_greyCalibration themselves.
bool CScopeView::GetRegionRect(int32_t region, RegionRect& out) const
{
    if (region == CameraRegion::GreyCalibration) {
        out = m_regions[CameraRegion::GreyCalibration];
        return true;
    }
    if (region < 0 || region > CameraRegion::BlackBalance || !IsLiveCameraView() ||
        !(m_regionsShown & (1u << region)))
        return false;
    // Only SDK cameras keep exposure and black-balance boxes; network cameras may keep a
    // white-balance box; the ROI box any source.
    const int32_t kind = m_frame->source().kind;
    const bool networkWhiteBalance =
        kind == 2 && region == CameraRegion::WhiteBalance &&
        (m_frame->networkDevice().flags & NetworkFlagWhiteBalanceRegion) != 0;
    if (kind != 1 && region != CameraRegion::Roi && !networkWhiteBalance)
        return false;
    out = m_regions[size_t(region)];
    return true;
}

void CScopeView::SetAfZone(int32_t zone)
{
    m_afZone = zone;
    // DrawAfZone compares this time with the clock and stops drawing after 3000 ms. The
    // single-shot repaint comes 50 ms later than that, so by then the zone has expired and the
    // repaint removes it. Without it the zone would stay until something else caused a repaint.
    m_afZoneTick = QDateTime::currentMSecsSinceEpoch();
    viewport()->update();
    // Repaint once more when the zone is due to go.
    QTimer::singleShot(AfZoneShownMs + 50, viewport(), [this] { viewport()->update(); });
}

// Only stores the grid that DrawAfZone uses to turn a zone number into a rectangle; it does not
// repaint.
void CScopeView::SetAfGrid(int32_t cols, int32_t rows)
{
    m_afCols = cols;
    m_afRows = rows;
}

void CScopeView::DrawCameraRegions(QPainter& painter, const QPoint& origin)
{
    if (!IsLiveCameraView() || m_regionsShown == 0)
        return;
    const LiveVideoGeometry& g = TheLiveGeometry();
    const QRect client = viewport()->rect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int32_t region = 0; region <= CameraRegion::BlackBalance; ++region) {
        RegionRect r;
        if (!GetRegionRect(region, r))
            continue;
        // The box is placed by the same conversion RegionClientRect uses, which keeps the drawn
        // outline and the mouse hit area together.
        const QRect rect = RegionRectInView(region, r, g).translated(origin);
        if (rect.isEmpty())
            continue;
        const RegionLook look = LookOf(region);
        QString caption = i18n_string(look.caption);
        if (region == CameraRegion::Roi) {
            const QSize size = RoiCaptionSize(r, g);
            caption = QStringLiteral("%1 (%2%3%4)")
                          .arg(caption)
                          .arg(size.width())
                          .arg(i18n_string("ids_mul"))
                          .arg(size.height());
        }
        // Clipping to the viewport keeps the edges and handles of an oversized box in sight. The
        // -1 is needed because drawRect paints its right and bottom lines one pixel beyond the
        // rectangle's own edge. A box wholly outside becomes empty and DrawRegion skips it.
        DrawRegion(painter, rect & client.adjusted(0, 0, -1, -1), look.colour, caption);
    }
    painter.restore();
}

void CScopeView::DrawRegion(QPainter& painter, const QRect& rect, const QColor& colour,
                            const QString& caption)
{
    if (rect.isEmpty())
        return;
    painter.setPen(QPen(colour, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    // Eight hollow handles, inverted against the picture.
    painter.save();
    // XOR with white flips each colour bit underneath, so the handles stand out on both dark and
    // bright areas. The inner save and restore keep this mode away from the caption.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 0));
    const QPoint c = rect.center();
    const QPoint points[] = {rect.topLeft(),     QPoint(c.x(), rect.top()),
                             rect.topRight(),    QPoint(rect.right(), c.y()),
                             rect.bottomRight(), QPoint(c.x(), rect.bottom()),
                             rect.bottomLeft(),  QPoint(rect.left(), c.y())};
    for (const QPoint& p : points)
        painter.drawRect(
            QRect(p.x() - HandleHalf, p.y() - HandleHalf, 2 * HandleHalf, 2 * HandleHalf));
    painter.restore();
    // The caption sits on the box's top edge, above it.
    const int reach = 512 * logicalDpiX() / 96;
    // The band runs from the top of the viewport down to the box and reaches past its right edge,
    // so a narrow box does not cut its caption short. At 120 DPI the extra reach is 512 * 120 / 96
    // = 640 pixels.
    const QRect band(QPoint(rect.left(), viewport()->rect().top()),
                     QPoint(rect.right() + reach, rect.top()));
    painter.setPen(colour);
    painter.drawText(band, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, caption);
}

void CScopeView::DrawAfZone(QPainter& painter, const QPoint& origin)
{
    // A negative zone means none is chosen. An expired zone keeps its number in m_afZone and is
    // simply no longer drawn.
    if (m_afZone < 0 || !IsLiveCameraView() ||
        QDateTime::currentMSecsSinceEpoch() - m_afZoneTick >= AfZoneShownMs)
        return;
    const QRect zone = AfZoneRect(m_afZone, m_afCols, m_afRows, TheLiveGeometry());
    if (zone.isNull())
        return;
    painter.save();
    painter.setPen(QPen(QColor(255, 0, 0), 0));
    painter.setBrush(Qt::NoBrush);
    // The outline is pulled in by one pixel so that its right and bottom lines fall inside the
    // zone.
    painter.drawRect(zone.translated(origin).adjusted(0, 0, -1, -1));
    painter.restore();
}

// Setting the handles back to -1 also ends a region drag in progress, since DragCameraRegion
// returns at once for a negative region.
void CScopeView::CancelLiveSelection()
{
    ClearSelection();
    m_grabbedHandle = -1;
    m_regionGrabbed = -1;
    m_regionHandle = -1;
}

void CScopeView::ResetGreyCalibrationRegion()
{
    const LiveVideoGeometry& g = TheLiveGeometry();
    const float w = float(GetLiveImageWidth(g)), h = float(GetLiveImageHeight(g));
    // The box holds edges, not a size, and covers the middle third each way: a 1920 x 1080 picture
    // gives 640, 360, 1280, 720.
    m_regions[CameraRegion::GreyCalibration] = {w / 3, h / 3, w - w / 3, h - h / 3};
}

void CScopeView::SyncLiveMeasureBounds()
{
    const LiveVideoGeometry& g = TheLiveGeometry();
    const int32_t w = GetLiveImageWidth(g), h = GetLiveImageHeight(g);
    // The bounds are passed on only when a receiver is set and the live picture has a real size,
    // so an empty geometry does not overwrite earlier bounds.
    if (TheViewServices().astronomy || !m_measure.setImageBounds || w <= 0 || h <= 0)
        return;
    m_measure.setImageBounds(w, h);
}

void CScopeView::RelayoutLiveView()
{
    const LiveVideoGeometry& g = TheLiveGeometry();
    // The old grey box was in pixels of the previous picture, so it returns to the middle third
    // and a position set by dragging is lost.
    ResetGreyCalibrationRegion();
    // A zoom chosen by the user is applied again from the live geometry, otherwise the picture is
    // refitted. This is done before the scroll steps, measuring bounds and image origin are
    // updated.
    if (m_userZoom)
        SetZoomRatio(g.displayDen, g.displayNum, false);
    else
        RefitLiveZoom();
    UpdateScrollSteps();
    SyncLiveMeasureBounds();
    NotifyFrameOfImageOrigin();
    viewport()->update();
    // The ROI panel's size follows the new picture.
    NotifyRoiBox();
}
