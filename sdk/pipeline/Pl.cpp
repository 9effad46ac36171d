// Pipeline record construction, byte order, and the small pattern and matrix helpers.
#include "sdk/pipeline/Pl.h"

#include "sdk/pipeline/DemosaicHomogeneity.h"
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/PlWorkers.h"

#include <cmath>

namespace pel {

// Builds a pipeline record in a neutral state and supplies the small helpers that set it up. After
// construction the white balance, tone and level tables pass samples through unchanged, while the
// matrix tables hold zeros until something fills them. The channel map starts in the order that a
// clear colorBgr means, and PL_SetByteOrder later changes both together. Curves are replaced under
// the exclusive table lock, so tableMutex must exist first.
template <typename Sample> PL<Sample>::PL()
{
    paramMutex = std::make_unique<std::mutex>();
    histMutex = std::make_unique<std::mutex>();
    ffcMutex = std::make_unique<std::mutex>();
    dfcMutex = std::make_unique<std::mutex>();
    tableMutex = std::make_unique<std::shared_mutex>();
    bufferMutex = std::make_unique<std::mutex>();
    for (auto& t : matrixTables) {
        t.assign(N, 0);
    }
    for (auto& t : wbLut) {
        t.resize(N);
        for (uint32_t i = 0; i < N; ++i) {
            t[i] = static_cast<Sample>(i);
        }
    }
    toneLut.resize(N);
    for (uint32_t i = 0; i < N; ++i) {
        toneLut[i] = static_cast<Sample>(i);
    }
    for (auto& t : levelLut) {
        t = toneLut;
    }
    // The weights add up to 1, so the three entries for a grey sample v sum to v, within rounding.
    const double luma[3] = {0.299, 0.587, 0.114};
    for (int k = 0; k < 3; ++k) {
        lumaTables[k].resize(N);
        for (uint32_t i = 0; i < N; ++i) {
            lumaTables[k][i] = i * luma[k];
        }
    }
    for (int i = 0; i < 256; ++i) {
        // The cast truncates towards zero and nothing is clamped: entry 0 is -18 and entry 255 is
        // 278.
        yuvLuma[i] = static_cast<int32_t>((i - 16) * 1.164);
    }
    channelMap = ChannelMapFor(false);
}

// The stop belongs in the body because members, mutexes and buffers included, are destroyed only
// after it ends.
template <typename Sample> PL<Sample>::~PL()
{
    // Never leave a worker waiting for a frame that will not come.
    PL_Stop(this);
}

template struct PL<uint8_t>;
template struct PL<uint16_t>;

std::array<uint8_t, 16> ChannelMapFor(bool bgr)
{
    const uint8_t red = bgr ? 2 : 0;
    const uint8_t blue = bgr ? 0 : 2;
    const uint8_t green = 1;
    // Pattern by pattern, sites in the order (row 0, col 0), (row 1, col 0), (row 0, col 1),
    // (row 1, col 1).
    return {green, blue,  red,   green, red,   green, green, blue,
            blue,  green, green, red,   green, red,   blue,  green};
}

template <typename Sample> void PL_SetByteOrder(PL<Sample>* pl, bool bgr)
{
    pl->colorBgr = bgr ? 1 : 0;
    pl->channelMap = ChannelMapFor(bgr);
    if (TraceOn()) {
        LogPrintf("%s: ColorBGR = %s", "PL_SetByteOrder", bgr ? "true" : "false");
    }
}
template void PL_SetByteOrder(PL<uint8_t>*, bool);
template void PL_SetByteOrder(PL<uint16_t>*, bool);

bool IsIdentityMatrix(const double m[9])
{
    const double eps = 1.0 / 8388608.0; // 2^-23
    for (int i = 0; i < 9; ++i) {
        const double id = (i % 4 == 0) ? 1.0 : 0.0;
        // Negating the comparison makes a NaN element count as not identity.
        if (!(std::fabs(m[i] - id) <= eps)) {
            return false;
        }
    }
    return true;
}

uint8_t MaxBitDepthFromCaps(const DepthCaps& caps)
{
    // Depths are tested from the highest down, so the first flag set decides; with none set the
    // result is 8.
    if (caps.bytes[4] != 0) {
        return 16;
    }
    if (caps.bytes[3] != 0) {
        return 14;
    }
    if (caps.bytes[2] != 0 || caps.bytes[10] != 0) {
        return 12;
    }
    if (caps.bytes[1] != 0) {
        return 10;
    }
    return 8;
}

uint8_t BayerPatternAt(uint8_t p, int32_t x, int32_t y)
{
    // Rows: pattern; columns: (x odd, y even), (x even, y odd), (x odd, y odd).
    static constexpr uint8_t kShift[4][3] = {{1, 2, 3}, {0, 3, 2}, {3, 0, 1}, {2, 1, 0}};
    const bool xOdd = (x & 1) != 0;
    const bool yOdd = (y & 1) != 0;
    if (!xOdd && !yOdd) {
        return p;
    }
    const int col = xOdd && yOdd ? 2 : (xOdd ? 0 : 1);
    return kShift[p & 3][col];
}

template <typename Sample>
void PL_SetCurves(PL<Sample>* pl, const uint8_t* curve8, std::size_t count8,
                  const uint16_t* curve16, std::size_t count16)
{
    // Copying happens before the lock, so a failed allocation leaves both curves as they were. The
    // lock, declared last, is released before the old curves are freed.
    std::vector<uint8_t> c8;
    std::vector<uint16_t> c16;
    if (curve8 != nullptr && count8 > 0) {
        c8.assign(curve8, curve8 + count8);
    }
    if (curve16 != nullptr && count16 > 0) {
        c16.assign(curve16, curve16 + count16);
    }
    TableWrite<Sample> lock(*pl);
    pl->curve8.swap(c8);
    pl->curve16.swap(c16);
}
template void PL_SetCurves(PL<uint8_t>*, const uint8_t*, std::size_t, const uint16_t*, std::size_t);
template void PL_SetCurves(PL<uint16_t>*, const uint8_t*, std::size_t, const uint16_t*,
                           std::size_t);

} // namespace pel
