// Flat and weighted erosion and dilation, open, close, gradient, distance map and thinning.
#include "imageops/Morphology.h"

#include "imageops/Convolution.h"
#include "imageops/DibAccess.h"
#include "imageops/RowBuffer.h"
#include "imageops/VectorClones.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// One flat pass in place: every byte becomes the max (dilation) or min
// (erosion) of the element samples inside the image, written only when it is
// not 0 (dilation) or below 255 (erosion). Rows are written upward; rows below
// the written one are read from their saved originals.
template <bool Dilate>
ORB_VECTOR_CLONES void FlatAccumulate(const uint8_t* const* sources, const int64_t* from,
                                      const int64_t* to, int count, uint8_t* acc, int64_t n)
{
    std::fill(acc, acc + n, Dilate ? uint8_t(0) : uint8_t(255));
    for (int p = 0; p < count; ++p) {
        const uint8_t* s = sources[p];
        uint8_t* a = acc + from[p];
        const int64_t len = to[p] - from[p];
        for (int64_t i = 0; i < len; ++i)
            a[i] = Dilate ? std::max(a[i], s[i]) : std::min(a[i], s[i]);
    }
}

template <bool Dilate> ORB_VECTOR_CLONES void FlatWrite(const uint8_t* acc, uint8_t* out, int64_t n)
{
    for (int64_t i = 0; i < n; ++i) {
        const bool write = Dilate ? acc[i] != 0 : acc[i] != 255;
        out[i] = write ? acc[i] : out[i];
    }
}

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
    int64_t below = 0;
    for (int p = 0; p < count; ++p)
        below = std::max<int64_t>(below, -int64_t(points[p].dy));
    below = std::min(below, height);
    SavedRows saved;
    std::vector<uint8_t> acc;
    std::vector<const uint8_t*> sources;
    std::vector<int64_t> from, to;
    if (!saved.Allocate(stride, below))
        return 0;
    try {
        acc.resize(size_t(n));
        sources.resize(size_t(count));
        from.resize(size_t(count));
        to.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    uint8_t* pixels = GetDibBits(dib);
    for (int pass = 0; pass < passes; ++pass) {
        for (int64_t r = 0; r < height; ++r) {
            int used = 0;
            for (int p = 0; p < count; ++p) {
                const int64_t q = r + points[p].dy;
                const int64_t dx = points[p].dx;
                const int64_t x0 = std::max<int64_t>(0, -dx),
                              x1 = std::min<int64_t>(width, width - dx);
                if (q < 0 || q >= height || x0 >= x1)
                    continue;
                const uint8_t* row = q < r ? saved.Get(q) : pixels + q * stride;
                // Output byte i reads source byte i + dx * ch, for i in [x0, x1) * ch.
                sources[size_t(used)] = row + (x0 + dx) * ch;
                from[size_t(used)] = x0 * ch;
                to[size_t(used)] = x1 * ch;
                ++used;
            }
            // Every sample is gathered before the row is saved and written.
            uint8_t* target = pixels + r * stride;
            FlatAccumulate<Dilate>(sources.data(), from.data(), to.data(), used, acc.data(), n);
            saved.Save(r, target);
            FlatWrite<Dilate>(acc.data(), target, n);
        }
    }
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
