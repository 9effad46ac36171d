// ConvolveDib, SobelEdgeDib, RobertsEdgeDib and ApplyEdgeFilter.
#include "imageops/Convolution.h"

#include "imageops/BandedRows.h"
#include "imageops/ConvolutionRows.h"
#include "imageops/DibAccess.h"
#include "imageops/RowBuffer.h"
#include "imageops/VectorClones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// Truncating division a / d (d != 0) by a reciprocal: exact while |a| stays
// below 2^21, because the true fraction of |a| / |d| is at most 1 - 1/|d| and
// adding half a step keeps the float product clear of the next integer.
struct ReciprocalDivider {
    float inverse;
    bool negative;
    explicit ReciprocalDivider(int64_t d) : inverse(1.0f / float(d < 0 ? -d : d)), negative(d < 0)
    {
    }
    int32_t operator()(int32_t a) const
    {
        const int32_t q = int32_t((float(a < 0 ? -a : a) + 0.5f) * inverse);
        return ((a < 0) != negative) ? -q : q;
    }
};

constexpr int64_t FloatDivisionLimit = int64_t(1) << 21;

bool PointsInside(const KERNAL& k)
{
    if (k.pointCount < 0 || k.width <= 0 || k.height <= 0 || k.anchorX < 0 ||
        k.anchorX >= k.width || k.anchorY < 0 || k.anchorY >= k.height)
        return false;
    if (k.pointCount > 0 && (!k.points || !k.weights))
        return false;
    for (int32_t i = 0; i < k.pointCount; ++i) {
        const KernelPoint p = k.points[i];
        if (p.dx < -k.anchorX || p.dx > k.width - 1 - k.anchorX ||
            p.dy < -(k.height - 1 - k.anchorY) || p.dy > k.anchorY)
            return false;
    }
    return true;
}

// One pass over the rows where the kernel fits, in place: rows are written
// upward, and the rows below the current one that the kernel still reads come
// from their saved originals. Pixels where the kernel does not fit keep the
// pass input.
struct SeparableKernel;
struct PassBuffers {
    std::vector<int32_t> acc;
    std::vector<int16_t> acc16;
    // The separable road: the kernel's factors, its rows and the column sums of a row.
    const SeparableKernel* separable = nullptr;
    std::vector<const uint8_t*> rows;
    std::vector<int32_t> column;
    std::vector<int16_t> column16;
    // The box road: the column sums of the rows under the kernel.
    std::vector<uint16_t> boxSums;
};

// Sums of one output row; Acc is int16_t when every sum fits in 16 bits,
// which halves the work of the widening multiply-adds.
template <class Acc>
ORB_VECTOR_CLONES void AccumulateRow(const uint8_t* const* sources, const int32_t* weights,
                                     int count, Acc* a, int64_t n)
{
    std::fill(a, a + n, Acc(0));
    for (int p = 0; p < count; ++p) {
        const Acc w = Acc(weights[p]);
        const uint8_t* s = sources[p];
        for (int64_t i = 0; i < n; ++i)
            a[i] = Acc(a[i] + w * Acc(s[i]));
    }
}

