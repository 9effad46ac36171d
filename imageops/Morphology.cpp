// Flat and weighted erosion and dilation, open, close, gradient, distance map and thinning.
#include "imageops/Morphology.h"

#include "imageops/BandedRows.h"
#include "imageops/ByteVectors.h"
#include "imageops/Convolution.h"
#include "imageops/DibAccess.h"
#include "imageops/RowBuffer.h"
#include "imageops/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

template <bool Dilate> inline uint8_t Pick(uint8_t a, uint8_t b)
{
    return Dilate ? std::max(a, b) : std::min(a, b);
}

template <bool Dilate> inline ByteVector PickBytes(ByteVector a, ByteVector b)
{
    return Dilate ? MaxBytes(a, b) : MinBytes(a, b);
}

// out = max (dilation) or min (erosion) of k rows, byte by byte.
template <bool Dilate>
ORB_VECTOR_CLONES void CombineRows(const uint8_t* const* rows, int k, uint8_t* out, int64_t n)
{
    int64_t i = 0;
    if (k == 3) {
        const uint8_t* a = rows[0];
        const uint8_t* b = rows[1];
        const uint8_t* c = rows[2];
        for (; i + ByteVectorBytes <= n; i += ByteVectorBytes)
            StoreBytes(out + i,
                       PickBytes<Dilate>(PickBytes<Dilate>(LoadBytes(a + i), LoadBytes(b + i)),
                                         LoadBytes(c + i)));
    } else if (k == 2) {
        const uint8_t* a = rows[0];
        const uint8_t* b = rows[1];
        for (; i + ByteVectorBytes <= n; i += ByteVectorBytes)
            StoreBytes(out + i, PickBytes<Dilate>(LoadBytes(a + i), LoadBytes(b + i)));
    } else {
        for (; i + ByteVectorBytes <= n; i += ByteVectorBytes) {
            ByteVector m = LoadBytes(rows[0] + i);
            for (int j = 1; j < k; ++j)
                m = PickBytes<Dilate>(m, LoadBytes(rows[j] + i));
            StoreBytes(out + i, m);
        }
    }
    for (; i < n; ++i) {
        uint8_t m = rows[0][i];
        for (int j = 1; j < k; ++j)
            m = Pick<Dilate>(m, rows[j][i]);
        out[i] = m;
    }
}

// acc[i] (or, with first, acc[i] alone) combined with the run v[i + s*ch], s = 0 .. L - 1,
// over bytes [from, to) where the whole run lies inside the row.
template <bool Dilate, int L>
ORB_VECTOR_CLONES void RunInterior(const uint8_t* v, uint8_t* acc, int64_t from, int64_t to, int ch,
                                   bool first)
{
    int64_t i = from;
    for (; i + ByteVectorBytes <= to; i += ByteVectorBytes) {
        ByteVector m = LoadBytes(v + i);
        for (int s = 1; s < L; ++s)
            m = PickBytes<Dilate>(m, LoadBytes(v + i + s * ch));
        StoreBytes(acc + i, first ? m : PickBytes<Dilate>(LoadBytes(acc + i), m));
    }
    for (; i < to; ++i) {
        uint8_t m = v[i];
        for (int s = 1; s < L; ++s)
            m = Pick<Dilate>(m, v[i + s * ch]);
        acc[i] = first ? m : Pick<Dilate>(acc[i], m);
    }
}

