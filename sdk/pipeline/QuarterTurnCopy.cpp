// Quarter turns of one bitmap into another: vector tiles where the CPU has them, and the
// pixels around them (or all, on a baseline CPU) one by one in cache-sized blocks.
#include "sdk/pipeline/QuarterTurnCopy.h"

#include "sdk/pipeline/BandPool.h"
#include "sdk/pipeline/QuarterTurnSimd.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace pel {
namespace {

// Source rows [y0, y1) x columns [x0, x1) pixel by pixel, in blocks of B x B pixels whose
// source and destination lines stay cached while the block is copied.
template <std::size_t P, bool Clockwise>
void TurnPixels(const TurnCopy& t, int32_t y0, int32_t y1, int32_t x0, int32_t x1)
{
    constexpr int32_t B = 32;
    for (int32_t bx = x0; bx < x1; bx += B) {
        const int32_t ex = std::min(bx + B, x1);
        for (int32_t by = y0; by < y1; by += B) {
            const int32_t ey = std::min(by + B, y1);
            for (int32_t x = bx; x < ex; ++x) {
                const int32_t r = Clockwise ? t.width - 1 - x : x;
                unsigned char* out = t.dst + r * t.dstStride;
                const unsigned char* in = t.src + static_cast<std::size_t>(x) * P;
                for (int32_t y = by; y < ey; ++y) {
                    const int32_t c = Clockwise ? y : t.height - 1 - y;
                    std::memcpy(out + static_cast<std::size_t>(c) * P, in + y * t.srcStride, P);
                }
            }
        }
    }
}

void TurnPixelsAny(const TurnCopy& t, int32_t y0, int32_t y1, int32_t x0, int32_t x1)
{
    if (y0 >= y1 || x0 >= x1) {
        return;
    }
    auto run = [&](auto bytes) {
        constexpr std::size_t P = decltype(bytes)::value;
        if (t.clockwise) {
            TurnPixels<P, true>(t, y0, y1, x0, x1);
        } else {
            TurnPixels<P, false>(t, y0, y1, x0, x1);
        }
    };
    switch (t.pixelBytes) {
    case 1:
        return run(std::integral_constant<std::size_t, 1>{});
    case 2:
        return run(std::integral_constant<std::size_t, 2>{});
    case 3:
        return run(std::integral_constant<std::size_t, 3>{});
    case 4:
        return run(std::integral_constant<std::size_t, 4>{});
    case 6:
        return run(std::integral_constant<std::size_t, 6>{});
    case 8:
        return run(std::integral_constant<std::size_t, 8>{});
    default:
        break;
    }
    const std::size_t n = t.pixelBytes;
    for (int32_t x = x0; x < x1; ++x) {
        const int32_t r = t.clockwise ? t.width - 1 - x : x;
        for (int32_t y = y0; y < y1; ++y) {
            const int32_t c = t.clockwise ? y : t.height - 1 - y;
            std::memcpy(t.dst + r * t.dstStride + c * n, t.src + y * t.srcStride + x * n, n);
        }
    }
}

} // namespace

bool TurnWritesWholeLines(std::size_t frameBytes, uint32_t pixelBytes)
{
    // Where written in whole lines past the cache turned faster, measured on one core from 1
    // to 20 MP: from 6 MB on (2-byte pixels from 12 MB; 1-byte pixels never). Smaller frames
    // are better left in the cache for whoever reads them next.
    constexpr std::size_t kMB = std::size_t{1} << 20;
    return pixelBytes >= 2 && frameBytes >= (pixelBytes == 2 ? 12 : 6) * kMB;
}

void QuarterTurnCopy(const TurnCopy& t, int32_t colBegin, int32_t colEnd,
                     const CpuFeatures& features)
{
    colBegin = std::max(colBegin, 0);
    colEnd = std::min(colEnd, t.width);
    if (colBegin >= colEnd || t.height <= 0 || t.pixelBytes == 0) {
        return;
    }
    TurnTiled tiled{colBegin, 0};
    if (features.avx2) {
        tiled = TurnTilesAvx2(t, colBegin, colEnd);
    } else if (features.sse41 && features.ssse3) {
        tiled = TurnTilesSse41(t, colBegin, colEnd);
    }
    // The tiles cover [colBegin, tiled.colEnd) x [0, tiled.rowEnd); the columns after them and
    // the rows under them go pixel by pixel.
    TurnPixelsAny(t, 0, tiled.rowEnd, tiled.colEnd, colEnd);
    TurnPixelsAny(t, tiled.rowEnd, t.height, colBegin, colEnd);
}

void QuarterTurnCopyBands(const TurnCopy& t, int bands, const CpuFeatures& features)
{
    if (bands <= 1) {
        QuarterTurnCopy(t, 0, t.width, features);
        return;
    }
    // Band edges on multiples of 64 columns keep every band's tiles and staged blocks whole.
    const int64_t width = t.width;
    RunOnBandPool(bands, [&](int i) {
        const auto first = static_cast<int32_t>(width * i / bands) & ~63;
        const int32_t end =
            i == bands - 1 ? t.width : static_cast<int32_t>(width * (i + 1) / bands) & ~63;
        QuarterTurnCopy(t, first, end, features);
    });
}

} // namespace pel
