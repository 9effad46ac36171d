// Flips, quarter-turn rotations and the orientation of the 16-bit instance's outputs.
// First, so that every function of this file, library templates included, is compiled
// with the same vectoriser settings (mixed settings block inlining).
#include "sdk/pipeline/SimdClones.h"

#include "sdk/pipeline/Orientation.h"

#include "sdk/pipeline/Negative.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace pel {
namespace {

template <typename S, int N> struct Px {
    S v[N];
};

// Writes the pixels of src into dst in reverse order; dst and src do not overlap.
template <typename S, int N>
PEL_VECTOR_CLONES void ReverseRow(S* __restrict dst, const S* __restrict src, int32_t width)
{
    using P = Px<S, N>;
    if constexpr (N == 1 || N == 2 || N == 4) {
        // Whole pixels as one integer: a plain reversed copy the vectoriser handles.
        using W = std::conditional_t<
            sizeof(P) == 1, uint8_t,
            std::conditional_t<sizeof(P) == 2, uint16_t,
                               std::conditional_t<sizeof(P) == 4, uint32_t, uint64_t>>>;
        static_assert(sizeof(W) == sizeof(P));
        for (int32_t j = 0; j < width; ++j) {
            W w;
            std::memcpy(&w, src + static_cast<std::size_t>(width - 1 - j) * N, sizeof w);
            std::memcpy(dst + static_cast<std::size_t>(j) * N, &w, sizeof w);
        }
    } else if constexpr (N == 3) {
        // Blocks of K pixels reversed by one byte shuffle of a 16-byte vector.
        typedef uint8_t V __attribute__((vector_size(16)));
        constexpr int K = 15 / sizeof(P); // 5 pixels of 3 bytes, 2 pixels of 6 bytes
        constexpr int B = K * sizeof(P);
        // The block sits at the top of the loaded vector (loads end at the block's end), and a
        // store writes past its block into the next one, which is written afterwards.
        constexpr int O = 16 - B;
        V mask;
        for (int i = 0; i < 16; ++i) {
            const int p = i / static_cast<int>(sizeof(P));
            const int b = i % static_cast<int>(sizeof(P));
            mask[i] = static_cast<uint8_t>(i < B ? O + (K - 1 - p) * sizeof(P) + b : 0);
        }
        const auto* s = reinterpret_cast<const unsigned char*>(src);
        auto* d = reinterpret_cast<unsigned char*>(dst);
        const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(P);
        int32_t j = 0;
        for (; j + K <= width && static_cast<std::size_t>(j) * sizeof(P) + 16 <= rowBytes &&
               static_cast<std::size_t>(width - j - K) * sizeof(P) >= static_cast<std::size_t>(O);
             j += K) {
            V v;
            std::memcpy(&v, s + static_cast<std::size_t>(width - j - K) * sizeof(P) - O, 16);
            V r = __builtin_shuffle(v, mask);
            std::memcpy(d + static_cast<std::size_t>(j) * sizeof(P), &r, 16);
        }
        for (; j < width; ++j) {
            std::memcpy(d + static_cast<std::size_t>(j) * sizeof(P),
                        s + static_cast<std::size_t>(width - 1 - j) * sizeof(P), sizeof(P));
        }
    } else {
        for (int32_t j = 0; j < width; ++j) {
            std::memcpy(dst + static_cast<std::size_t>(j) * N,
                        src + static_cast<std::size_t>(width - 1 - j) * N, sizeof(P));
        }
    }
}

template <typename S, int N> void MirrorRowsT(S* image, int32_t width, int32_t height)
{
    const std::size_t stride = StrideBytes<S>(width, N) / sizeof(S);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * N * sizeof(S);
    std::vector<S> temp(static_cast<std::size_t>(width) * N);
    for (int32_t y = 0; y < height; ++y) {
        S* row = image + y * stride;
        std::memcpy(temp.data(), row, rowBytes);
        ReverseRow<S, N>(row, temp.data(), width);
    }
}

// Half turn of rows of N-sample pixels: row i takes row h-1-i reversed, and the other way.
template <typename S, int N> void HalfTurnT(S* image, int32_t width, int32_t height)
{
    const std::size_t stride = StrideBytes<S>(width, N) / sizeof(S);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * N * sizeof(S);
    std::vector<S> temp(static_cast<std::size_t>(width) * N);
    for (int32_t i = 0; i < height / 2; ++i) {
        S* top = image + i * stride;
        S* bottom = image + (height - 1 - i) * stride;
        std::memcpy(temp.data(), top, rowBytes);
        ReverseRow<S, N>(top, bottom, width);
        ReverseRow<S, N>(bottom, temp.data(), width);
    }
    if (height % 2 == 1) {
        MirrorRowsT<S, N>(image + (height / 2) * stride, width, 1);
    }
}

template <typename S> void MirrorRowsGeneric(S* image, int32_t width, int32_t height, int n)
{
    const std::size_t stride = StrideBytes<S>(width, n) / sizeof(S);
    for (int32_t y = 0; y < height; ++y) {
        S* row = image + y * stride;
        for (int32_t j = 0; j < width / 2; ++j) {
            std::swap_ranges(row + j * n, row + j * n + n, row + (width - 1 - j) * n);
        }
    }
}

template <typename S> void MirrorRows(S* image, int32_t width, int32_t height, int n)
{
    switch (n) {
    case 1:
        MirrorRowsT<S, 1>(image, width, height);
        break;
    case 3:
        MirrorRowsT<S, 3>(image, width, height);
        break;
    case 4:
        MirrorRowsT<S, 4>(image, width, height);
        break;
    default:
        MirrorRowsGeneric(image, width, height, n);
        break;
    }
}

// Rows exchange through a temporary row of one stride.
template <typename S> void SwapRowsT(int32_t width, int32_t height, S* image, int n)
{
    const std::size_t strideBytes = StrideBytes<S>(width, n);
    const std::size_t stride = strideBytes / sizeof(S);
    std::vector<unsigned char> temp(strideBytes);
    for (int32_t i = 0; i < height / 2; ++i) {
        S* top = image + i * stride;
        S* bottom = image + (height - 1 - i) * stride;
        std::memcpy(temp.data(), top, strideBytes);
        std::memcpy(top, bottom, strideBytes);
        std::memcpy(bottom, temp.data(), strideBytes);
    }
}

template <typename S> void FlipT(uint8_t mirror, int32_t width, int32_t height, S* image, int n)
{
    if (width <= 0 || height <= 0 || n <= 0) {
        return;
    }
    if (mirror & 1) {
        MirrorRows(image, width, height, n);
    }
    if (mirror & 2) {
        SwapRowsT(width, height, image, n);
    }
}

// Blocked copy of a quarter turn of one-sample pixels: dst(r, c) = src(srcRow(r, c), srcCol).
template <typename S, bool Clockwise>
void RotateBlocked(const S* src, S* dst, int32_t width, int32_t height)
{
    const std::size_t srcStride = StrideBytes<S>(width, 1) / sizeof(S);
    const std::size_t dstStride = StrideBytes<S>(height, 1) / sizeof(S);
    constexpr int32_t B = 32;
    // Destination has width rows and height columns.
    for (int32_t r0 = 0; r0 < width; r0 += B) {
        const int32_t r1 = std::min(r0 + B, width);
        for (int32_t c0 = 0; c0 < height; c0 += B) {
            const int32_t c1 = std::min(c0 + B, height);
            for (int32_t r = r0; r < r1; ++r) {
                S* out = dst + r * dstStride;
                const S* column = src + (Clockwise ? width - 1 - r : r);
                for (int32_t c = c0; c < c1; ++c) {
                    out[c] = column[(Clockwise ? c : height - 1 - c) * srcStride];
                }
            }
        }
    }
}

// Quarter turns of 3-, 4-, 6- and 8-byte pixels by register transposes: a tile of L x L pixels
// is loaded as L vectors of 16 bytes, each pixel spread to a lane of Q = 16 / L bytes, the lanes
// transposed, packed back and stored as L rows of the destination.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef uint32_t Lanes4 __attribute__((vector_size(16)));
typedef uint64_t Lanes2 __attribute__((vector_size(16)));

template <int P> constexpr int kTileLanes = P <= 4 ? 4 : 2;

template <int P> inline Bytes16 SpreadPixels(Bytes16 v)
{
    if constexpr (P == 3) {
        return __builtin_shuffle(v, Bytes16{0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0});
    } else if constexpr (P == 6) {
        return __builtin_shuffle(v, Bytes16{0, 1, 2, 3, 4, 5, 0, 0, 6, 7, 8, 9, 10, 11, 0, 0});
    } else {
        return v;
    }
}

template <int P> inline Bytes16 PackPixels(Bytes16 v)
{
    if constexpr (P == 3) {
        return __builtin_shuffle(v, Bytes16{0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0});
    } else if constexpr (P == 6) {
        return __builtin_shuffle(v, Bytes16{0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 0, 0, 0, 0});
    } else {
        return v;
    }
}

template <int L> inline void TransposeLanes(Bytes16* v)
{
    if constexpr (L == 4) {
        const Lanes4 a = Lanes4(v[0]), b = Lanes4(v[1]), c = Lanes4(v[2]), d = Lanes4(v[3]);
        const Lanes2 t0 = Lanes2(__builtin_shuffle(a, b, Lanes4{0, 4, 1, 5}));
        const Lanes2 t1 = Lanes2(__builtin_shuffle(a, b, Lanes4{2, 6, 3, 7}));
        const Lanes2 t2 = Lanes2(__builtin_shuffle(c, d, Lanes4{0, 4, 1, 5}));
        const Lanes2 t3 = Lanes2(__builtin_shuffle(c, d, Lanes4{2, 6, 3, 7}));
        v[0] = Bytes16(__builtin_shuffle(t0, t2, Lanes2{0, 2}));
        v[1] = Bytes16(__builtin_shuffle(t0, t2, Lanes2{1, 3}));
        v[2] = Bytes16(__builtin_shuffle(t1, t3, Lanes2{0, 2}));
        v[3] = Bytes16(__builtin_shuffle(t1, t3, Lanes2{1, 3}));
    } else {
        const Lanes2 a = Lanes2(v[0]), b = Lanes2(v[1]);
        v[0] = Bytes16(__builtin_shuffle(a, b, Lanes2{0, 2}));
        v[1] = Bytes16(__builtin_shuffle(a, b, Lanes2{1, 3}));
    }
}

// Destination (r, c) takes source row c, column width - 1 - r when Clockwise, else source row
// height - 1 - c, column r. Returns nothing; pixels outside whole tiles go one by one.
template <int P, bool Clockwise>
PEL_VECTOR_CLONES void RotateTiled(const unsigned char* s, unsigned char* d, int32_t width,
                                   int32_t height, std::size_t srcStride, std::size_t dstStride)
{
    constexpr int L = kTileLanes<P>;
    // A tile's loads read 16 bytes from its first pixel; tiles stop where that would pass the
    // row's pixels, and the columns after them go one by one.
    int32_t tiledCols = 0;
    while (tiledCols + L <= width &&
           static_cast<std::size_t>(tiledCols) * P + 16 <= static_cast<std::size_t>(width) * P) {
        tiledCols += L;
    }
    const int32_t tiledRows = height - height % L;
    auto pixelTo = [&](int32_t y, int32_t x) {
        const int32_t r = Clockwise ? width - 1 - x : x;
        const int32_t c = Clockwise ? y : height - 1 - y;
        std::memcpy(d + r * dstStride + static_cast<std::size_t>(c) * P, s + y * srcStride + x * P,
                    P);
    };
    // Narrow bands of destination rows, written whole before the next band: few lines are in
    // flight at once, and a band's source lines are still cached for the next band. Measured
    // on 4K frames, bands of 8 pixels beat 16 and clearly beat 32 or more.
    constexpr int32_t BX = 2 * L > 8 ? 2 * L : 8;
    constexpr int32_t BY = 64;
    for (int32_t x0 = 0; x0 < tiledCols; x0 += BX) {
        const int32_t x1 = std::min(x0 + BX, tiledCols);
        for (int32_t y0 = 0; y0 < tiledRows; y0 += BY) {
            const int32_t y1 = std::min(y0 + BY, tiledRows);
            for (int32_t y = y0; y < y1; y += L) {
                for (int32_t x = x0; x < x1; x += L) {
                    Bytes16 v[L];
                    for (int i = 0; i < L; ++i) {
                        // Counter-clockwise rows are taken bottom first so that each transposed
                        // vector holds its destination row in order.
                        const int32_t row = Clockwise ? y + i : y + L - 1 - i;
                        std::memcpy(&v[i], s + row * srcStride + static_cast<std::size_t>(x) * P,
                                    16);
                        v[i] = SpreadPixels<P>(v[i]);
                    }
                    TransposeLanes<L>(v);
                    const int32_t c = Clockwise ? y : height - L - y;
                    for (int k = 0; k < L; ++k) {
                        const int32_t r = Clockwise ? width - 1 - (x + k) : x + k;
                        const Bytes16 out = PackPixels<P>(v[k]);
                        std::memcpy(d + r * dstStride + static_cast<std::size_t>(c) * P, &out,
                                    static_cast<std::size_t>(L) * P);
                    }
                }
            }
        }
    }
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = y < tiledRows ? tiledCols : 0; x < width; ++x) {
            pixelTo(y, x);
        }
    }
}

