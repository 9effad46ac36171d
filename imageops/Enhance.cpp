// Equalisation (whole image and tiled), the rank filter and the Enhance dispatcher.
#include "imageops/Enhance.h"

#include "imageops/BandedRows.h"
#include "imageops/Convolution.h"
#include "imageops/DibAccess.h"
#include "imageops/MedianRows.h"
#include "imageops/RowBuffer.h"
#include "imageops/VectorClones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

double EqualizeTransfer(int mapping, double c)
{
    switch (mapping) {
    case EqualizeLog:
        return 50.0 * std::log(1.0 + 163.3133 * c);
    case EqualizeExp: {
        const double e = std::exp(1.0);
        return std::exp(std::log(e + 255.0) * c) - e;
    }
    default:
        return 255.0 * c;
    }
}

int CompareBytes(const void* a, const void* b)
{
    const uint8_t x = *static_cast<const uint8_t*>(a), y = *static_cast<const uint8_t*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

namespace {

uint8_t LimitByte(double v)
{
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? 255 : uint8_t(v);
}

double Luminance(const uint8_t* p)
{
    return 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
}

int LuminanceBin(const uint8_t* p)
{
    return std::clamp(int(Luminance(p)), 0, 255);
}

using Cdf = std::array<double, 256>;

Cdf MakeCdf(const std::array<int64_t, 256>& hist, double width, double height)
{
    Cdf cdf{};
    int64_t running = 0;
    for (size_t i = 0; i < 256; ++i) {
        running += hist[i];
        cdf[i] = double(running) / height / width;
    }
    return cdf;
}

inline uint8_t StretchByte(int v, int low, int high)
{
    if (v < low)
        return 0;
    if (v > high)
        return 255;
    return uint8_t((v - low) * 255 / (high - low));
}

int EqualizeWhole(PackedDib* dib, int mapping)
{
    if (!dib)
        return 0;
    const int bits = dib->header.biBitCount;
    if (bits != 8 && bits != 24)
        return 0;
    const int64_t width = dib->header.biWidth, height = dib->header.biHeight;
    if (width <= 0 || height <= 0)
        return 1;
    const int ch = bits / 8;
    std::array<int64_t, 256> hist{};
    for (int64_t r = 0; r < height; ++r) {
        const uint8_t* p = DibRow(dib, r);
        if (ch == 1) {
            for (int64_t x = 0; x < width; ++x)
                ++hist[p[x]];
        } else {
            for (int64_t x = 0; x < width; ++x)
                ++hist[size_t(LuminanceBin(p + 3 * x))];
        }
    }
    const Cdf cdf = MakeCdf(hist, double(width), double(height));
    std::array<uint8_t, 256> table{};
    if (mapping == EqualizeStretch) {
        int low = 0, high = 255;
        for (int k = 0; k < 256; ++k) {
            if (ch == 1 ? cdf[size_t(k)] > 0.03 : cdf[size_t(k)] >= 0.03) {
                low = k;
                break;
            }
        }
        for (int k = 255; k >= 0; --k) {
            if (ch == 1 ? cdf[size_t(k)] < 0.97 : cdf[size_t(k)] <= 0.97) {
                high = k;
                break;
            }
        }
        // Without a spread (nearly every pixel on one level) there is nothing
        // to stretch; the image keeps its levels instead of turning white.
        if (high <= low)
            return 1;
        for (int v = 0; v < 256; ++v)
            table[size_t(v)] = StretchByte(v, low, high);
    } else {
        for (int v = 0; v < 256; ++v)
            table[size_t(v)] = LimitByte(EqualizeTransfer(mapping, cdf[size_t(v)]));
    }
    for (int64_t r = 0; r < height; ++r) {
        uint8_t* p = DibRow(dib, r);
        for (int64_t i = 0; i < width * ch; ++i)
            p[i] = table[p[i]];
    }
    return 1;
}

// One tile of the tiled equalisation: stored rows [r0, r1), columns [x0, x1).
void EqualizeTile(PackedDib* dib, int mapping, int64_t r0, int64_t r1, int64_t x0, int64_t x1,
                  std::vector<double>& lum)
{
    const int ch = dib->header.biBitCount / 8;
    const int64_t tw = x1 - x0, th = r1 - r0;
    std::array<int64_t, 256> hist{};
    lum.resize(size_t(tw * th));
    for (int64_t r = r0; r < r1; ++r) {
        const uint8_t* p = DibRow(dib, r) + x0 * ch;
        for (int64_t x = 0; x < tw; ++x) {
            if (ch == 1) {
                ++hist[p[x]];
            } else {
                const double y = Luminance(p + 3 * x);
                lum[size_t((r - r0) * tw + x)] = y;
                ++hist[size_t(std::clamp(int(y), 0, 255))];
            }
        }
    }
    const Cdf cdf = MakeCdf(hist, double(tw), double(th));
    int low = 0, high = 255;
    if (mapping == EqualizeStretch) {
        low = int(std::find_if(cdf.begin(), cdf.end(), [](double c) { return c > 0.03; }) -
                  cdf.begin());
        low = std::min(low, 255);
        const int upper = int(
            std::find_if(cdf.begin(), cdf.end(), [](double c) { return c >= 0.97; }) - cdf.begin());
        high = std::clamp(upper - 1, 0, 255);
        if (high - low <= 4)
            return;
    }
    for (int64_t r = r0; r < r1; ++r) {
        uint8_t* p = DibRow(dib, r) + x0 * ch;
        for (int64_t x = 0; x < tw; ++x) {
            if (ch == 1) {
                p[x] = mapping == EqualizeStretch ? StretchByte(p[x], low, high)
                                                  : LimitByte(EqualizeTransfer(mapping, cdf[p[x]]));
                continue;
            }
            const double y = lum[size_t((r - r0) * tw + x)];
            if (y == 0.0)
                continue; // black stays black
            double factor;
            if (mapping == EqualizeStretch)
                factor =
                    y < low ? 0.0 : (y > high ? 255.0 / y : ((y - low) * 255.0 / (high - low)) / y);
            else
                factor = EqualizeTransfer(mapping, cdf[size_t(std::clamp(int(y), 0, 255))]) / y;
            uint8_t* q = p + 3 * x;
            for (int c = 0; c < 3; ++c)
                q[c] = LimitByte(q[c] * factor);
        }
    }
}

int EqualizeTiles(PackedDib* dib, int tileSide, int mapping)
{
    if (!dib)
        return 0;
    const int bits = dib->header.biBitCount;
    if (bits != 8 && bits != 24)
        return 1;
    const int64_t width = dib->header.biWidth, height = dib->header.biHeight;
    if (tileSide <= 0 || width <= 0 || height <= 0)
        return 1; // no tile grid
    const int64_t cols = width / tileSide, rows = height / tileSide;
    if (cols == 0 || rows == 0)
        return 1;
    std::vector<double> lum;
    for (int64_t i = 0; i < rows; ++i) {
        // Display rows i*a .. i*a + a - 1; the last tile row reaches the bottom.
        const int64_t top = i * tileSide;
        const int64_t bottom = i == rows - 1 ? height : top + tileSide; // exclusive, display rows
        const int64_t r0 = height - bottom, r1 = height - top;          // stored rows
        for (int64_t v = 0; v < cols; ++v) {
            const int64_t x0 = v * tileSide;
            const int64_t x1 = v == cols - 1 ? width : x0 + tileSide;
            EqualizeTile(dib, mapping, r0, r1, x0, x1, lum);
        }
    }
    return 1;
}

// k-th smallest of a sliding square window, kept as a histogram per channel.
class WindowRank {
public:
    void Reset() { hist_.fill(0); }
    void Add(uint8_t v) { ++hist_[v]; }
    void Remove(uint8_t v) { --hist_[v]; }
    // Smallest value m with more than k elements at or below it.
    uint8_t Select(int k)
    {
        // Walk from the previous answer: the window changes by a few samples a step.
        while (below_ > k && m_ > 0)
            below_ -= hist_[--m_];
        while (below_ + hist_[m_] <= k && m_ < 255)
            below_ += hist_[m_++];
        return uint8_t(m_);
    }
    // Keeps the count of elements below the current answer in step with Add/Remove.
    void Added(uint8_t v)
    {
        if (v < m_)
            ++below_;
    }
    void Removed(uint8_t v)
    {
        if (v < m_)
            --below_;
    }
    void Restart()
    {
        m_ = 0;
        below_ = 0;
    }

private:
    std::array<int32_t, 256> hist_{};
    int m_ = 0;
    int32_t below_ = 0;
};

// Element k of the nine values of a 3 x 3 window, for every byte of a row: a
// sorting network of 25 compare-exchanges, written so the compiler runs it on
// many pixels at once. rows[0..2] are the rows from the bottom up.
template <int K>
ORB_VECTOR_CLONES void Rank3Row(const uint8_t* const* rows, uint8_t* out, int64_t first,
                                int64_t last, int ch)
{
    const uint8_t* r0 = rows[0];
    const uint8_t* r1 = rows[1];
    const uint8_t* r2 = rows[2];
    for (int64_t i = first; i < last; ++i) {
        uint8_t v[9] = {r0[i - ch], r0[i],      r0[i + ch], r1[i - ch], r1[i],
                        r1[i + ch], r2[i - ch], r2[i],      r2[i + ch]};
        auto cx = [&v](int a, int b) {
            const uint8_t lo = std::min(v[a], v[b]), hi = std::max(v[a], v[b]);
            v[a] = lo;
            v[b] = hi;
        };
        cx(0, 3), cx(1, 7), cx(2, 5), cx(4, 8);
        cx(0, 7), cx(2, 4), cx(3, 8), cx(5, 6);
        cx(0, 2), cx(1, 3), cx(4, 5), cx(7, 8);
        cx(1, 4), cx(3, 6), cx(5, 7);
        cx(0, 1), cx(2, 4), cx(3, 5), cx(6, 8);
        cx(2, 3), cx(4, 5), cx(6, 7);
        cx(1, 2), cx(3, 4), cx(5, 6);
        out[i] = v[K];
    }
}

using Rank3Fn = void (*)(const uint8_t* const*, uint8_t*, int64_t, int64_t, int);
constexpr Rank3Fn kRank3[9] = {Rank3Row<0>, Rank3Row<1>, Rank3Row<2>, Rank3Row<3>, Median3Row,
                               Rank3Row<5>, Rank3Row<6>, Rank3Row<7>, Rank3Row<8>};

// A sorting network for the windows of side 5 and 7: Batcher's odd-even merge
// sort over the next power of two, the slots past the window filled with 255.
// Comparators between two filler slots and those that cannot move element k
// are left out.
struct RankNetwork {
    int sortSlots = 0;
    std::vector<std::pair<uint8_t, uint8_t>> comparators;

    RankNetwork(int used, int k)
    {
        sortSlots = 1;
        while (sortSlots < used)
            sortSlots *= 2;
        std::vector<std::pair<uint8_t, uint8_t>> all;
        for (int p = 1; p < sortSlots; p *= 2)
            for (int step = p; step >= 1; step /= 2)
                for (int j = step % p; j <= sortSlots - 1 - step; j += 2 * step)
                    for (int i = 0; i <= std::min(step - 1, sortSlots - j - step - 1); ++i)
                        if ((i + j) / (2 * p) == (i + j + step) / (2 * p) && i + j < used)
                            all.emplace_back(uint8_t(i + j), uint8_t(i + j + step));
        std::vector<bool> needed(size_t(sortSlots), false);
        needed[size_t(k)] = true;
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (needed[it->first] || needed[it->second]) {
                needed[it->first] = needed[it->second] = true;
                comparators.push_back(*it);
            }
        }
        std::reverse(comparators.begin(), comparators.end());
    }
};

constexpr int RankChunk = 256;

ORB_VECTOR_CLONES void RankRowNetwork(const uint8_t* const* rows, uint8_t* out, int64_t first,
                                      int64_t last, int ch, int side, int k, const RankNetwork& net,
                                      uint8_t (*sortSlots)[RankChunk])
{
    const int o = (side - 1) / 2;
    for (int e = side * side; e < net.sortSlots; ++e)
        std::fill(sortSlots[e], sortSlots[e] + RankChunk, uint8_t(255));
    for (int64_t i0 = first; i0 < last; i0 += RankChunk) {
        const size_t len = size_t(std::min<int64_t>(RankChunk, last - i0));
        int e = 0;
        for (int m = 0; m < side; ++m)
            for (int dx = -o; dx <= o; ++dx, ++e)
                std::memcpy(sortSlots[e], rows[m] + i0 + int64_t(dx) * ch, len);
        for (const auto& [a, b] : net.comparators) {
            uint8_t* pa = sortSlots[a];
            uint8_t* pb = sortSlots[b];
            for (int j = 0; j < RankChunk; ++j) {
                const uint8_t lo = std::min(pa[j], pb[j]), hi = std::max(pa[j], pb[j]);
                pa[j] = lo;
                pb[j] = hi;
            }
        }
        std::memcpy(out + i0, sortSlots[k], len);
    }
}

// Element k of a wider window through a sliding histogram per channel.
void RankRowSliding(const uint8_t* const* rows, uint8_t* out, int64_t width, int ch, int side,
                    int k, std::vector<WindowRank>& ranks)
{
    const int o = (side - 1) / 2;
    for (int c = 0; c < ch; ++c) {
        WindowRank& w = ranks[size_t(c)];
        w.Reset();
        w.Restart();
        for (int m = 0; m < side; ++m)
            for (int64_t x = 0; x < side; ++x)
                w.Add(rows[m][x * ch + c]);
        for (int64_t x = o; x < width - o; ++x) {
            if (x > o) {
                for (int m = 0; m < side; ++m) {
                    const uint8_t gone = rows[m][(x - o - 1) * ch + c];
                    const uint8_t come = rows[m][(x + o) * ch + c];
                    w.Remove(gone);
                    w.Removed(gone);
                    w.Add(come);
                    w.Added(come);
                }
            }
            out[x * ch + c] = w.Select(k);
        }
    }
}

// One band of a pass in place on rows of interleaved bytes (ch channels per pixel).
// An output row waits in a ring of o + 1 lines until the o rows above it are done, so every
// row a window reads inside the band is still its original in the image and each row is
// copied once; the rows across the band's edges come from the band's edge copies.
struct RankScratch {
    std::vector<uint8_t> lines; // o + 1 lines of lineBytes
    int64_t lineBytes = 0;
    std::vector<WindowRank> ranks;
    std::vector<std::array<uint8_t, RankChunk>> sortSlots;
};

void RankBand(RowBand& band, int64_t width, int ch, int side, int k, RankScratch& scratch,
              const RankNetwork* net)
{
    const int o = (side - 1) / 2;
    std::array<const uint8_t*, 255> rows{};
    auto* sortSlots = scratch.sortSlots.empty()
                          ? nullptr
                          : reinterpret_cast<uint8_t(*)[RankChunk]>(scratch.sortSlots.data());
    const int64_t first = int64_t(o) * ch, last = (width - o) * ch;
    auto line = [&](int64_t r) { return scratch.lines.data() + (r % (o + 1)) * scratch.lineBytes; };
    auto store = [&](int64_t r) {
        std::memcpy(band.Target(r) + first, line(r) + first, size_t(last - first));
    };
    for (int64_t r = band.Begin(); r < band.End(); ++r) {
        for (int m = 0; m < side; ++m) {
            const int64_t q = r - o + m;
            rows[size_t(m)] = q < band.Begin() || q >= band.End() ? band.Row(q) : band.Target(q);
        }
        uint8_t* out = line(r);
        if (side == 3)
            kRank3[k](rows.data(), out, first, last, ch);
        else if (side == 5 && k == 12)
            Median5Row(rows.data(), out, first, last, ch);
        else if (net)
            RankRowNetwork(rows.data(), out, first, last, ch, side, k, *net, sortSlots);
        else
            RankRowSliding(rows.data(), out, width, ch, side, k, scratch.ranks);
        // Row r - o is read by no later window of the band.
        if (r - o >= band.Begin())
            store(r - o);
    }
    for (int64_t r = std::max(band.Begin(), band.End() - o); r < band.End(); ++r)
        store(r);
}

} // namespace