// The run straight into the image row for an element of one run: out[i] takes the run's
// extreme unless that is the identity (0 for dilation, 255 for erosion). When the element
// holds its origin, an extreme equal to the identity means the pixel itself has that value,
// so the vector loop stores without looking (Select false).
template <bool Dilate, int L, bool Select>
ORB_VECTOR_CLONES void RunInteriorWrite(const uint8_t* v, uint8_t* out, int64_t from, int64_t to,
                                        int ch)
{
    const ByteVector identity = ByteVector{} + uint8_t(Dilate ? 0 : 255);
    int64_t i = from;
    for (; i + ByteVectorBytes <= to; i += ByteVectorBytes) {
        ByteVector m = LoadBytes(v + i);
        for (int s = 1; s < L; ++s)
            m = PickBytes<Dilate>(m, LoadBytes(v + i + s * ch));
        if constexpr (Select)
            StoreBytes(out + i, m != identity ? m : LoadBytes(out + i));
        else
            StoreBytes(out + i, m);
    }
    for (; i < to; ++i) {
        uint8_t m = v[i];
        for (int s = 1; s < L; ++s)
            m = Pick<Dilate>(m, v[i + s * ch]);
        out[i] = m != (Dilate ? 0 : 255) ? m : out[i];
    }
}

// Runs longer than a handful of samples, by van Herk / Gil-Werman: the row is cut into
// blocks of L pixels; with g the running extreme from each block's start and h the one to
// its end, the run starting at pixel p is h[p] combined with g[p + L - 1], three operations
// per byte whatever L. `padded` holds the row with `pad` pixels of the identity either side
// (pad >= L + |a|, so every run lies inside it).
template <bool Dilate>
void RunLong(const uint8_t* padded, int64_t pad, uint8_t* acc, int64_t width, int ch, int a, int L,
             bool first, uint8_t* g, uint8_t* h)
{
    const int64_t pixels = width + 2 * pad;
    for (int64_t p = 0; p < pixels; ++p)
        for (int c = 0; c < ch; ++c) {
            const int64_t i = p * ch + c;
            g[i] = p % L == 0 ? padded[i] : Pick<Dilate>(g[i - ch], padded[i]);
        }
    for (int64_t p = pixels - 1; p >= 0; --p)
        for (int c = 0; c < ch; ++c) {
            const int64_t i = p * ch + c;
            h[i] =
                p % L == L - 1 || p == pixels - 1 ? padded[i] : Pick<Dilate>(h[i + ch], padded[i]);
        }
    for (int64_t x = 0; x < width; ++x)
        for (int c = 0; c < ch; ++c) {
            const int64_t p = x + a + pad; // run start in the padded row
            const uint8_t m = Pick<Dilate>(h[p * ch + c], g[(p + L - 1) * ch + c]);
            uint8_t& out = acc[x * ch + c];
            out = first ? m : Pick<Dilate>(out, m);
        }
}

template <bool Dilate, bool Select = true>
ORB_VECTOR_CLONES void FlatWrite(const uint8_t* acc, uint8_t* out, int64_t n)
{
    const ByteVector identity = ByteVector{} + uint8_t(Dilate ? 0 : 255);
    int64_t i = 0;
    for (; i + ByteVectorBytes <= n; i += ByteVectorBytes) {
        const ByteVector a = LoadBytes(acc + i);
        if constexpr (Select)
            StoreBytes(out + i, a != identity ? a : LoadBytes(out + i));
        else
            StoreBytes(out + i, a);
    }
    for (; i < n; ++i) {
        const bool write = Dilate ? acc[i] != 0 : acc[i] != 255;
        out[i] = write ? acc[i] : out[i];
    }
}

// The element as horizontal runs: for each run [a, a + len) the element rows dy that hold
// it. Rows that share a run are combined first, then the run is taken once along the
// result, so a w x h rectangle costs h + w operations a byte instead of w * h.
struct ElementRun {
    int a = 0;
    int len = 0;
    std::vector<int> dys;
};

std::vector<ElementRun> ElementRuns(const KernelPoint* points, int count)
{
    std::vector<std::pair<int, int>> pts;
    for (int p = 0; p < count; ++p)
        pts.emplace_back(points[p].dy, points[p].dx);
    std::sort(pts.begin(), pts.end());
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    std::vector<ElementRun> runs;
    for (size_t i = 0; i < pts.size();) {
        size_t j = i + 1;
        while (j < pts.size() && pts[j].first == pts[i].first &&
               pts[j].second == pts[j - 1].second + 1)
            ++j;
        const int dy = pts[i].first, a = pts[i].second, len = int(j - i);
        auto same = std::find_if(runs.begin(), runs.end(),
                                 [&](const ElementRun& r) { return r.a == a && r.len == len; });
        if (same == runs.end())
            runs.push_back({a, len, {dy}});
        else
            same->dys.push_back(dy);
        i = j;
    }
    return runs;
}

