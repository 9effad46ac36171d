// Flips, quarter-turn rotations and the orientation of the 16-bit instance's outputs.
// First, so that every function of this file, library templates included, is compiled
// with the same vectoriser settings (mixed settings block inlining).
#include "sdk/pipeline/SimdClones.h"

#include "sdk/pipeline/Orientation.h"

#include "sdk/pipeline/BandPool.h"
#include "sdk/pipeline/Negative.h"
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/QuarterTurnCopy.h"
#include "sdk/pipeline/ReversePixelsSimd.h"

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

// Exchanges pixel j of row a with pixel width - 1 - j of row b for j in [first, count).
template <typename S, int N>
void ExchangePixels(S* a, S* b, int32_t width, int32_t first, int32_t count)
{
    for (int32_t j = first; j < count; ++j) {
        std::swap_ranges(a + static_cast<std::size_t>(j) * N,
                         a + static_cast<std::size_t>(j) * N + N,
                         b + static_cast<std::size_t>(width - 1 - j) * N);
    }
}

// Row a takes row b reversed and the other way (a == b mirrors the row): vector blocks from
// both ends in registers, which reads and writes every byte once, then the pixels between.
template <typename S, int N>
void ExchangeReversedAvx2(S* a, S* b, int32_t width, std::ptrdiff_t fetchAhead)
{
    const int32_t count = a == b ? width / 2 : width;
    const int32_t done = ExchangeReversedPixelsAvx2(reinterpret_cast<unsigned char*>(a),
                                                    reinterpret_cast<unsigned char*>(b), width,
                                                    count, N * sizeof(S), fetchAhead);
    ExchangePixels<S, N>(a, b, width, done, count);
}

template <typename S, int N> void MirrorRowsT(S* image, int32_t width, int32_t height)
{
    const std::size_t stride = StrideBytes<S>(width, N) / sizeof(S);
    if (GetCpuFeatures().avx2) {
        for (int32_t y = 0; y < height; ++y) {
            S* row = image + y * stride;
            // Each row's two short streams, one of them backwards, start too late for the
            // hardware prefetchers; the next row's lines are fetched while this one turns.
            const std::ptrdiff_t next = y + 1 < height ? stride * sizeof(S) : 0;
            ExchangeReversedAvx2<S, N>(row, row, width, next);
        }
        return;
    }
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
    if (GetCpuFeatures().avx2) {
        for (int32_t i = 0; i < height / 2; ++i) {
            ExchangeReversedAvx2<S, N>(image + i * stride, image + (height - 1 - i) * stride, width,
                                       0);
        }
        if (height % 2 == 1) {
            MirrorRowsT<S, N>(image + (height / 2) * stride, width, 1);
        }
        return;
    }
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

// Exchanges two rows of `bytes` bytes through registers: each byte is read and written once,
// where a temporary row would move it three times. The lines nextA and nextB bytes on from a's
// and b's are fetched meanwhile (none where both are 0).
PEL_VECTOR_CLONES void ExchangeRows(unsigned char* __restrict a, unsigned char* __restrict b,
                                    std::size_t bytes, std::ptrdiff_t nextA, std::ptrdiff_t nextB)
{
    typedef uint8_t V __attribute__((vector_size(32)));
    const bool fetch = nextA != 0 || nextB != 0;
    std::size_t i = 0;
    for (; i + sizeof(V) <= bytes; i += sizeof(V)) {
        if (fetch) {
            __builtin_prefetch(a + i + nextA, 0, 3);
            __builtin_prefetch(b + i + nextB, 0, 3);
        }
        V va, vb;
        std::memcpy(&va, a + i, sizeof va);
        std::memcpy(&vb, b + i, sizeof vb);
        std::memcpy(a + i, &vb, sizeof vb);
        std::memcpy(b + i, &va, sizeof va);
    }
    for (; i < bytes; ++i) {
        std::swap(a[i], b[i]);
    }
}

template <typename S> void SwapRowsT(int32_t width, int32_t height, S* image, int n)
{
    const std::size_t strideBytes = StrideBytes<S>(width, n);
    auto* bytes = reinterpret_cast<unsigned char*>(image);
    const auto step = static_cast<std::ptrdiff_t>(strideBytes);
    for (int32_t i = 0; i < height / 2; ++i) {
        // The rows move towards each other; each pair's two forward runs restart the
        // hardware prefetchers, so the next pair's lines are fetched while this one is exchanged.
        const bool last = i + 1 == height / 2;
        ExchangeRows(bytes + static_cast<std::size_t>(i) * strideBytes,
                     bytes + static_cast<std::size_t>(height - 1 - i) * strideBytes, strideBytes,
                     last ? 0 : step, last ? 0 : -step);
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
    // Large images split over the band pool when the caller's pipeline keeps it running
    // (else BandPoolThreads() is 1): rows for the copy, then source columns, which are whole
    // destination rows, for the turn.
    constexpr std::size_t kMinBandBytes = std::size_t{1} << 19;
    const int bands = static_cast<int>(std::clamp<std::size_t>(
        srcBytes / kMinBandBytes, 1, static_cast<std::size_t>(std::max(1, BandPoolThreads()))));
    if (bands == 1) {
        std::memcpy(scratch, image, srcBytes);
    } else {
        const std::size_t stride = StrideBytes<S>(width, n);
        RunOnBandPool(bands, [&](int i) {
            const std::size_t first = static_cast<std::size_t>(height) * i / bands;
            const std::size_t end = static_cast<std::size_t>(height) * (i + 1) / bands;
            std::memcpy(reinterpret_cast<unsigned char*>(scratch) + first * stride,
                        reinterpret_cast<const unsigned char*>(image) + first * stride,
                        (end - first) * stride);
        });
    }
    TurnCopy turn;
    turn.src = reinterpret_cast<const unsigned char*>(scratch);
    turn.srcStride = StrideBytes<S>(width, n);
    turn.dst = reinterpret_cast<unsigned char*>(image);
    turn.dstStride = StrideBytes<S>(height, n);
    turn.width = width;
    turn.height = height;
    turn.pixelBytes = n * sizeof(S);
    turn.clockwise = Clockwise;
    turn.wholeLines = TurnWritesWholeLines(srcBytes, turn.pixelBytes);
    QuarterTurnCopyBands(turn, bands, GetCpuFeatures());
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