template <typename S, bool Clockwise>
void RotateGeneric(const S* src, S* dst, int32_t width, int32_t height, int n)
{
    const std::size_t srcStride = StrideBytes<S>(width, n) / sizeof(S);
    const std::size_t dstStride = StrideBytes<S>(height, n) / sizeof(S);
    for (int32_t r = 0; r < width; ++r) {
        for (int32_t c = 0; c < height; ++c) {
            const int32_t srcRow = Clockwise ? c : height - 1 - c;
            const int32_t srcCol = Clockwise ? width - 1 - r : r;
            std::memcpy(dst + r * dstStride + c * n, src + srcRow * srcStride + srcCol * n,
                        n * sizeof(S));
        }
    }
}

template <typename S, bool Clockwise>
bool RotateQuarter(S* image, std::size_t imageBytes, S* scratch, std::size_t scratchBytes,
                   int32_t width, int32_t height, uint8_t n)
{
    if (image == nullptr || scratch == nullptr || width <= 0 || height <= 0 || n == 0) {
        return false;
    }
    const std::size_t srcBytes = ImageBytes<S>(width, height, n);
    const std::size_t dstBytes = ImageBytes<S>(height, width, n);
    if (imageBytes < std::max(srcBytes, dstBytes) || scratchBytes < srcBytes) {
        return false;
    }
    std::memcpy(scratch, image, srcBytes);
    switch (n) {
    case 1:
        RotateBlocked<S, Clockwise>(scratch, image, width, height);
        break;
    case 3:
    case 4: {
        const auto* s = reinterpret_cast<const unsigned char*>(scratch);
        auto* d = reinterpret_cast<unsigned char*>(image);
        const std::size_t srcStride = StrideBytes<S>(width, n);
        const std::size_t dstStride = StrideBytes<S>(height, n);
        if (n * sizeof(S) == 3) {
            RotateTiled<3, Clockwise>(s, d, width, height, srcStride, dstStride);
        } else if (n * sizeof(S) == 4) {
            RotateTiled<4, Clockwise>(s, d, width, height, srcStride, dstStride);
        } else if (n * sizeof(S) == 6) {
            RotateTiled<6, Clockwise>(s, d, width, height, srcStride, dstStride);
        } else {
            RotateTiled<8, Clockwise>(s, d, width, height, srcStride, dstStride);
        }
        break;
    }
    default:
        RotateGeneric<S, Clockwise>(scratch, image, width, height, n);
        break;
    }
    return true;
}

} // namespace

