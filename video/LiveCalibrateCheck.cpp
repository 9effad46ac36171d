/*
 * Decides whether the live picture may be calibrated, testing resolution first, then binning, then
 * display zoom, so that a refusal comes before the zoom question.
 */
#include "video/LiveCalibrateCheck.h"

int32_t LiveDisplayPercent(const LiveVideoGeometry& g)
{
    if (g.displayDen <= 0)
        return 100;
    // The division truncates, so a zoom of 999/1000 counts as 99 percent and still leads to the
    // question.
    return int32_t(int64_t(g.displayNum) * 100 / g.displayDen);
}

LiveCalibrateCheck CheckLiveCalibration(const LiveVideoGeometry& g)
{
    const bool sdkRatio = g.ratioNum != 0 || g.ratioDen != 0;
    if (sdkRatio) {
        if (g.ratioNum != g.ratioDen)
            return LiveCalibrateCheck::ReducedResolution;
    } else if (!(g.videoWidth == g.fullWidth && g.videoHeight == g.fullHeight && g.fullWidth > 0 &&
                 g.fullHeight > 0)) {
        return LiveCalibrateCheck::ReducedResolution;
    }
    if (g.bin > 1)
        return LiveCalibrateCheck::Binned;
    if (LiveDisplayPercent(g) < 100)
        return LiveCalibrateCheck::AskZoom;
    return LiveCalibrateCheck::Go;
}
