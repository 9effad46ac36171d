// LiveVideoGeometry: reset, derived sizes and the ROI rule.
#include "video/LiveVideoGeometry.h"

#include <algorithm>

namespace {

// Binning comes first and the result is then made even: 1002 at bin 2 gives 501, then 500. A bin
// of 0 or less counts as 1.
int32_t EvenBinned(int32_t size, int32_t bin)
{
    const int32_t b = bin > 0 ? bin : 1;
    const int32_t v = size / b;
    return v - (v & 1);
}

int32_t BaseWidth(const LiveVideoGeometry& g)
{
    return g.roiActive ? g.roiWidth : g.videoWidth;
}

int32_t BaseHeight(const LiveVideoGeometry& g)
{
    return g.roiActive ? g.roiHeight : g.videoHeight;
}

int32_t Zoomed(int32_t size, const LiveVideoGeometry& g)
{
    if (g.displayDen <= 0)
        return size;
    // The product is taken in 64 bits so that a large size times displayNum does not overflow
    // before the division.
    return int32_t(int64_t(size) * g.displayNum / g.displayDen);
}

} // namespace

LiveVideoGeometry& TheLiveGeometry()
{
    static LiveVideoGeometry geometry;
    return geometry;
}

void ResetLiveGeometry(LiveVideoGeometry& g)
{
    g = LiveVideoGeometry{};
}

int32_t GetLiveImageWidth(const LiveVideoGeometry& g)
{
    // The sides are swapped before binning because ROI and video sizes are kept unturned: 1920 x
    // 1080 turned by 90 is 1080 wide.
    return EvenBinned(LiveAxesSwapped(g) ? BaseHeight(g) : BaseWidth(g), g.bin);
}

int32_t GetLiveImageHeight(const LiveVideoGeometry& g)
{
    return EvenBinned(LiveAxesSwapped(g) ? BaseWidth(g) : BaseHeight(g), g.bin);
}

int32_t GetLiveViewWidth(const LiveVideoGeometry& g)
{
    return Zoomed(GetLiveImageWidth(g), g);
}

int32_t GetLiveViewHeight(const LiveVideoGeometry& g)
{
    return Zoomed(GetLiveImageHeight(g), g);
}

// Scales the full-size calibration by preview over full size and divides by the bin: 1,000,000
// with widths of 4000 and 2000 and bin 2 gives 250,000. Without a ratio or a full width the result
// is 0.
double LiveMeasureResolution(const LiveVideoGeometry& g, double calibration)
{
    const double bin = std::max(1, g.bin);
    if (g.ratioNum != 0 && g.ratioDen != 0)
        return calibration * g.ratioDen / (double(g.ratioNum) * bin);
    if (g.fullWidth <= 0)
        return 0;
    return calibration * g.videoWidth / (double(g.fullWidth) * bin);
}

double LiveCaptureResolution(const LiveVideoGeometry& g, double calibration, bool still)
{
    if (!still)
        return LiveMeasureResolution(g, calibration);
    // Unlike the preview's resolution, a still's is not divided by the bin.
    if (g.stillRatioNum != 0 && g.stillRatioDen != 0)
        return calibration * g.stillRatioDen / double(g.stillRatioNum);
    if (g.stillMaxWidth <= 0)
        return 0;
    return calibration * g.stillWidth / double(g.stillMaxWidth);
}

void SetLiveRoiGeometry(LiveVideoGeometry& g, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // A rectangle covering the whole video from 0, 0 counts as no ROI. The test uses the stored
    // video size, so that has to be current before this call.
    if (width != g.videoWidth || height != g.videoHeight || x != 0 || y != 0) {
        g.roiActive = true;
        g.roiX = x;
        g.roiY = y;
        g.roiWidth = width;
        g.roiHeight = height;
    } else {
        g.roiActive = false;
        g.roiX = g.roiY = g.roiWidth = g.roiHeight = 0;
    }
}

// Returns true only when a value changed; the ROI fields stay as they are.
bool SetLiveVideoSize(LiveVideoGeometry& g, int32_t width, int32_t height, int32_t ratioNum,
                      int32_t ratioDen)
{
    if (width == g.videoWidth && height == g.videoHeight && ratioNum == g.ratioNum &&
        ratioDen == g.ratioDen)
        return false;
    g.videoWidth = width;
    g.videoHeight = height;
    g.ratioNum = ratioNum;
    g.ratioDen = ratioDen;
    return true;
}

bool LiveAxesSwapped(const LiveVideoGeometry& g)
{
    return g.rotation == 90 || g.rotation == 270;
}
