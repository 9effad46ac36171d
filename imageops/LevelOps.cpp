// Histograms, binarisation, automatic threshold, Auto Contrast and Auto Level.
#include "imageops/LevelOps.h"

#include "imageops/DibAccess.h"
#include "imageops/PointRows.h"
#include "imageops/RowRanges.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

using Hist = std::array<int64_t, 256>;

// Byte counts in eight interleaved tables, so that runs of one value do not wait on the same
// counter (each increment would otherwise load what the previous one just stored). The tables
// live for a whole row range; they are added into a Hist before any counter can overflow.
class ByteCounter {
public:
    // Counts row[0], row[step], ... row[(n - 1) step].
    template <int step> void Count(const uint8_t* row, int64_t n)
    {
        if (pending_ + n > kFlushAt)
            Flush();
        pending_ += n;
        const uint8_t* p = row;
        int64_t x = 0;
        for (; x + 8 <= n; x += 8, p += 8 * step) {
            ++t_[0][p[0]];
            ++t_[1][p[step]];
            ++t_[2][p[2 * step]];
            ++t_[3][p[3 * step]];
            ++t_[4][p[4 * step]];
            ++t_[5][p[5 * step]];
            ++t_[6][p[6 * step]];
            ++t_[7][p[7 * step]];
        }
        for (; x < n; ++x, p += step)
            ++t_[0][p[0]];
    }
    // Adds the counts so far into sum and starts again from zero.
    void AddTo(Hist& sum)
    {
        Flush();
        for (size_t i = 0; i < 256; ++i)
            sum[i] += total_[i];
        total_.fill(0);
    }

private:
    // No counter of the tables passes this many counts between flushes.
    static constexpr int64_t kFlushAt = int64_t(1) << 31;

    void Flush()
    {
        for (size_t i = 0; i < 256; ++i) {
            for (const auto& t : t_)
                total_[i] += t[i];
        }
        std::memset(t_, 0, sizeof t_);
        pending_ = 0;
    }

    uint32_t t_[8][256] = {};
    Hist total_{};
    int64_t pending_ = 0;
};

int EntryLevel(const RgbQuad& q, int channel)
{
    switch (channel) {
    case 1:
        return q.rgbRed;
    case 2:
        return q.rgbGreen;
    case 3:
        return q.rgbBlue;
    default:
        return (30 * q.rgbRed + 59 * q.rgbGreen + 11 * q.rgbBlue) / 100;
    }
}

bool WalksPixelColors(int bits)
{
    return bits == 24 || IsPaletteBits(bits);
}

// Calls fn(b, g, r) for every pixel of rows [begin, end) of a 1/4/8/24-bit image (palette
// images through their colour table).
template <class Fn>
void ForEachPixelColor(const PackedDib* dib, int64_t begin, int64_t end, Fn&& fn)
{
    const auto& h = dib->header;
    const int bits = h.biBitCount;
    const int64_t width = h.biWidth;
    if (bits == 24) {
        for (int64_t r = begin; r < end; ++r) {
            const uint8_t* p = DibRow(dib, r);
            for (int64_t x = 0; x < width; ++x, p += 3)
                fn(p[0], p[1], p[2]);
        }
        return;
    }
    const RgbQuad* table = DibColors(dib);
    const uint32_t count = DibColorCount(dib);
    for (int64_t r = begin; r < end; ++r) {
        const uint8_t* row = DibRow(dib, r);
        for (int64_t x = 0; x < width; ++x) {
            const uint32_t i = uint32_t(GetRowIndex(row, x, bits));
            const RgbQuad q = i < count ? table[i] : RgbQuad{0, 0, 0, 0};
            fn(q.rgbBlue, q.rgbGreen, q.rgbRed);
        }
    }
}

// Histograms over every pixel: count(tables, b, g, r) adds one pixel to its N tables. Row
// ranges count into tables of their own on the row pool, summed at the end. False for bit
// counts other than 1/4/8/24.
template <size_t N, class Fn>
bool CountPixelColors(const PackedDib* dib, Hist (&hist)[N], Fn&& count)
{
    const auto& h = dib->header;
    if (!WalksPixelColors(h.biBitCount))
        return false;
    using Tables = std::array<Hist, N>;
    const int parts = RowRangeCount(h.biHeight, DibRowStride(dib));
    std::vector<Tables> local(size_t(parts), Tables{});
    RunRowRanges(parts, h.biHeight, [&](int part, int64_t begin, int64_t end) {
        Tables& t = local[size_t(part)];
        ForEachPixelColor(dib, begin, end, [&](int b, int g, int r) { count(t, b, g, r); });
    });
    for (const Tables& t : local) {
        for (size_t c = 0; c < N; ++c) {
            for (size_t i = 0; i < 256; ++i)
                hist[c][i] += t[c][i];
        }
    }
    return true;
}

