// LiveRoiMapping: the drawn ROI box as the camera's ROI rectangle.
#include "video/LiveRoiMapping.h"

namespace {

// One axis of the box: the low edge truncated and made even downwards, the high edge keeps the
// truncated length from it and is made even upwards.
void EvenEdges(float low, float high, int32_t& outLow, int32_t& outHigh)
{
    int32_t l = int32_t(low);
    if (l & 1)
        --l;
    int32_t h = l + int32_t(high - low);
    if (h & 1)
        ++h;
    outLow = l;
    outHigh = h;
}

} // namespace

std::optional<SensorRect> MapSelectionToSensor(const RegionRect& box, const SensorOrientation& flip,
                                               const LiveVideoGeometry& g,
                                               int32_t minimumExclusive)
{
    SensorRect r;
    EvenEdges(box.left, box.right, r.left, r.right);
    EvenEdges(box.top, box.bottom, r.top, r.bottom);
    if (r.width() <= minimumExclusive || r.height() <= minimumExclusive)
        return std::nullopt;

    // The camera turns the picture after the ROI is cut: the extents are the ROI's. A turn of
    // 90 shows the camera's last column as the picture's top row and its first row as the
    // picture's left column; 270 the other way round.
    const int32_t w = g.roiActive ? g.roiWidth : g.videoWidth;
    const int32_t h = g.roiActive ? g.roiHeight : g.videoHeight;
    switch (g.rotation) {
    case 90:
        r = {w - r.bottom, r.left, w - r.top, r.right};
        break;
    case 180:
        r = {w - r.right, h - r.bottom, w - r.left, h - r.top};
        break;
    case 270:
        r = {r.top, h - r.right, r.bottom, h - r.left};
        break;
    default:
        break;
    }

    // Into whole-preview coordinates; a mirrored axis counts the offset from the far edge, as
    // the mirror below turns it round again.
    if (g.roiActive) {
        const int32_t dx = flip.hflip ? g.videoWidth - g.roiWidth - g.roiX : g.roiX;
        const int32_t dy = flip.vflip ? g.videoHeight - g.roiHeight - g.roiY : g.roiY;
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    if (flip.hflip)
        r = {g.videoWidth - r.right, r.top, g.videoWidth - r.left, r.bottom};
    if (flip.vflip)
        r = {r.left, g.videoHeight - r.bottom, r.right, g.videoHeight - r.top};
    return r;
}
