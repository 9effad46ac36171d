// Vignetting correction: distance map, radial gain table and the per-pixel luma scaling.
// First, so that every function of this file, library templates included, is compiled
// with the same vectoriser settings (mixed settings block inlining).
#include "sdk/pipeline/SimdClones.h"

#include "sdk/pipeline/Vignetting.h"

#include <algorithm>
#include <cmath>

namespace pel {

// Corrects brightness that varies with distance from the frame centre. PL_BuildVignetTable stores
// each pixel's whole-number distance in a map and one gain per distance in a table; PL_ApplyVignet
// finds the gain through the map and scales the pixel's luma with it. PL_SetVignetting stores the
// parameters first, since the build reads them, then has PL_RebuildVignetCache replace the cached
// pair under TableWrite. Map and table belong together and must come from the same frame size.
int32_t VignetRadius(int32_t width, int32_t height)
{
    const double hw = width * 0.5;
    const double hh = height * 0.5;
    return static_cast<int32_t>(std::sqrt(hw * hw + hh * hh) + 0.5);
}

// For 6 x 8 the half-diagonal is 5, the radius 5 and the count 6, so the corner pixel at distance
// 5 still has an entry.
std::size_t VignetGainCount(int32_t width, int32_t height)
{
    return width <= 0 || height <= 0 ? 0
                                     : static_cast<std::size_t>(VignetRadius(width, height)) + 1;
}

template <typename Sample>
void PL_BuildVignetTable(const PL<Sample>* pl, int32_t width, int32_t height, int32_t* map,
                         double* gain)
{
    if (map == nullptr || gain == nullptr || width <= 0 || height <= 0) {
        return;
    }
    const int32_t n = VignetRadius(width, height);
    // Integer halves put the centre on a pixel: width 4 gives cx = 2, so the left edge is 2 away
    // and the right edge 1. The 64-bit type keeps the squares from overflowing.
    const int64_t cx = width / 2;
    const int64_t cy = height / 2;
    for (int32_t y = 0; y < height; ++y) {
        int32_t* row = map + static_cast<std::size_t>(y) * width;
        const int64_t dy = cy - y;
        for (int32_t x = 0; x < width; ++x) {
            const int64_t dx = cx - x;
            row[x] = static_cast<int32_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        }
    }
    const double amount = pl->params.vignetAmount;
    const double mid = pl->params.vignetMidPoint;
    for (int32_t i = 0; i <= n; ++i) {
        // Up to n * mid theta is 0 and the gain 1; beyond it the angle, in radians, grows
        // linearly. With n = 1000, mid = 0.25 and amount = 0.5, entry 1000 gets theta 0.375 and a
        // gain of about 1.33. The division is defined because n is at least 1 even for a 1 x 1
        // frame.
        const double theta = std::max(0.0, i - n * mid) / n * amount;
        const double c4 = std::pow(std::cos(theta), 4);
        gain[i] = amount >= 0 ? 1 / c4 : c4;
    }
}
template void PL_BuildVignetTable(const PL<uint8_t>*, int32_t, int32_t, int32_t*, double*);
template void PL_BuildVignetTable(const PL<uint16_t>*, int32_t, int32_t, int32_t*, double*);

template <typename Sample> void PL_RebuildVignetCache(PL<Sample>* pl)
{
    if (pl->rawWidth <= 0 || pl->rawHeight <= 0) {
        return;
    }
    // Built aside and swapped in: the previous map goes with the swap, and a running frame
    // never sees a half-built one.
    std::vector<int32_t> map(static_cast<std::size_t>(pl->rawWidth) * pl->rawHeight);
    std::vector<double> gain(VignetGainCount(pl->rawWidth, pl->rawHeight));
    PL_BuildVignetTable(pl, pl->rawWidth, pl->rawHeight, map.data(), gain.data());
    TableWrite<Sample> lock(*pl);
    pl->vignetMap.swap(map);
    pl->vignetGain.swap(gain);
}
template void PL_RebuildVignetCache(PL<uint8_t>*);
template void PL_RebuildVignetCache(PL<uint16_t>*);

template <typename Sample>
void PL_SetVignetting(PL<Sample>* pl, bool enable, double amount, double midPoint)
{
    if (pl == nullptr) {
        return;
    }
    TableWrite<Sample> lock(*pl);
    PlParams& p = pl->params;
    // Written so that a NaN takes the low end.
    p.vignetAmount = amount >= -100.0 ? std::min(amount, 100.0) : -100.0;
    p.vignetMidPoint = midPoint >= 0.0 ? std::min(midPoint, 0.25) : 0.0;
    // The rebuild takes TableWrite again while this one is held, so the lock has to nest. Without
    // enable the cached pair stays as it was, even if the amounts have changed.
    if (enable) {
        PL_RebuildVignetCache(pl);
    }
    p.vignetEnable = enable ? 1 : 0;
}
template void PL_SetVignetting(PL<uint8_t>*, bool, double, double);
template void PL_SetVignetting(PL<uint16_t>*, bool, double, double);

namespace {

inline double Clip(double v, double tmax)
{
    return v > tmax ? tmax : (v < 0 ? 0 : std::trunc(v));
}

} // namespace

template <typename Sample>
void PL_ApplyVignet(const PL<Sample>* pl, bool bgr, Sample* pixels, int32_t width, int32_t height,
                    const int32_t* map, const double* gain, std::size_t gainCount)
{
    if (map == nullptr || gain == nullptr || gainCount == 0 || pixels == nullptr || width <= 0 ||
        height <= 0) {
        return;
    }
    const uint32_t n = pl->bytesPerPixel;
    const std::size_t stride = StrideBytes<Sample>(width, n) / sizeof(Sample);
    const double tmax = MaxSample<Sample>(pl->bitDepth);
    const int ir = bgr ? 2 : 0;
    const int ib = bgr ? 0 : 2;
    const std::size_t last = gainCount - 1;
    for (int32_t y = 0; y < height; ++y) {
        Sample* p = pixels + y * stride;
        const int32_t* m = map + static_cast<std::size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x, p += n) {
            // The unsigned cast turns a negative map entry into a huge index, which the minimum
            // then brings down to the last gain.
            const std::size_t d = std::min<std::size_t>(static_cast<uint32_t>(m[x]), last);
            const double k = gain[d];
            const double kR = 0.29901792 * k;
            const double kG = 0.58697404 * k;
            const double kB = 0.11399476 * k;
            const double kO = 18.6304 * k;
            // A grey 100 with k = 1.5 comes to about 159.3, stored as 159, because the offset of
            // about 18.6 is scaled along with the luma. Only the first sample is written.
            if (n < 3) {
                const double v = p[0];
                p[0] = static_cast<Sample>(
                    Clip(v * (kR - 0.299) + v * (kG + 0.41304) + v * (kB - 0.11403) + kO - 18.639,
                         tmax));
                continue;
            }
            // Nearly the same luma change is added to all three channels, which roughly keeps
            // their differences until clipping. Each result needs the original r, g and b, so
            // nothing is stored before all are computed.
            const double r = p[ir], g = p[1], b = p[ib];
            const double r2 =
                r * (kR + 0.70096) + g * (kG - 0.58701) + b * (kB - 0.11395) + kO - 18.634;
            const double g2 =
                r * (kR - 0.299) + g * (kG + 0.41304) + b * (kB - 0.11403) + kO - 18.639;
            const double b2 =
                r * (kR - 0.29895) + g * (kG - 0.58701) + b * (kB + 0.88595) + kO - 18.635;
            p[ir] = static_cast<Sample>(Clip(r2, tmax));
            p[1] = static_cast<Sample>(Clip(g2, tmax));
            p[ib] = static_cast<Sample>(Clip(b2, tmax));
        }
    }
}
template void PL_ApplyVignet(const PL<uint8_t>*, bool, uint8_t*, int32_t, int32_t, const int32_t*,
                             const double*, std::size_t);
template void PL_ApplyVignet(const PL<uint16_t>*, bool, uint16_t*, int32_t, int32_t, const int32_t*,
                             const double*, std::size_t);

} // namespace pel