int EqualizeDibUniform(PackedDib* dib)
{
    return EqualizeWhole(dib, EqualizeUniform);
}
int EqualizeDibLog(PackedDib* dib)
{
    return EqualizeWhole(dib, EqualizeLog);
}
int EqualizeDibExp(PackedDib* dib)
{
    return EqualizeWhole(dib, EqualizeExp);
}
int EqualizeDibStretch(PackedDib* dib)
{
    return EqualizeWhole(dib, EqualizeStretch);
}
int EqualizeDibTilesUniform(PackedDib* dib, int a)
{
    return EqualizeTiles(dib, a, EqualizeUniform);
}
int EqualizeDibTilesLog(PackedDib* dib, int a)
{
    return EqualizeTiles(dib, a, EqualizeLog);
}
int EqualizeDibTilesExp(PackedDib* dib, int a)
{
    return EqualizeTiles(dib, a, EqualizeExp);
}
int EqualizeDibTilesStretch(PackedDib* dib, int a)
{
    return EqualizeTiles(dib, a, EqualizeStretch);
}

int RankFilterDib(PackedDib* dib, int windowSide, int passes, int rankPercent)
{
    if (!dib)
        return 0;
    if (windowSide < 1 || passes <= 0)
        return 1;
    const int bits = dib->header.biBitCount;
    const int64_t width = dib->header.biWidth, height = dib->header.biHeight;
    if (width <= 0 || height <= 0)
        return 1;
    const int side = windowSide | 1;
    if (side > 255)
        return 0;
    // A rank outside 0..100 would index outside the sorted window.
    const int k = int(int64_t(std::clamp(rankPercent, 0, 100)) * (int64_t(side) * side - 1) / 100);
    // 1- and 4-bit rows are unpacked to one index byte per pixel and packed
    // back; other layouts are filtered byte by byte (24-bit: per channel).
    const bool packed = bits == 1 || bits == 4;
    const int ch = bits == 24 ? 3 : 1;
    const int64_t rowStride = DibRowStride(dib);
    const int64_t planeStride = packed ? width : rowStride;
    const int64_t pixels = packed ? width : std::min<int64_t>(width, rowStride / ch);
    RowBuffer plane;
    if (packed && !plane.Allocate(planeStride * height))
        return 0;
    uint8_t* base = packed ? plane.Data() : GetDibBits(dib);
    const int o = (side - 1) / 2;
    // Rows o .. height - o - 1 are written; the border band keeps the pass input.
    BandedRows bands;
    if (pixels < side || height < side)
        return 1;
    if (!bands.Prepare(base, planeStride, planeStride, o, height - o, height, o, o))
        return 0;
    // Windows of 5 and 7 go through a sorting network; wider ones keep a histogram.
    std::optional<RankNetwork> net;
    std::vector<RankScratch> scratch;
    try {
        if (side == 5 || side == 7)
            net.emplace(side * side, k);
        scratch.resize(size_t(bands.Count()));
        for (RankScratch& s : scratch) {
            s.lineBytes = planeStride;
            s.lines.resize(size_t(planeStride) * size_t(o + 1));
            s.ranks.resize(size_t(ch));
            if (net)
                s.sortSlots.resize(size_t(net->sortSlots));
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (packed) {
        for (int64_t r = 0; r < height; ++r) {
            const uint8_t* row = DibRow(dib, r);
            for (int64_t x = 0; x < width; ++x)
                base[r * planeStride + x] = uint8_t(GetRowIndex(row, x, bits));
        }
    }
    for (int pass = 0; pass < passes; ++pass) {
        bands.Run([&](RowBand& band) {
            RankBand(band, pixels, ch, side, k, scratch[size_t(band.Index())],
                     net ? &*net : nullptr);
        });
    }
    if (packed) {
        for (int64_t r = 0; r < height; ++r) {
            uint8_t* row = DibRow(dib, r);
            for (int64_t x = 0; x < width; ++x)
                SetRowIndex(row, x, bits, base[r * planeStride + x]);
        }
    }
    return 1;
}

int ApplyEnhanceFilter(PackedDib* dib, int sizeIndex, int passes, int strength, int windowSize,
                       int rankPercent, int code, int localSwitch, int mapping)
{
    auto convolve = [&](const KERNAL* k) { return k ? ConvolveDib(dib, *k, passes, strength) : 0; };
    const bool sizeOk = sizeIndex >= 0 && sizeIndex <= 2;
    switch (code) {
    case EnhanceLowPass:
        return sizeOk ? convolve(GetPredefinedKernel(18 + sizeIndex)) : 0;
    case EnhanceHighPass:
        return sizeOk ? convolve(GetPredefinedKernel(KernelHipass3 + sizeIndex)) : 0;
    case EnhanceGauss:
        return sizeOk ? convolve(GetGaussKernel(sizeIndex)) : 0;
    case EnhanceHighGauss:
        return sizeOk ? convolve(GetPredefinedKernel(KernelHigauss5 + sizeIndex)) : 0;
    case EnhanceSharpness:
        return sizeOk ? convolve(GetPredefinedKernel(KernelUnsharp3 + sizeIndex)) : 0;
    case EnhanceMedian:
        return sizeOk ? RankFilterDib(dib, 3 + 2 * sizeIndex, passes, 50) : 0;
    case EnhanceRank:
        return sizeOk ? RankFilterDib(dib, 3 + 2 * sizeIndex, passes, rankPercent) : 0;
    case EnhanceEqualization:
        if (mapping < EqualizeUniform || mapping > EqualizeStretch)
            return 0;
        if (localSwitch == 0)
            return EqualizeWhole(dib, mapping);
        if (localSwitch == 1)
            return EqualizeTiles(dib, windowSize, mapping);
        return 0;
    default: // Flatten and unknown codes
        return 0;
    }
}