// One run along a combined row v into acc: the part of the row where the run lies inside
// the image at full speed, the ends skipping the samples outside it.
template <bool Dilate>
void ApplyRun(const uint8_t* v, uint8_t* acc, int64_t width, int ch, int a, int len, bool first,
              int64_t pad, std::vector<uint8_t>& padded, std::vector<uint8_t>& g,
              std::vector<uint8_t>& h, uint8_t* target = nullptr, bool hasOrigin = false)
{
    if (len > 5) {
        const uint8_t identity = Dilate ? 0 : 255;
        std::fill(padded.begin(), padded.end(), identity);
        std::memcpy(padded.data() + size_t(pad * ch), v, size_t(width * ch));
        RunLong<Dilate>(padded.data(), pad, acc, width, ch, a, len, first, g.data(), h.data());
        return;
    }
    // Pixels x whose run x + a .. x + a + len - 1 lies in [0, width).
    const int64_t x0 = std::clamp<int64_t>(-a, 0, width);
    const int64_t x1 = std::clamp<int64_t>(width - a - len + 1, x0, width);
    auto edge = [&](int64_t xa, int64_t xb) {
        for (int64_t x = xa; x < xb; ++x)
            for (int c = 0; c < ch; ++c) {
                uint8_t m = Dilate ? 0 : 255;
                for (int s = 0; s < len; ++s) {
                    const int64_t sx = x + a + s;
                    if (sx >= 0 && sx < width)
                        m = Pick<Dilate>(m, v[sx * ch + c]);
                }
                uint8_t& out = acc[x * ch + c];
                out = first ? m : Pick<Dilate>(out, m);
            }
    };
    edge(0, x0);
    edge(x1, width);
    if (target) {
        // One run makes the whole element: the edges go through acc, the rest straight in.
        FlatWrite<Dilate>(acc, target, x0 * ch);
        FlatWrite<Dilate>(acc + x1 * ch, target + x1 * ch, (width - x1) * ch);
    }
    if (x1 > x0) {
        // Output byte i reads v[i + (a + s) * ch].
        const uint8_t* base = v + int64_t(a) * ch;
        const int64_t from = x0 * ch, to = x1 * ch;
        if (target && hasOrigin) {
            switch (len) {
            case 1:
                return RunInteriorWrite<Dilate, 1, false>(base, target, from, to, ch);
            case 2:
                return RunInteriorWrite<Dilate, 2, false>(base, target, from, to, ch);
            case 3:
                return RunInteriorWrite<Dilate, 3, false>(base, target, from, to, ch);
            case 4:
                return RunInteriorWrite<Dilate, 4, false>(base, target, from, to, ch);
            default:
                return RunInteriorWrite<Dilate, 5, false>(base, target, from, to, ch);
            }
        }
        if (target) {
            switch (len) {
            case 1:
                return RunInteriorWrite<Dilate, 1, true>(base, target, from, to, ch);
            case 2:
                return RunInteriorWrite<Dilate, 2, true>(base, target, from, to, ch);
            case 3:
                return RunInteriorWrite<Dilate, 3, true>(base, target, from, to, ch);
            case 4:
                return RunInteriorWrite<Dilate, 4, true>(base, target, from, to, ch);
            default:
                return RunInteriorWrite<Dilate, 5, true>(base, target, from, to, ch);
            }
        }
        switch (len) {
        case 1:
            return RunInterior<Dilate, 1>(base, acc, from, to, ch, first);
        case 2:
            return RunInterior<Dilate, 2>(base, acc, from, to, ch, first);
        case 3:
            return RunInterior<Dilate, 3>(base, acc, from, to, ch, first);
        case 4:
            return RunInterior<Dilate, 4>(base, acc, from, to, ch, first);
        default:
            return RunInterior<Dilate, 5>(base, acc, from, to, ch, first);
        }
    }
}

