// ApplyDibCurves, StretchDibRange and AutoRangeDib.
#include "imageops/Curves.h"

#include "imageops/DibAccess.h"
#include "imageops/RowRanges.h"

#include <algorithm>
#include <array>

namespace {

// Remaps the levels of a DIB in place, either through the caller's curve tables or by a linear
// stretch between a low and a high level. On palette images the colour table is rewritten and the
// pixel indexes stay; on 24-bit images the pixel bytes themselves change. StretchDibRange takes
// its range from the caller, AutoRangeDib measures one from per-channel histograms, and both hand
// it to ApplyRange, which turns it into a 256-entry map with RangeLevel.
uint8_t Level(const CurveTables& t, int which, uint8_t v)
{
    return uint8_t(t.table[which][v] & 0xFF);
}

bool Served(const PackedDib* dib)
{
    const int bits = dib->header.biBitCount;
    return IsPaletteBits(bits) || bits == 24;
}

// v mapped by the range (low, high): 0 below, 255 above, linear inside.
uint8_t RangeLevel(int v, int low, int high)
{
    // The division is reached only for low <= v <= high, so high must differ from low. For the
    // range 50..200, v = 100 gives 50 * 255 / 150 = 85. With high below low no value gets that
    // far, and the map becomes a step from 0 to 255 at low.
    if (v < low)
        return 0;
    if (v > high)
        return 255;
    return ClampByte((v - low) * 255 / (high - low));
}

void ApplyRange(PackedDib* dib, int low, int high)
{
    std::array<uint8_t, 256> map{};
    for (int v = 0; v < 256; ++v)
        map[size_t(v)] = RangeLevel(v, low, high);
    if (dib->header.biBitCount == 24) {
        ForRowRanges(dib->header.biHeight, DibRowStride(dib), [&](int64_t begin, int64_t end) {
            for (int64_t r = begin; r < end; ++r) {
                uint8_t* p = DibRow(dib, r);
                // The three channels share one map, so the row is walked byte by byte; stopping at
                // width * 3 leaves the row padding alone.
                for (int64_t i = 0; i < int64_t(dib->header.biWidth) * 3; ++i)
                    p[i] = map[p[i]];
            }
        });
        return;
    }
    RgbQuad* table = DibColors(dib);
    const uint32_t count = DibColorCount(dib);
    for (uint32_t i = 0; i < count; ++i) {
        table[i].rgbBlue = map[table[i].rgbBlue];
        table[i].rgbGreen = map[table[i].rgbGreen];
        table[i].rgbRed = map[table[i].rgbRed];
    }
}

} // namespace

int ApplyDibCurves(PackedDib* dib, const CurveTables& t)
{
    if (!dib)
        return 0;
    const int bits = dib->header.biBitCount;
    RgbQuad* table = DibColors(dib);
    const uint32_t count = DibColorCount(dib);
    // These small palettes take the master curve alone; the channel curves are not applied.
    if (bits == 1 || bits == 4) {
        for (uint32_t i = 0; i < count; ++i) {
            table[i].rgbBlue = Level(t, CurveMaster, table[i].rgbBlue);
            table[i].rgbGreen = Level(t, CurveMaster, table[i].rgbGreen);
            table[i].rgbRed = Level(t, CurveMaster, table[i].rgbRed);
        }
        return 1;
    }
    if (bits == 8) {
        // A shorter table is left as it is and still counts as done.
        if (count != 256)
            return 1;
        bool grey = true;
        for (uint32_t i = 0; i < count && grey; ++i)
            grey = table[i].rgbBlue == table[i].rgbGreen && table[i].rgbGreen == table[i].rgbRed;
        for (uint32_t i = 0; i < count; ++i) {
            // A grey table is rebuilt as a ramp from the index i, not from the entry's old level,
            // and skips the channel curves so that its entries stay grey.
            if (grey) {
                const uint8_t m = Level(t, CurveMaster, uint8_t(i));
                table[i] = RgbQuad{m, m, m, 0};
            } else {
                table[i].rgbBlue = Level(t, CurveBlue, Level(t, CurveMaster, table[i].rgbBlue));
                table[i].rgbGreen = Level(t, CurveGreen, Level(t, CurveMaster, table[i].rgbGreen));
                table[i].rgbRed = Level(t, CurveRed, Level(t, CurveMaster, table[i].rgbRed));
                table[i].rgbReserved = 0;
            }
        }
        return 1;
    }
    if (bits == 24) {
        // Master then channel tables, composed into one table per channel.
        std::array<uint8_t, 256> lut[3];
        const int channel[3] = {CurveBlue, CurveGreen, CurveRed};
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v)
                lut[c][size_t(v)] = Level(t, channel[c], Level(t, CurveMaster, uint8_t(v)));
        ForRowRanges(dib->header.biHeight, DibRowStride(dib), [&](int64_t begin, int64_t end) {
            for (int64_t r = begin; r < end; ++r) {
                uint8_t* p = DibRow(dib, r);
                for (int64_t x = 0; x < dib->header.biWidth; ++x, p += 3) {
                    p[0] = lut[0][p[0]];
                    p[1] = lut[1][p[1]];
                    p[2] = lut[2][p[2]];
                }
            }
        });
    }
    return 1;
}