void FlipImage8(uint8_t mirror, int32_t width, int32_t height, uint8_t* image,
                uint8_t bytesPerPixel, uint8_t /*useIpp*/)
{
    FlipT(mirror, width, height, image, bytesPerPixel);
}
void FlipImage16(uint8_t mirror, int32_t width, int32_t height, uint16_t* image,
                 uint8_t bytesPerPixel, uint8_t /*useIpp*/)
{
    FlipT(mirror, width, height, image, bytesPerPixel);
}
void SwapRows8(int32_t width, int32_t height, uint8_t* image, uint8_t bytesPerPixel)
{
    if (width > 0 && height > 0) {
        SwapRowsT(width, height, image, bytesPerPixel);
    }
}
void SwapRows16(int32_t width, int32_t height, uint16_t* image, uint8_t bytesPerPixel)
{
    if (width > 0 && height > 0) {
        SwapRowsT(width, height, image, bytesPerPixel);
    }
}

template <typename Sample>
bool RotateImage90(Sample* image, std::size_t imageBytes, Sample* scratch, std::size_t scratchBytes,
                   int32_t width, int32_t height, uint8_t bytesPerPixel)
{
    return RotateQuarter<Sample, true>(image, imageBytes, scratch, scratchBytes, width, height,
                                       bytesPerPixel);
}
template <typename Sample>
bool RotateImage270(Sample* image, std::size_t imageBytes, Sample* scratch,
                    std::size_t scratchBytes, int32_t width, int32_t height, uint8_t bytesPerPixel)
{
    return RotateQuarter<Sample, false>(image, imageBytes, scratch, scratchBytes, width, height,
                                        bytesPerPixel);
}