// One flat pass in place: every byte becomes the max (dilation) or min
// (erosion) of the element samples inside the image, written only when it is
// not 0 (dilation) or below 255 (erosion). Rows are written upward; rows below
// the written one are read from their saved originals.
template <bool Dilate>
int FlatMorph(PackedDib* dib, int bits, const KernelPoint* points, int count, int passes)
{
    if (!dib || dib->header.biBitCount != bits || count < 0 || (count > 0 && !points))
        return 0;
    const int64_t width = dib->header.biWidth, height = dib->header.biHeight;
    if (width <= 0 || height <= 0 || passes <= 0)
        return 1;
    const int ch = bits / 8;
    const int64_t stride = DibRowStride(dib);
    const int64_t n = width * ch;
    int64_t below = 0, above = 0;
    for (int p = 0; p < count; ++p) {
        below = std::max<int64_t>(below, -int64_t(points[p].dy));
        above = std::max<int64_t>(above, int64_t(points[p].dy));
    }
    below = std::min(below, height);
    above = std::min(above, height);
    uint8_t* pixels = GetDibBits(dib);
    BandedRows bands;
    if (!bands.Prepare(pixels, stride, stride, 0, height, height, below, above))
        return 0;
    struct Scratch {
        std::vector<uint8_t> acc, combined, padded, g, h;
        std::vector<const uint8_t*> rows;
    };
    std::vector<Scratch> scratch;
    std::vector<ElementRun> runs;
    int64_t pad = 0;
    try {
        runs = ElementRuns(points, count);
        int longest = 0;
        for (const ElementRun& run : runs) {
            longest = std::max(longest, run.len);
            pad = std::max<int64_t>(pad, run.len + std::abs(int64_t(run.a)));
        }
        scratch.resize(size_t(bands.Count()));
        for (Scratch& s : scratch) {
            s.acc.resize(size_t(n));
            s.combined.resize(size_t(n));
            s.rows.resize(size_t(count));
            if (longest > 5) {
                const size_t paddedBytes = size_t((width + 2 * pad) * ch);
                s.padded.resize(paddedBytes);
                s.g.resize(paddedBytes);
                s.h.resize(paddedBytes);
            }
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // An element of one short run whose rows are combined first is written in the same pass.
    const bool fuse = runs.size() == 1 && runs[0].len <= 5;
    // The pixel itself is among the samples, so an extreme equal to the identity is its own value.
    const bool hasOrigin = std::any_of(points, points + count,
                                       [](const KernelPoint& p) { return p.dx == 0 && p.dy == 0; });
    auto band = [&](RowBand& b) {
        Scratch& s = scratch[size_t(b.Index())];
        for (int64_t r = b.Begin(); r < b.End(); ++r) {
            bool first = true;
            bool written = false;
            for (const ElementRun& run : runs) {
                int k = 0;
                for (int dy : run.dys) {
                    const int64_t q = r + dy;
                    if (q >= 0 && q < height)
                        s.rows[size_t(k++)] = b.Row(q);
                }
                if (k == 0)
                    continue;
                const uint8_t* v = s.rows[0];
                if (k > 1) {
                    CombineRows<Dilate>(s.rows.data(), k, s.combined.data(), n);
                    v = s.combined.data();
                    if (fuse) {
                        // The row's samples are all in the combined copy: save it and write.
                        b.Save(r);
                        ApplyRun<Dilate>(v, s.acc.data(), width, ch, run.a, run.len, true, pad,
                                         s.padded, s.g, s.h, b.Target(r), hasOrigin);
                        written = true;
                        break;
                    }
                }
                ApplyRun<Dilate>(v, s.acc.data(), width, ch, run.a, run.len, first, pad, s.padded,
                                 s.g, s.h);
                first = false;
            }
            if (written)
                continue;
            // Every sample is gathered before the row is saved and written.
            b.Save(r);
            if (!first) {
                if (hasOrigin)
                    FlatWrite<Dilate, false>(s.acc.data(), b.Target(r), n);
                else
                    FlatWrite<Dilate>(s.acc.data(), b.Target(r), n);
            }
        }
    };
    for (int pass = 0; pass < passes; ++pass)
        bands.Run(band);
    return 1;
}

int OpenClose(PackedDib* dib, int bits, const KERNAL& e, int passes, bool open)
{
    if (!dib || dib->header.biBitCount != bits)
        return 0;
    auto erode = [&] { return FlatMorph<false>(dib, bits, e.points, e.pointCount, passes); };
    auto dilate = [&] { return FlatMorph<true>(dib, bits, e.points, e.pointCount, passes); };
    if (open)
        return erode() && dilate() ? 1 : 0;
    return dilate() && erode() ? 1 : 0;
}

// Colour table of an 8-bit image with fewer than 256 entries: grey levels are
// read from the red component and results stored as the nearest index.
struct ShortTable {
    std::optional<DibPalette> palette;
    const RgbQuad* table = nullptr;
    uint32_t count = 0;
    uint8_t Red(uint8_t index) const { return index < count ? table[index].rgbRed : 0; }
};

bool GreyBytes(const PackedDib* dib)
{
    return DibColorCount(dib) == 256;
}

} // namespace

int ErodeDib8(PackedDib* dib, const KernelPoint* p, int n, int passes)
{
    return FlatMorph<false>(dib, 8, p, n, passes);
}
int DilateDib8(PackedDib* dib, const KernelPoint* p, int n, int passes)
{
    return FlatMorph<true>(dib, 8, p, n, passes);
}
int ErodeDib24(PackedDib* dib, const KernelPoint* p, int n, int passes)
{
    return FlatMorph<false>(dib, 24, p, n, passes);
}
int DilateDib24(PackedDib* dib, const KernelPoint* p, int n, int passes)
{
    return FlatMorph<true>(dib, 24, p, n, passes);
}
int OpenDib8(PackedDib* dib, const KERNAL& e, int passes)
{
    return OpenClose(dib, 8, e, passes, true);
}
int CloseDib8(PackedDib* dib, const KERNAL& e, int passes)
{
    return OpenClose(dib, 8, e, passes, false);
}
int OpenDib24(PackedDib* dib, const KERNAL& e, int passes)
{
    return OpenClose(dib, 24, e, passes, true);
}
int CloseDib24(PackedDib* dib, const KERNAL& e, int passes)
{
    return OpenClose(dib, 24, e, passes, false);
}

namespace {

template <bool Dilate>
int WeightedMorph(PackedDib* dib, const KernelPoint* points, const int32_t* weights, int count)
{
    if (!dib || dib->header.biBitCount != 8 || count < 0 || (count > 0 && (!points || !weights)))
        return 0;
    const int64_t width = dib->header.biWidth, height = dib->header.biHeight;
    if (width <= 0 || height <= 0)
        return 1;
    ShortTable shortTable;
    const bool grey = GreyBytes(dib);
    if (!grey) {
        shortTable.palette = CreateDibPalette(dib);
        if (!shortTable.palette)
            return 0;
        shortTable.table = DibColors(dib);
        shortTable.count = DibColorCount(dib);
    }
    const int64_t stride = DibRowStride(dib);
    RowBuffer copy;
    if (!copy.Allocate(stride * height))
        return 0;
    uint8_t* pixels = GetDibBits(dib);
    std::memcpy(copy.Data(), pixels, size_t(stride * height));
    for (int64_t r = 0; r < height; ++r) {
        for (int64_t x = 0; x < width; ++x) {
            bool any = false;
            uint8_t best = 0;
            for (int p = 0; p < count; ++p) {
                // Dilation reflects the element; erosion uses it as stored.
                const int64_t sx = Dilate ? x - points[p].dx : x + points[p].dx;
                const int64_t sr = Dilate ? r - points[p].dy : r + points[p].dy;
                if (sx < 0 || sx >= width || sr < 0 || sr >= height)
                    continue;
                uint8_t sample = copy.Data()[sr * stride + sx];
                if (!grey)
                    sample = shortTable.Red(sample);
                const uint8_t v = uint8_t(Dilate ? sample + weights[p] : sample - weights[p]);
                if (!any || (Dilate ? v > best : v < best))
                    best = v;
                any = true;
            }
            if (!any)
                continue;
            pixels[r * stride + x] =
                grey ? best : uint8_t(shortTable.palette->NearestIndex(best, best, best));
        }
    }
    return 1;
}

} // namespace

int DilateDibWeighted(PackedDib* dib, const KernelPoint* p, const int32_t* w, int n)
{
    return WeightedMorph<true>(dib, p, w, n);
}

int ErodeDibWeighted(PackedDib* dib, const KernelPoint* p, const int32_t* w, int n)
{
    return WeightedMorph<false>(dib, p, w, n);
}

int SubtractDibClamped(PackedDib* dib, const PackedDib* other)
{
    if (!dib || !other)
        return 0;
    const int64_t width = dib->header.biWidth, height = dib->header.biHeight;
    if (other->header.biWidth != width || other->header.biHeight != height ||
        DibRowStride(other) < width || DibRowStride(dib) < width)
        return 0;
    for (int64_t r = 0; r < height; ++r) {
        uint8_t* a = DibRow(dib, r);
        const uint8_t* b = DibRow(other, r);
        for (int64_t x = 0; x < width; ++x)
            a[x] = a[x] > b[x] ? uint8_t(a[x] - b[x]) : 0;
    }
    return 1;
}

int InvertDibBytes(PackedDib* dib)
{
    if (!dib)
        return 0;
    const int64_t width = std::min<int64_t>(dib->header.biWidth, DibRowStride(dib));
    for (int64_t r = 0; r < dib->header.biHeight; ++r) {
        uint8_t* a = DibRow(dib, r);
        for (int64_t x = 0; x < width; ++x)
            a[x] = uint8_t(255 - a[x]);
    }
    return 1;
}

int MorphGradientDib(PackedDib* dib, const KERNAL& element)
{
    if (!dib || dib->header.biBitCount != 8)
        return 0;
    PackedDibPtr eroded = CloneDibBlock(dib);
    if (!eroded)
        return 0;
    // Work on a second copy so that a failure leaves the caller's image as it was.
    PackedDibPtr dilated = CloneDibBlock(dib);
    if (!dilated)
        return 0;
    if (!DilateDibWeighted(dilated.get(), element.points, element.weights, element.pointCount) ||
        !ErodeDibWeighted(eroded.get(), element.points, element.weights, element.pointCount) ||
        !SubtractDibClamped(dilated.get(), eroded.get()))
        return 0;
    std::memcpy(GetDibBits(dib), GetDibBits(dilated.get()),
                size_t(DibRowStride(dib) * dib->header.biHeight));
    return 1;
}

int BinarizeDibPercent(PackedDib* dib, int percent)
{
    if (!dib || dib->header.biBitCount != 8)
        return 0;
    const int64_t width = dib->header.biWidth, height = dib->header.biHeight;
    const uint32_t n = DibColorCount(dib);
    if (n == 256) {
        const uint8_t level = uint8_t(percent * 255 / 100);
        for (int64_t r = 0; r < height; ++r) {
            uint8_t* a = DibRow(dib, r);
            for (int64_t x = 0; x < width; ++x)
                a[x] = a[x] > level ? 255 : 0;
        }
        return 1;
    }
    std::optional<DibPalette> palette = CreateDibPalette(dib);
    if (!palette)
        return 0;
    const RgbQuad* table = DibColors(dib);
    const uint32_t used = std::min<uint32_t>(n, 256);
    int mn = 255, mx = 0;
    for (uint32_t i = 0; i < used; ++i) {
        mn = std::min<int>(mn, table[i].rgbRed);
        mx = std::max<int>(mx, table[i].rgbRed);
    }
    const uint8_t level = uint8_t(percent * (mx - mn) / 100);
    const uint8_t high = uint8_t(palette->NearestIndex(mx, mx, mx));
    const uint8_t low = uint8_t(palette->NearestIndex(mn, mn, mn));
    for (int64_t r = 0; r < height; ++r) {
        uint8_t* a = DibRow(dib, r);
        for (int64_t x = 0; x < width; ++x) {
            const uint8_t red = a[x] < used ? table[a[x]].rgbRed : 0;
            a[x] = red > level ? high : low;
        }
    }
    return 1;
}

int DistanceMapDib(PackedDib* dib, int thresholdPercent)
{
    if (!BinarizeDibPercent(dib, thresholdPercent))
        return 0;
    const int64_t width = dib->header.biWidth, height = dib->header.biHeight;
    if (width <= 0 || height <= 0)
        return 1;
    const int64_t s = int64_t(std::sqrt(double(width)));
    // Row pass: run lengths to the nearest background along the row; the
    // border counts as background s pixels beyond the first and last column.
    for (int64_t r = 0; r < height; ++r) {
        uint8_t* a = DibRow(dib, r);
        int64_t c = s;
        for (int64_t x = 0; x < width; ++x) {
            c = a[x] ? c + 1 : 0;
            a[x] = uint8_t(c % 256);
        }
        c = s;
        for (int64_t x = width - 1; x >= 1; --x) {
            const uint8_t v = a[x];
            c = v ? c + 1 : 0;
            a[x] = v < c ? v : uint8_t(c % 256);
        }
    }
    // Column pass: the nearest background in the plane from the row distances.
    std::vector<int64_t> d(static_cast<size_t>(height));
    for (int64_t x = 0; x < width; ++x) {
        for (int64_t r = 0; r < height; ++r) {
            const int64_t v = DibRow(dib, r)[x];
            d[size_t(r)] = v * v;
        }
        for (int64_t r = 0; r < height; ++r) {
            if (d[size_t(r)] == 0)
                continue;
            int64_t best = d[size_t(r)];
            const int64_t radius = int64_t(std::sqrt(double(best)));
            for (int64_t k = -radius; k <= radius; ++k) {
                if (r + k < 0 || r + k >= height)
                    continue;
                best = std::min(best, k * k + d[size_t(r + k)]);
            }
            DibRow(dib, r)[x] =
                uint8_t(std::min<int64_t>(255, 10 * int64_t(std::sqrt(double(best)))));
        }
    }
    return 1;
}

namespace {

// Crossing number of window cell (m, n): 0 -> 1 steps around its eight
// neighbours in the order N, NW, W, SW, S, SE, E, NE and back to N.
int Crossing(const int P[5][5], int m, int n)
{
    const int ring[8] = {P[m - 1][n], P[m - 1][n - 1], P[m][n - 1], P[m + 1][n - 1],
                         P[m + 1][n], P[m + 1][n + 1], P[m][n + 1], P[m - 1][n + 1]};
    int count = 0;
    for (int i = 0; i < 8; ++i)
        count += ring[i] == 0 && ring[(i + 1) % 8] == 1;
    return count;
}

} // namespace

int ThinDib(PackedDib* dib, int thresholdPercent)
{
    if (!dib || dib->header.biBitCount != 8)
        return 0;
    const int64_t width = dib->header.biWidth, height = dib->header.biHeight;
    const int64_t stride = DibRowStride(dib);
    // Everything that can fail comes before the first change to the image.
    RowBuffer copy;
    if (!copy.Allocate(stride * std::max<int64_t>(height, 1)))
        return 0;
    if (DibColorCount(dib) != 256 && !CreateDibPalette(dib))
        return 0;
    InvertDibBytes(dib);
    if (!BinarizeDibPercent(dib, thresholdPercent))
        return 0;
    uint8_t* pixels = GetDibBits(dib);
    bool deleted = true;
    while (deleted) {
        deleted = false;
        std::memcpy(copy.Data(), pixels, size_t(stride * height));
        for (int64_t r = 2; r <= height - 3; ++r) {
            for (int64_t x = 2; x <= width - 3; ++x) {
                if (copy.Data()[r * stride + x] == 255)
                    continue;
                int P[5][5];
                for (int m = 0; m < 5; ++m) {
                    const uint8_t* row = copy.Data() + (r + 2 - m) * stride; // m = 0 is two above
                    for (int n = 0; n < 5; ++n)
                        P[m][n] = row[x - 2 + n] == 0 ? 1 : 0;
                }
                const int sum =
                    P[1][1] + P[1][2] + P[1][3] + P[2][1] + P[2][3] + P[3][1] + P[3][2] + P[3][3];
                if (sum < 2 || sum > 6 || Crossing(P, 2, 2) != 1)
                    continue;
                if (P[1][2] * P[2][1] * P[2][3] != 0 && Crossing(P, 1, 2) == 1)
                    continue;
                if (P[1][2] * P[2][1] * P[3][2] != 0 && Crossing(P, 2, 1) == 1)
                    continue;
                pixels[r * stride + x] = 255;
                deleted = true;
            }
        }
    }
    InvertDibBytes(dib);
    return 1;
}

int ApplyMorphFilter(PackedDib* dib, int bitCount, int passes, int strength, int element,
                     int sizeIndex, int code, int thresholdPercent)
{
    if (!dib || (bitCount != 8 && bitCount != 24) || dib->header.biBitCount != bitCount)
        return 0;
    static const int elementIndex[7] = {KernelSquare2, KernelRow3x1,  KernelColumn1x3, KernelCross3,
                                        KernelCircle5, KernelCircle7, KernelCircle11};
    const bool eight = bitCount == 8;
    const bool sizeOk = sizeIndex >= 0 && sizeIndex <= 2;
    if (code >= MorphErode && code <= MorphClose) {
        if (element < 0 || element > 6)
            return 0;
        const KERNAL& e = *GetPredefinedKernel(elementIndex[element]);
        switch (code) {
        case MorphErode:
            return (eight ? ErodeDib8 : ErodeDib24)(dib, e.points, e.pointCount, passes) ? 1 : 0;
        case MorphDilate:
            return (eight ? DilateDib8 : DilateDib24)(dib, e.points, e.pointCount, passes) ? 1 : 0;
        case MorphOpen:
            return (eight ? OpenDib8 : OpenDib24)(dib, e, passes);
        default:
            return (eight ? CloseDib8 : CloseDib24)(dib, e, passes);
        }
    }
    switch (code) {
    case MorphTopHat:
        return sizeOk ? ConvolveDib(dib, *GetPredefinedKernel(KernelTophat3 + sizeIndex), passes,
                                    strength)
                      : 0;
    case MorphWell:
        return sizeOk ? ConvolveDib(dib, *GetPredefinedKernel(KernelWell3 + sizeIndex), passes,
                                    strength)
                      : 0;
    case MorphGradient:
        return eight && sizeOk
                   ? MorphGradientDib(dib, *GetPredefinedKernel(KernelSquare3 + sizeIndex))
                   : 0;
    case MorphDistance:
        return eight ? DistanceMapDib(dib, thresholdPercent) : 0;
    case MorphThinning:
        return eight ? ThinDib(dib, thresholdPercent) : 0;
    case MorphWatershed:
        return eight ? 1 : 0;
    default:
        return 0;
    }
}