int64_t PixelCount(const PackedDib* dib)
{
    return int64_t(std::max(dib->header.biWidth, 0)) * std::max(dib->header.biHeight, 0);
}

void Cumulate(Hist& h)
{
    for (size_t i = 1; i < 256; ++i)
        h[i] += h[i - 1];
}

int FirstAbove(const Hist& cum, int64_t count)
{
    for (int d = 0; d < 256; ++d) {
        if (cum[size_t(d)] > count)
            return d;
    }
    return 0;
}

// Last level from the top whose cumulative count is below (strict) or at most count.
int LastBelow(const Hist& cum, int64_t count, bool strict)
{
    for (int d = 255; d >= 0; --d) {
        if (strict ? cum[size_t(d)] < count : cum[size_t(d)] <= count)
            return d;
    }
    return 255;
}

} // namespace

int ComputeDibHistogram(const PackedDib* dib, int32_t hist[256], int channel)
{
    if (!dib || !hist)
        return 0;
    const int bits = dib->header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return 0;
    if (bits == 1 && (channel < 1 || channel > HistogramLuminance))
        return 0;
    std::memset(hist, 0, 256 * sizeof(int32_t));
    if (channel < 1 || channel > HistogramLuminance)
        return 1;
    // Row ranges count into tables of their own on the row pool; the sums are exact.
    const int64_t width = dib->header.biWidth;
    const int parts = RowRangeCount(dib->header.biHeight, DibRowStride(dib));
    std::vector<Hist> local(size_t(parts), Hist{});
    if (bits == 24) {
        RunRowRanges(parts, dib->header.biHeight, [&](int part, int64_t begin, int64_t end) {
            Hist& counts = local[size_t(part)];
            ByteCounter counter;
            for (int64_t r = begin; r < end; ++r) {
                const uint8_t* p = DibRow(dib, r);
                if (channel == HistogramLuminance) {
                    for (int64_t x = 0; x < width; ++x, p += 3)
                        ++counts[(30 * p[2] + 59 * p[1] + 11 * p[0]) / 100];
                } else {
                    counter.Count<3>(p + (3 - channel), width);
                }
            }
            counter.AddTo(counts);
        });
        for (const Hist& counts : local) {
            for (size_t i = 0; i < 256; ++i)
                hist[i] += int32_t(counts[i]);
        }
        return 1;
    }
    // Palette images: count indexes once, then map each index through its entry.
    RunRowRanges(parts, dib->header.biHeight, [&](int part, int64_t begin, int64_t end) {
        Hist& indexCounts = local[size_t(part)];
        if (bits == 8) {
            ByteCounter counter;
            for (int64_t r = begin; r < end; ++r)
                counter.Count<1>(DibRow(dib, r), width);
            counter.AddTo(indexCounts);
            return;
        }
        for (int64_t r = begin; r < end; ++r) {
            const uint8_t* row = DibRow(dib, r);
            for (int64_t x = 0; x < width; ++x)
                ++indexCounts[size_t(GetRowIndex(row, x, bits))];
        }
    });
    Hist indexCounts{};
    for (const Hist& counts : local) {
        for (size_t i = 0; i < 256; ++i)
            indexCounts[i] += counts[i];
    }
    const RgbQuad* table = DibColors(dib);
    const uint32_t count = DibColorCount(dib);
    for (uint32_t i = 0; i < 256; ++i) {
        if (indexCounts[i] == 0)
            continue;
        const RgbQuad q = i < count ? table[i] : RgbQuad{0, 0, 0, 0};
        hist[EntryLevel(q, channel)] += int32_t(indexCounts[i]);
    }
    return 1;
}