template <typename Sample>
void RotateImage180(Sample* image, int32_t width, int32_t height, uint8_t bytesPerPixel)
{
    if (image == nullptr || width <= 0 || height <= 0 || bytesPerPixel == 0) {
        return;
    }
    switch (bytesPerPixel) {
    case 1:
        return HalfTurnT<Sample, 1>(image, width, height);
    case 3:
        return HalfTurnT<Sample, 3>(image, width, height);
    case 4:
        return HalfTurnT<Sample, 4>(image, width, height);
    default:
        break;
    }
    const int n = bytesPerPixel;
    const std::size_t stride = StrideBytes<Sample>(width, n) / sizeof(Sample);
    // A half turn is a row-order reversal plus a mirror of every row.
    for (int32_t i = 0; i < height / 2; ++i) {
        Sample* top = image + i * stride;
        Sample* bottom = image + (height - 1 - i) * stride;
        for (int32_t j = 0; j < width; ++j) {
            std::swap_ranges(top + j * n, top + j * n + n, bottom + (width - 1 - j) * n);
        }
    }
    if (height % 2 == 1) {
        MirrorRows(image + (height / 2) * stride, width, 1, n);
    }
}

template bool RotateImage90(uint8_t*, std::size_t, uint8_t*, std::size_t, int32_t, int32_t,
                            uint8_t);