// Normalisation, strength blend, bias and clamp of one row of sums.
template <class Acc>
ORB_VECTOR_CLONES void FinishRow(const Acc* a, const uint8_t* in, uint8_t* o, int64_t n,
                                 int64_t weightSum, bool useFloat, int strength, int32_t bias)
{
    const ReciprocalDivider divide(weightSum == 0 ? 1 : weightSum);
    for (int64_t i = 0; i < n; ++i) {
        int32_t v = a[i];
        if (weightSum != 0)
            v = useFloat ? divide(v) : int32_t(v / weightSum);
        if (strength != 10)
            v = int32_t(in[i] + (int64_t(strength) * (v - int64_t(in[i]))) / 10);
        v += bias;
        o[i] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

// The common case of a weight sum 2^shift at full strength: the truncating division is a
// shift of the magnitude, in the lanes of the sums.
template <class Acc>
ORB_VECTOR_CLONES void FinishRowShift(const Acc* a, uint8_t* o, int64_t n, int shift, int32_t bias)
{
    for (int64_t i = 0; i < n; ++i) {
        const Acc s = a[i];
        const Acc q = Acc(s < 0 ? -Acc(Acc(-s) >> shift) : Acc(s >> shift));
        const int32_t v = int32_t(q) + bias;
        o[i] = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

template <class Acc>
void Finish(const Acc* a, const uint8_t* in, uint8_t* o, int64_t n, int64_t weightSum,
            bool useFloat, int strength, int32_t bias)
{
    if (strength == 10 && weightSum > 0 && (weightSum & (weightSum - 1)) == 0) {
        int shift = 0;
        while ((int64_t(1) << shift) < weightSum)
            ++shift;
        FinishRowShift(a, o, n, shift, bias);
        return;
    }
    FinishRow(a, in, o, n, weightSum, useFloat, strength, bias);
}

// A kernel whose weights are the products colWeight[x] * rowWeight[y] of two integer vectors
// (x from the left, y from the top of the kernel): its sums are taken down the columns first
// and then along the row, width + height multiply-adds a sample instead of width * height,
// with the same integer sums.
struct SeparableKernel {
    std::vector<int32_t> colWeight;
    std::vector<int32_t> rowWeight;
};

std::optional<SeparableKernel> Separate(const KERNAL& k)
{
    const int64_t cells = int64_t(k.width) * k.height;
    if (k.width < 2 || k.height < 2 || cells > 64 * 64)
        return std::nullopt;
    std::vector<int64_t> grid(size_t(cells), 0);
    for (int32_t p = 0; p < k.pointCount; ++p) {
        const int64_t x = k.anchorX + k.points[p].dx, y = k.anchorY - k.points[p].dy;
        grid[size_t(y * k.width + x)] += k.weights[p];
    }
    auto at = [&](int64_t x, int64_t y) { return grid[size_t(y * k.width + x)]; };
    int64_t x0 = -1, y0 = -1;
    for (int64_t i = 0; i < cells && x0 < 0; ++i)
        if (grid[size_t(i)] != 0) {
            x0 = i % k.width;
            y0 = i / k.width;
        }
    if (x0 < 0)
        return std::nullopt;
    int64_t g = 0;
    for (int64_t x = 0; x < k.width; ++x)
        g = std::gcd(g, at(x, y0));
    const int64_t scale = at(x0, y0) / g; // the row weight of y0
    SeparableKernel s;
    for (int64_t x = 0; x < k.width; ++x)
        s.colWeight.push_back(int32_t(at(x, y0) / g));
    for (int64_t y = 0; y < k.height; ++y) {
        if (at(x0, y) % scale != 0)
            return std::nullopt;
        s.rowWeight.push_back(int32_t(at(x0, y) / scale));
    }
    for (int64_t y = 0; y < k.height; ++y)
        for (int64_t x = 0; x < k.width; ++x)
            if (at(x, y) != int64_t(s.colWeight[size_t(x)]) * s.rowWeight[size_t(y)])
                return std::nullopt;
    return s;
}

// Column sums of one output row over the n samples from start, each row read at its
// kernel row's weight.
template <class Acc>
ORB_VECTOR_CLONES void ColumnSums(const uint8_t* const* rows, const int32_t* weights, int count,
                                  Acc* v, int64_t n)
{
    const Acc w0 = Acc(weights[0]);
    const uint8_t* s0 = rows[0];
    for (int64_t i = 0; i < n; ++i)
        v[i] = Acc(w0 * Acc(s0[i]));
    for (int p = 1; p < count; ++p) {
        const Acc w = Acc(weights[p]);
        const uint8_t* s = rows[p];
        for (int64_t i = 0; i < n; ++i)
            v[i] = Acc(v[i] + w * Acc(s[i]));
    }
}

// a[i] = sum over kernel columns x of weights[x] * v[i + x * ch].
template <class Acc>
ORB_VECTOR_CLONES void RowSums(const Acc* v, const int32_t* weights, int count, int ch, Acc* a,
                               int64_t n)
{
    const Acc w0 = Acc(weights[0]);
    for (int64_t i = 0; i < n; ++i)
        a[i] = Acc(w0 * v[i]);
    for (int x = 1; x < count; ++x) {
        const Acc w = Acc(weights[x]);
        const Acc* s = v + int64_t(x) * ch;
        for (int64_t i = 0; i < n; ++i)
            a[i] = Acc(a[i] + w * s[i]);
    }
}

void ConvolveBand(RowBand& band, int64_t width, int channels, const KERNAL& k, int64_t weightSum,
                  int64_t absWeightSum, int strength, PassBuffers& buf)
{
    const int64_t firstCol = k.anchorX, lastCol = width - k.width + k.anchorX;
    const int64_t n = (lastCol - firstCol + 1) * channels;
    const bool useFloat = 255 * absWeightSum < FloatDivisionLimit;
    const bool narrow = 255 * absWeightSum <= INT16_MAX;
    std::vector<const uint8_t*> sources;
    std::vector<int32_t> weights;
    sources.reserve(size_t(k.pointCount));
    weights.reserve(size_t(k.pointCount));
    for (int64_t r = band.Begin(); r < band.End(); ++r) {
        // Saved first, so every read of the row comes from its copy and the results go straight
        // into it.
        band.Save(r);
        sources.clear();
        weights.clear();
        for (int32_t p = 0; p < k.pointCount; ++p) {
            if (k.weights[p] == 0)
                continue;
            const int64_t q = r + k.points[p].dy;
            const uint8_t* row = band.Row(q);
            sources.push_back(row + (firstCol + k.points[p].dx) * channels);
            weights.push_back(k.weights[p]);
        }
        uint8_t* out = band.Target(r) + firstCol * channels;
        const uint8_t* in = band.Row(r) + firstCol * channels;
        if (buf.separable) {
            // Rows of the kernel from the top; columns from the first one the row reads.
            const SeparableKernel& sk = *buf.separable;
            const int64_t wide = n + int64_t(k.width - 1) * channels;
            for (int32_t y = 0; y < k.height; ++y) {
                const int64_t q = r + k.anchorY - y;
                const uint8_t* row = band.Row(q);
                buf.rows[size_t(y)] = row + (firstCol - k.anchorX) * channels;
            }
            if (narrow) {
                ColumnSums(buf.rows.data(), sk.rowWeight.data(), k.height, buf.column16.data(),
                           wide);
                RowSums(buf.column16.data(), sk.colWeight.data(), k.width, channels,
                        buf.acc16.data(), n);
                Finish(buf.acc16.data(), in, out, n, weightSum, useFloat, strength, k.bias);
            } else {
                ColumnSums(buf.rows.data(), sk.rowWeight.data(), k.height, buf.column.data(), wide);
                RowSums(buf.column.data(), sk.colWeight.data(), k.width, channels, buf.acc.data(),
                        n);
                Finish(buf.acc.data(), in, out, n, weightSum, useFloat, strength, k.bias);
            }
        } else if (narrow) {
            AccumulateRow(sources.data(), weights.data(), int(sources.size()), buf.acc16.data(), n);
            Finish(buf.acc16.data(), in, out, n, weightSum, useFloat, strength, k.bias);
        } else {
            AccumulateRow(sources.data(), weights.data(), int(sources.size()), buf.acc.data(), n);
            Finish(buf.acc.data(), in, out, n, weightSum, useFloat, strength, k.bias);
        }
    }
}

// Kernels of non-negative weights at full strength have two roads of their own, with the
// results of the integer sums above: a separable kernel whose weights sum to a power of two
// (column and row sums of a chunk of the row in one loop, then a shift), and a box of equal
// weights (sums of its columns carried from row to row, so its cost does not grow with its
// size, then a division by its cell count).
struct ShiftRoad {
    std::vector<uint16_t> rowWeight, colWeight;
    int shift = 0;
};

std::optional<ShiftRoad> ShiftRoadOf(const KERNAL& k, const SeparableKernel& s, int64_t weightSum)
{
    if (weightSum <= 0 || (weightSum & (weightSum - 1)) != 0 || 255 * weightSum > 65535 ||
        k.width > kMaxShiftKernelSide || k.height > kMaxShiftKernelSide)
        return std::nullopt;
    auto negative = [](int32_t w) { return w < 0; };
    if (std::any_of(s.rowWeight.begin(), s.rowWeight.end(), negative) ||
        std::any_of(s.colWeight.begin(), s.colWeight.end(), negative))
        return std::nullopt;
    ShiftRoad road;
    road.rowWeight.assign(s.rowWeight.begin(), s.rowWeight.end());
    road.colWeight.assign(s.colWeight.begin(), s.colWeight.end());
    while ((int64_t(1) << road.shift) < weightSum)
        ++road.shift;
    return road;
}

// Every cell of the rectangle has the same positive weight: the column factors are then all 1
// and the row factors all that weight.
std::optional<WordDivider> BoxRoadOf(const KERNAL& k, const SeparableKernel& s)
{
    const int64_t cells = int64_t(k.width) * k.height;
    auto same = [](const std::vector<int32_t>& v) {
        return v.front() > 0 &&
               std::all_of(v.begin(), v.end(), [&](int32_t w) { return w == v.front(); });
    };
    if (255 * cells > 65535 || !same(s.rowWeight) || !same(s.colWeight))
        return std::nullopt;
    return MakeWordDivider(int(cells), int(255 * cells));
}

// One pass of the power-of-two road over a band, rows written upward as in ConvolveBand.
void ShiftBand(RowBand& band, int64_t width, int channels, const KERNAL& k, const ShiftRoad& road,
               PassBuffers& buf)
{
    const RowForm form = BestRowForm();
    const ShiftKernel sk{.rowWeight = road.rowWeight.data(),
                         .height = k.height,
                         .colWeight = road.colWeight.data(),
                         .width = k.width,
                         .shift = road.shift,
                         .bias = std::clamp(k.bias, -255, 255)};
    const int64_t firstCol = k.anchorX, lastCol = width - k.width + k.anchorX;
    const int64_t n = (lastCol - firstCol + 1) * channels;
    for (int64_t r = band.Begin(); r < band.End(); ++r) {
        // Saved first, so the row is read from its copy and the sums go straight into it.
        band.Save(r);
        for (int32_t y = 0; y < k.height; ++y)
            buf.rows[size_t(y)] = band.Row(r + k.anchorY - y); // the kernel's rows from the top
        ShiftKernelRow(form, buf.rows.data(), sk, channels, band.Target(r) + firstCol * channels,
                       n);
    }
}

// One pass of the box road over a band. The sums hold the columns of the rows under the kernel;
// before row r is saved (its slot among the saved rows is the one of the row leaving the sums)
// they move up one row.
void BoxBand(RowBand& band, int64_t width, int channels, const KERNAL& k, WordDivider divide,
             PassBuffers& buf)
{
    const RowForm form = BestRowForm();
    const int64_t firstCol = k.anchorX, lastCol = width - k.width + k.anchorX;
    const int64_t n = (lastCol - firstCol + 1) * channels;
    const int64_t wide = n + int64_t(k.width - 1) * channels;
    const int64_t below = k.height - 1 - k.anchorY, above = k.anchorY;
    const int bias = std::clamp(k.bias, -255, 255);
    uint16_t* sums = buf.boxSums.data();
    const int64_t begin = band.Begin();
    std::fill(sums, sums + wide, uint16_t(0));
    for (int64_t q = begin - below; q <= begin + above; ++q)
        AddBoxRow(form, sums, band.Row(q), wide);
    for (int64_t r = begin; r < band.End(); ++r) {
        // Saved first: the sums go straight into the row, and the slide reads its copy.
        band.Save(r);
        BoxRow(form, sums, k.width, channels, divide, bias, band.Target(r) + firstCol * channels,
               n);
        if (r + 1 < band.End())
            SlideBoxRows(form, sums, band.Row(r + 1 + above), band.Row(r - below), wide);
    }
}

} // namespace

int ConvolveDib(PackedDib* dib, const KERNAL& kernel, int passes, int strength)
{
    if (!dib)
        return 0;
    const int bits = dib->header.biBitCount;
    if ((bits != 8 && bits != 24) || !PointsInside(kernel))
        return 0;
    int64_t absSum = 0;
    for (int32_t i = 0; i < kernel.pointCount; ++i)
        absSum += std::abs(int64_t(kernel.weights[i]));
    if (absSum * 255 > INT32_MAX / 4 || std::abs(int64_t(kernel.bias)) > INT32_MAX / 4)
        return 0; // sums of such a kernel would overflow 32-bit arithmetic
    if (passes <= 0)
        return 1;
    const int64_t width = dib->header.biWidth, height = dib->header.biHeight;
    if (width <= 0 || height <= 0)
        return 1;
    const int channels = bits / 8;
    const int64_t stride = DibRowStride(dib);
    // Rows below the written one that the kernel reads.
    // Rows below and above the written one that the kernel reads; the rows where it fits are
    // written, the others keep the pass input.
    const int64_t below = kernel.height - 1 - kernel.anchorY, above = kernel.anchorY;
    const int64_t firstRow = below, endRow = height - above;
    if (firstRow >= endRow || kernel.width > width)
        return 1;
    uint8_t* pixels = GetDibBits(dib);
    BandedRows bands;
    if (!bands.Prepare(pixels, stride, stride, firstRow, endRow, height, below, above))
        return 0;
    const int64_t sum = KernelWeightSum(kernel);
    std::optional<SeparableKernel> separable;
    std::optional<ShiftRoad> shiftRoad;
    std::optional<WordDivider> boxRoad;
    std::vector<PassBuffers> buffers;
    try {
        separable = Separate(kernel);
        if (separable && strength == 10) {
            boxRoad = BoxRoadOf(kernel, *separable);
            if (!boxRoad)
                shiftRoad = ShiftRoadOf(kernel, *separable, sum);
        }
        const bool ownRoad = boxRoad || shiftRoad;
        buffers.resize(size_t(bands.Count()));
        for (PassBuffers& buf : buffers) {
            if (boxRoad)
                buf.boxSums.resize(size_t(width * channels));
            if (separable)
                buf.rows.resize(size_t(kernel.height));
            if (ownRoad)
                continue;
            buf.acc.resize(size_t(width * channels));
            buf.acc16.resize(size_t(width * channels));
            if (separable) {
                buf.separable = &*separable;
                buf.column.resize(size_t(width * channels));
                buf.column16.resize(size_t(width * channels));
            }
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int pass = 0; pass < passes; ++pass) {
        bands.Run([&](RowBand& band) {
            PassBuffers& buf = buffers[size_t(band.Index())];
            if (boxRoad)
                BoxBand(band, width, channels, kernel, *boxRoad, buf);
            else if (shiftRoad)
                ShiftBand(band, width, channels, kernel, *shiftRoad, buf);
            else
                ConvolveBand(band, width, channels, kernel, sum, absSum, strength, buf);
        });
    }
    return 1;
}

namespace {

// floor(sqrt(a^2 + b^2)) limited to 255. Below 65536 the float square root of
// the exact integer never rounds up across an integer, so this equals the
// double-precision magnitude cut to an integer.
inline uint8_t Magnitude(int32_t a, int32_t b)
{
    const int32_t n = std::min(a * a + b * b, 65536);
    const int32_t root = int32_t(std::sqrt(float(n)));
    return uint8_t(std::min(root, 255));
}

ORB_VECTOR_CLONES void SobelRow(const uint8_t* bw, const uint8_t* mid, const uint8_t* above,
                                uint8_t* o, int64_t first, int64_t last, int ch)
{
    for (int64_t i = first; i < last; ++i) {
        const int32_t bl = bw[i - ch], bc = bw[i], br = bw[i + ch];
        const int32_t ml = mid[i - ch], mr = mid[i + ch];
        const int32_t al = above[i - ch], ac = above[i], ar = above[i + ch];
        const int32_t gy = 2 * (bc - ac) + bl + br - al - ar;
        const int32_t gx = 2 * (mr - ml) - bl + br - al + ar;
        o[i] = Magnitude(gx, gy);
    }
}

ORB_VECTOR_CLONES void RobertsRow(const uint8_t* cur, const uint8_t* below, uint8_t* o, int64_t n,
                                  int ch)
{
    for (int64_t i = 0; i < n; ++i) {
        const int32_t d1 = int32_t(cur[i]) - below[i + ch];
        const int32_t d2 = int32_t(below[i]) - cur[i + ch];
        o[i] = Magnitude(d1, d2);
    }
}

} // namespace

int SobelEdgeDib(PackedDib* dib)
{
    if (!dib)
        return 0;
    const int bits = dib->header.biBitCount;
    const int64_t width = dib->header.biWidth, height = dib->header.biHeight;
    if ((bits != 8 && bits != 24) || width < 3 || height < 3)
        return 1;
    const int ch = bits / 8;
    const int64_t stride = DibRowStride(dib);
    // Rows are written upward; the original of the row below is kept aside.
    RowBuffer below, line;
    if (!below.Allocate(stride) || !line.Allocate(stride))
        return 0;
    uint8_t* pixels = GetDibBits(dib);
    std::memcpy(below.Data(), pixels, size_t(stride));
    for (int64_t r = 1; r <= height - 2; ++r) {
        // P(dx, dy) with dy upward: row r + 1 is above, r - 1 below.
        const uint8_t* bw = below.Data();
        uint8_t* mid = pixels + r * stride;
        const uint8_t* above = pixels + (r + 1) * stride;
        uint8_t* o = line.Data();
        SobelRow(bw, mid, above, o, ch, (width - 1) * ch, ch);
        for (int c = 0; c < ch; ++c) {
            o[(width - 1) * ch + c] = o[(width - 2) * ch + c];
            o[c] = o[ch + c];
        }
        std::memcpy(below.Data(), mid, size_t(width * ch));
        std::memcpy(mid, o, size_t(width * ch));
    }
    std::memcpy(pixels, pixels + stride, size_t(width * ch));
    std::memcpy(pixels + (height - 1) * stride, pixels + (height - 2) * stride, size_t(width * ch));
    return 1;
}

int RobertsEdgeDib(PackedDib* dib)
{
    if (!dib)
        return 0;
    const int bits = dib->header.biBitCount;
    const int64_t width = dib->header.biWidth, height = dib->header.biHeight;
    if ((bits != 8 && bits != 24) || width < 2 || height < 2)
        return 1;
    const int ch = bits / 8;
    const int64_t stride = DibRowStride(dib);
    // Rows are written downward and each reads only itself and the row below,
    // which is still the original: one line buffer is enough.
    RowBuffer line;
    if (!line.Allocate(stride))
        return 0;
    uint8_t* pixels = GetDibBits(dib);
    for (int64_t r = height - 1; r >= 1; --r) {
        uint8_t* cur = pixels + r * stride;
        const uint8_t* below = pixels + (r - 1) * stride;
        uint8_t* o = line.Data();
        RobertsRow(cur, below, o, (width - 1) * ch, ch);
        for (int c = 0; c < ch; ++c)
            o[(width - 1) * ch + c] = o[(width - 2) * ch + c];
        std::memcpy(cur, o, size_t(width * ch));
    }
    std::memcpy(pixels, pixels + stride, size_t(width * ch));
    return 1;
}

int ApplyEdgeFilter(PackedDib* dib, int sizeIndex, int passes, int strength, int code)
{
    auto sized = [&](int first) -> int {
        if (sizeIndex < 0 || sizeIndex > 2)
            return 0;
        const KERNAL* k = GetPredefinedKernel(first + sizeIndex);
        return k ? ConvolveDib(dib, *k, passes, strength) : 0;
    };
    switch (code) {
    case EdgeSobel:
        return SobelEdgeDib(dib);
    case EdgeRoberts:
        return RobertsEdgeDib(dib);
    case EdgeSculpt:
        return ConvolveDib(dib, *GetPredefinedKernel(KernelSculpt), passes, strength);
    case EdgeLaplace:
        return sized(KernelLaplace3);
    case EdgeHorizontal:
        return sized(KernelHorzedge3);
    case EdgeVertical:
        return sized(KernelVertedge3);
    default: // Variance and unknown codes select no operation
        return 0;
    }
}