int StretchDibRange(PackedDib* dib, int& low, int& high)
{
    if (!dib || !Served(dib))
        return 0;
    // An empty range would make RangeLevel divide by zero at v == low. The widened high goes back
    // to the caller through the reference.
    if (high == low)
        high = low + 1;
    ApplyRange(dib, low, high);
    return 1;
}

int AutoRangeDib(PackedDib* dib, int& low, int& high)
{
    if (!dib || !Served(dib))
        return 0;
    std::array<int64_t, 256> hist[3]{};
    int64_t n;
    if (dib->header.biBitCount == 24) {
        for (int64_t r = 0; r < dib->header.biHeight; ++r) {
            const uint8_t* p = DibRow(dib, r);
            for (int64_t x = 0; x < dib->header.biWidth; ++x, p += 3) {
                ++hist[0][p[0]];
                ++hist[1][p[1]];
                ++hist[2][p[2]];
            }
        }
        n = int64_t(std::max(dib->header.biWidth, 0)) * std::max(dib->header.biHeight, 0);
    } else {
        const RgbQuad* table = DibColors(dib);
        const uint32_t count = DibColorCount(dib);
        // Each palette entry counts once, however many pixels use it.
        for (uint32_t i = 0; i < count; ++i) {
            ++hist[0][table[i].rgbBlue];
            ++hist[1][table[i].rgbGreen];
            ++hist[2][table[i].rgbRed];
        }
        n = count;
    }
    // Half a percent is cut at each end. A palette of 256 entries gives the counts 1 and 254, so a
    // grey ramp 0..255 yields low 1 and high 253.
    const int64_t lowCount = int64_t(double(n) * 0.5 / 100.0);
    const int64_t highCount = int64_t(double(n) * 99.5 / 100.0);
    int lo = 255, hi = 255;
    for (auto& h : hist) {
        for (size_t i = 1; i < 256; ++i)
            h[i] += h[i - 1];
        // The defaults stand where no level qualifies. An all-black 24-bit image ends with 0..255
        // this way, which maps each level to itself.
        int l = 0, u = 255;
        for (int k = 0; k < 256; ++k) {
            if (h[size_t(k)] > lowCount) {
                l = k;
                break;
            }
        }
        for (int k = 255; k >= 0; --k) {
            if (h[size_t(k)] <= highCount) {
                u = k;
                break;
            }
        }
        lo = std::min(lo, l);
        hi = std::min(hi, u);
    }
    low = lo;
    high = hi;
    // No spread (a uniform image gives high = low - 1): stretching would turn
    // the level white or divide by zero, so the levels stay.
    if (hi > lo)
        ApplyRange(dib, lo, hi);
    return 1;
}