template bool RotateImage90(uint16_t*, std::size_t, uint16_t*, std::size_t, int32_t, int32_t,
                            uint8_t);
template bool RotateImage270(uint8_t*, std::size_t, uint8_t*, std::size_t, int32_t, int32_t,
                             uint8_t);
template bool RotateImage270(uint16_t*, std::size_t, uint16_t*, std::size_t, int32_t, int32_t,
                             uint8_t);
template void RotateImage180(uint8_t*, int32_t, int32_t, uint8_t);
template void RotateImage180(uint16_t*, int32_t, int32_t, uint8_t);

template <typename Sample> bool PL_EnsureRotateBuffer(PL<Sample>* pl)
{
    if (pl->rotateBuffer) {
        return true;
    }
    const uint32_t n = pl->bytesPerPixel;
    const std::size_t size = std::max({ImageBytes<Sample>(pl->outWidth, pl->outHeight, n),
                                       ImageBytes<Sample>(pl->outHeight, pl->outWidth, n),
                                       ImageBytes<Sample>(pl->bufferWidth, pl->bufferHeight, n),
                                       ImageBytes<Sample>(pl->bufferHeight, pl->bufferWidth, n)});
    return pl->rotateBuffer.Allocate(size);
}
template bool PL_EnsureRotateBuffer(PL<uint8_t>*);
template bool PL_EnsureRotateBuffer(PL<uint16_t>*);