int ThresholdDib(PackedDibPtr& dib, int threshold)
{
    if (!dib)
        return 0;
    const auto& h = dib->header;
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return 0;
    PackedDibPtr out = NewDibBlock(h.biWidth, h.biHeight, 1);
    if (!out)
        return 0;
    const uint32_t sizeImage = out->header.biSizeImage;
    out->header = h;
    out->header.biSize = 40;
    out->header.biBitCount = 1;
    out->header.biClrUsed = 2;
    out->header.biSizeImage = sizeImage;
    RgbQuad* table = DibColors(out.get());
    table[0] = RgbQuad{0, 0, 0, 0};
    table[1] = RgbQuad{255, 255, 255, 0};
    const int64_t width = h.biWidth;
    const float t = float(threshold);
    auto luminance = [](int r, int g, int b) { return 0.30f * r + 0.59f * g + 0.11f * b; };

    if (bits == 1) {
        // The source entries become black or white and the pixel bits stay.
        const RgbQuad* src = DibColors(dib.get());
        const uint32_t count = std::min<uint32_t>(DibColorCount(dib.get()), 2);
        for (uint32_t i = 0; i < count; ++i) {
            const float l = luminance(src[i].rgbRed, src[i].rgbGreen, src[i].rgbBlue);
            const bool white = threshold < 128 ? l > t : l >= t;
            table[i] = white ? RgbQuad{255, 255, 255, 0} : RgbQuad{0, 0, 0, 0};
        }
        const int64_t stride = DibRowStride(out.get());
        for (int64_t r = 0; r < h.biHeight; ++r)
            std::memcpy(DibRow(out.get(), r), DibRow(dib.get(), r), size_t(stride));
        dib = std::move(out);
        return 1;
    }
    auto isWhite = [&](int r, int g, int b) {
        const float l = luminance(r, g, b);
        return l > t || (l == t && threshold > 128);
    };
    std::array<uint8_t, 256> entryWhite{};
    if (bits != 24) {
        const RgbQuad* src = DibColors(dib.get());
        const uint32_t count = DibColorCount(dib.get());
        for (uint32_t i = 0; i < 256 && i < count; ++i)
            entryWhite[i] = isWhite(src[i].rgbRed, src[i].rgbGreen, src[i].rgbBlue);
    }
    ForRowRanges(h.biHeight, DibRowStride(dib.get()), [&](int64_t begin, int64_t end) {
        for (int64_t r = begin; r < end; ++r) {
            const uint8_t* s = DibRow(dib.get(), r);
            uint8_t* d = DibRow(out.get(), r);
            for (int64_t x = 0; x < width; ++x) {
                const bool white = bits == 24 ? isWhite(s[3 * x + 2], s[3 * x + 1], s[3 * x])
                                              : entryWhite[size_t(GetRowIndex(s, x, bits))] != 0;
                SetRowIndex(d, x, 1, white ? 1 : 0);
            }
        }
    });
    dib = std::move(out);
    return 1;
}

int ComputeDibAutoThreshold(const PackedDib* dib)
{
    if (!dib)
        return 0;
    Hist hists[1]{};
    const bool served = CountPixelColors(dib, hists, [](auto& t, int b, int g, int r) {
        const float l = 0.30f * r + 0.59f * g + 0.11f * b;
        ++t[0][size_t(std::clamp(int(l), 0, 255))];
    });
    if (!served)
        return 0;
    Hist& hist = hists[0];
    const int64_t half = PixelCount(dib) / 2;
    Cumulate(hist);
    for (int j = 1; j < 256; ++j) {
        if (hist[size_t(j)] > half)
            return half - hist[size_t(j - 1)] < hist[size_t(j)] - half ? j - 1 : j;
    }
    return 255;
}