namespace {

// Applies the first rotation bit of options to one image, the scratch sized in bytes.
template <typename S>
void RotateByOptions(uint32_t options, S* image, std::size_t imageBytes, unsigned char* scratch,
                     std::size_t scratchBytes, int32_t width, int32_t height, uint8_t n)
{
    if (options & kOptRotate90) {
        RotateImage90(image, imageBytes, reinterpret_cast<S*>(scratch), scratchBytes, width, height,
                      n);
    } else if (options & kOptRotate180) {
        RotateImage180(image, width, height, n);
    } else if (options & kOptRotate270) {
        RotateImage270(image, imageBytes, reinterpret_cast<S*>(scratch), scratchBytes, width,
                       height, n);
    }
}

} // namespace

void PL_OrientOutput16(PL16* pl, uint8_t* image, std::size_t imageBytes, uint16_t* image16,
                       std::size_t image16Bytes, int32_t width, int32_t height)
{
    const uint32_t options = pl->params.options;
    const uint8_t n = pl->bytesPerPixel;
    const bool quarter = (options & kOptRotate90) != 0 ||
                         (options & (kOptRotate180 | kOptRotate270)) == kOptRotate270;
    // Without scratch memory the quarter turns are skipped (RotateImage90/270 refuse).
    const bool haveScratch = !quarter || PL_EnsureRotateBuffer(pl);
    unsigned char* scratch = haveScratch ? pl->rotateBuffer.data() : nullptr;
    const std::size_t scratchBytes = haveScratch ? pl->rotateBuffer.size() : 0;
    const uint32_t fmt = pl->pixelFormat;
    if (fmt == 1 || fmt == 4 || fmt == 5) {
        // The 16-bit samples travel in the image buffer itself.
        auto* samples = reinterpret_cast<uint16_t*>(image);
        if (samples == nullptr) {
            return;
        }
        FlipImage16(pl->params.mirrorDirection, width, height, samples, n, pl->useIpp);
        if (options & kOptNegative) {
            InvertImage16(samples, width, height, n, pl->bitDepth, pl->useSimd);
        }
        RotateByOptions(options, samples, imageBytes, scratch, scratchBytes, width, height, n);
        return;
    }
    if (image != nullptr) {
        FlipImage8(pl->params.mirrorDirection, width, height, image, n, pl->useIpp);
    }
    if (image16 != nullptr) {
        FlipImage16(pl->params.mirrorDirection, width, height, image16, n, pl->useIpp);
    }
    if (options & kOptNegative) {
        if (image != nullptr) {
            InvertImage8(image, width, height, n, pl->useSimd);
        }
        if (image16 != nullptr) {
            InvertImage16(image16, width, height, n, pl->bitDepth, pl->useSimd);
        }
    }
    if (image != nullptr) {
        RotateByOptions(options, image, imageBytes, scratch, scratchBytes, width, height, n);
    }
    if (image16 != nullptr) {
        RotateByOptions(options, image16, image16Bytes, scratch, scratchBytes, width, height, n);
    }
}

} // namespace pel