int AutoContrastDib(PackedDib* dib, double lowFraction, double highFraction)
{
    if (!dib)
        return 0;
    const int bits = dib->header.biBitCount;
    Hist hist[3]{};
    const bool served = CountPixelColors(dib, hist, [](auto& t, int b, int g, int r) {
        ++t[0][size_t(r)];
        ++t[1][size_t(g)];
        ++t[2][size_t(b)];
    });
    if (!served)
        return 0;
    const int64_t n = PixelCount(dib);
    const int64_t lowCount = int64_t(double(n) * lowFraction);
    const int64_t highCount = int64_t(double(n) * highFraction);
    int lo = 255, hi = 0;
    for (auto& h : hist) {
        Cumulate(h);
        lo = std::min(lo, FirstAbove(h, lowCount));
        hi = std::max(hi, LastBelow(h, highCount, bits != 24));
    }
    // hi < lo means nearly every pixel sits on one level: there is no spread
    // to stretch, and stretching would turn that level white.
    if (hi <= lo)
        return 0;
    std::array<uint8_t, 256> map{};
    for (int v = 0; v < 256; ++v)
        map[size_t(v)] = StretchLevel(v, lo, hi);
    const auto& h = dib->header;
    if (bits == 24) {
        static constexpr uint8_t kEveryByte[4] = {0, 0, 0, 0};
        ForRowRanges(h.biHeight, DibRowStride(dib), [&](int64_t begin, int64_t end) {
            for (int64_t r = begin; r < end; ++r)
                MapBytes(map.data(), DibRow(dib, r), int64_t(h.biWidth) * 3, kEveryByte);
        });
        return 1;
    }
    std::optional<DibPalette> palette = CreateDibPalette(dib);
    if (!palette)
        return 0;
    // Each entry's stretched colour maps to one nearest index, found once per entry.
    const RgbQuad* table = DibColors(dib);
    const uint32_t count = DibColorCount(dib);
    std::array<uint8_t, 256> nearest{};
    for (uint32_t i = 0; i < 256; ++i) {
        const RgbQuad q = i < count ? table[i] : RgbQuad{0, 0, 0, 0};
        nearest[i] = uint8_t(palette->NearestIndex(map[q.rgbRed], map[q.rgbGreen], map[q.rgbBlue]));
    }
    ForRowRanges(h.biHeight, DibRowStride(dib), [&](int64_t begin, int64_t end) {
        for (int64_t r = begin; r < end; ++r) {
            uint8_t* row = DibRow(dib, r);
            for (int64_t x = 0; x < h.biWidth; ++x)
                SetRowIndex(row, x, bits, nearest[size_t(GetRowIndex(row, x, bits))]);
        }
    });
    return 1;
}

int AutoLevelDib(PackedDib* dib, double lowFraction, double highFraction)
{
    if (!dib)
        return 0;
    const auto& h = dib->header;
    const int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return 0;
    Hist hist[3]{}; // blue, green, red
    int64_t n;
    RgbQuad* table = DibColors(dib);
    const uint32_t count = bits == 24 ? 0 : DibColorCount(dib);
    if (bits == 24) {
        CountPixelColors(dib, hist, [](auto& t, int b, int g, int r) {
            ++t[0][size_t(b)];
            ++t[1][size_t(g)];
            ++t[2][size_t(r)];
        });
        n = PixelCount(dib);
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            ++hist[0][table[i].rgbBlue];
            ++hist[1][table[i].rgbGreen];
            ++hist[2][table[i].rgbRed];
        }
        n = count;
    }
    const int64_t lowCount = int64_t(double(n) * lowFraction);
    const int64_t highCount = int64_t(double(n) * highFraction);
    std::array<uint8_t, 256> map[3];
    for (int c = 0; c < 3; ++c) {
        Cumulate(hist[c]);
        const int lo = FirstAbove(hist[c], lowCount);
        const int hi = LastBelow(hist[c], highCount, false);
        if (lo == hi)
            return 0;
        for (int v = 0; v < 256; ++v) {
            // A channel concentrated on one level (hi < lo) has nothing to
            // stretch and keeps its levels rather than turning white.
            map[c][size_t(v)] = hi < lo ? uint8_t(v) : StretchLevel(v, lo, hi);
        }
    }
    if (bits == 24) {
        // Four pixels a step, read and written as whole words: byte stores into the row may
        // alias anything, so byte by byte the compiler reloads the tables and the width at
        // every pixel.
        const uint8_t* const blue = map[0].data();
        const uint8_t* const green = map[1].data();
        const uint8_t* const red = map[2].data();
        const int64_t width = h.biWidth;
        ForRowRanges(h.biHeight, DibRowStride(dib), [&](int64_t begin, int64_t end) {
            for (int64_t r = begin; r < end; ++r) {
                uint8_t* p = DibRow(dib, r);
                int64_t x = 0;
                for (; x + 4 <= width; x += 4, p += 12) {
                    uint8_t in[12], out[12];
                    std::memcpy(in, p, 12);
                    for (int k = 0; k < 12; k += 3) {
                        out[k] = blue[in[k]];
                        out[k + 1] = green[in[k + 1]];
                        out[k + 2] = red[in[k + 2]];
                    }
                    std::memcpy(p, out, 12);
                }
                for (; x < width; ++x, p += 3) {
                    p[0] = blue[p[0]];
                    p[1] = green[p[1]];
                    p[2] = red[p[2]];
                }
            }
        });
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            table[i].rgbBlue = map[0][table[i].rgbBlue];
            table[i].rgbGreen = map[1][table[i].rgbGreen];
            table[i].rgbRed = map[2][table[i].rgbRed];
        }
    }
    return 1;
}
