// Binning kernels: one routine per factor, mode and sample width over a shared row template.
// First, so that every function of this file, library templates included, is compiled
// with the same vectoriser settings (mixed settings block inlining).
#include "sdk/pipeline/SimdClones.h"

#include "sdk/pipeline/Binning.h"

#include "sdk/pipeline/BinningSimd.h"
#include "sdk/pipeline/PlServices.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace pel {
namespace {

enum class Mode { Saturated, Wrapped, Average };

// Output columns are computed into a local chunk before they are stored: the chunk's sources
// are all read before any of its outputs is written, and every output lies strictly before
// the sources of later outputs, so the pass stays in place without a frame-sized scratch.
constexpr uint32_t kChunk = 256;

// 8-bit sums of up to 64 samples fit 16 bits; 16-bit sums need 32.
template <typename T> using Acc = std::conditional_t<sizeof(T) == 1, uint16_t, uint32_t>;

template <int F, typename T, Mode M> inline T Finish(Acc<T> s, uint32_t maxValue)
{
    if constexpr (M == Mode::Saturated) {
        return static_cast<T>(s < maxValue ? s : maxValue);
    } else if constexpr (M == Mode::Wrapped) {
        return static_cast<T>(s);
    } else {
        return static_cast<T>(s / static_cast<Acc<T>>(F * F));
    }
}

// Column sums over the F source rows of one output row: v[k] = sum_t rows[t][c0 + k]. The
// sums are exact, so adding rows before columns gives the same value as any other order.
template <int F, typename T>
__attribute__((always_inline)) inline void ColumnSums(const T* const* rows, uint32_t c0,
                                                      uint32_t count, Acc<T>* __restrict v)
{
    const T* __restrict r0 = rows[0] + c0;
    for (uint32_t k = 0; k < count; ++k) {
        v[k] = r0[k];
    }
    for (int t = 1; t < F; ++t) {
        const T* __restrict r = rows[t] + c0;
        for (uint32_t k = 0; k < count; ++k) {
            v[k] = static_cast<Acc<T>>(v[k] + r[k]);
        }
    }
}

// Mono: output j adds the column sums F j .. F j + F - 1.
template <int F, typename T, Mode M>
__attribute__((always_inline)) inline void MonoChunk(const Acc<T>* __restrict v, uint32_t n,
                                                     T* __restrict out, uint32_t maxValue)
{
    for (uint32_t j = 0; j < n; ++j) {
        Acc<T> s = 0;
        for (int u = 0; u < F; ++u) {
            s = static_cast<Acc<T>>(s + v[F * j + u]);
        }
        out[j] = Finish<F, T, M>(s, maxValue);
    }
}

// Bayer: outputs 2k + d add the column sums 2F k + d + 2u.
template <int F, typename T, Mode M>
__attribute__((always_inline)) inline void BayerChunk(const Acc<T>* __restrict v, uint32_t pairs,
                                                      T* __restrict out, uint32_t maxValue)
{
    for (uint32_t k = 0; k < pairs; ++k) {
        Acc<T> s0 = 0;
        Acc<T> s1 = 0;
        for (int u = 0; u < F; ++u) {
            s0 = static_cast<Acc<T>>(s0 + v[2 * F * k + 2 * u]);
            s1 = static_cast<Acc<T>>(s1 + v[2 * F * k + 2 * u + 1]);
        }
        out[2 * k] = Finish<F, T, M>(s0, maxValue);
        out[2 * k + 1] = Finish<F, T, M>(s1, maxValue);
    }
}

// Factor 2 reads each pair of neighbouring samples as one word of twice the width, so both
// halves are added in contiguous lanes (no strided gathers). W holds two samples.
template <typename T> using Pair = std::conditional_t<sizeof(T) == 1, uint16_t, uint32_t>;

static_assert(std::endian::native == std::endian::little);

template <typename T> inline Pair<T> LoadPair(const T* p)
{
    Pair<T> w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

template <typename T, Mode M>
__attribute__((always_inline)) inline void Mono2Chunk(const T* __restrict r0,
                                                      const T* __restrict r1, uint32_t n,
                                                      T* __restrict out, uint32_t maxValue)
{
    constexpr unsigned kBits = sizeof(T) * 8;
    constexpr Pair<T> kLow = static_cast<Pair<T>>((Pair<T>{1} << kBits) - 1);
    for (uint32_t j = 0; j < n; ++j) {
        const Pair<T> a = LoadPair(r0 + 2 * j);
        const Pair<T> b = LoadPair(r1 + 2 * j);
        const Acc<T> s = static_cast<Acc<T>>((a & kLow) + (a >> kBits) + (b & kLow) + (b >> kBits));
        out[j] = Finish<2, T, M>(s, maxValue);
    }
}

// Bayer factor 2 reads the four samples of an output pair as one word of four times the width
// (samples 0 and 2 make output 2k, samples 1 and 3 output 2k + 1), again in contiguous lanes.
template <typename T> using Quad = std::conditional_t<sizeof(T) == 1, uint32_t, uint64_t>;

template <typename T> inline Quad<T> LoadQuad(const T* p)
{
    Quad<T> w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

template <typename T, Mode M>
__attribute__((always_inline)) inline void Bayer2Chunk(const T* __restrict r0,
                                                       const T* __restrict r1, uint32_t pairs,
                                                       T* __restrict out, uint32_t maxValue)
{
    constexpr unsigned kBits = sizeof(T) * 8;
    constexpr Quad<T> kLow = static_cast<Quad<T>>((Quad<T>{1} << kBits) - 1);
    for (uint32_t k = 0; k < pairs; ++k) {
        const Quad<T> a = LoadQuad(r0 + 4 * k);
        const Quad<T> b = LoadQuad(r1 + 4 * k);
        const Acc<T> lo = static_cast<Acc<T>>((a & kLow) + ((a >> 2 * kBits) & kLow) + (b & kLow) +
                                              ((b >> 2 * kBits) & kLow));
        const Acc<T> hi = static_cast<Acc<T>>(((a >> kBits) & kLow) + (a >> 3 * kBits) +
                                              ((b >> kBits) & kLow) + (b >> 3 * kBits));
        // Both outputs as one word, so the stores stay contiguous too.
        const Pair<T> both =
            static_cast<Pair<T>>(Finish<2, T, M>(lo, maxValue) |
                                 static_cast<Pair<T>>(Finish<2, T, M>(hi, maxValue)) << kBits);
        std::memcpy(out + 2 * k, &both, sizeof both);
    }
}

template <int F, typename T, Mode M>
__attribute__((always_inline)) inline void BinFrameT(T* samples, uint32_t width, uint32_t height,
                                                     uint8_t bitDepth, bool bayer)
{
    const uint32_t outW = BinnedSize(width, F);
    const uint32_t outH = BinnedSize(height, F);
    if (outW == 0 || outH == 0) {
        return;
    }
    uint32_t maxValue = 0;
    if constexpr (M == Mode::Saturated) {
        // Depths outside 1 .. sample width are taken as the nearest valid depth.
        const uint32_t bits = sizeof(T) * 8;
        const uint32_t depth = bitDepth < 1 ? 1 : (bitDepth > bits ? bits : bitDepth);
        maxValue = (sizeof(T) == 1 ? 255u : 65535u) >> (bits - depth);
    }
    // The hand-written rows where they exist; the loops below finish each row.
    const bool vector8 = F == 2 && sizeof(T) == 1 && GetCpuFeatures().avx2;
    Acc<T> sums[F * kChunk];
    T chunk[kChunk];
    const T* rows[F];
    for (uint32_t i = 0; i < outH; ++i) {
        // Bayer rows of one output row are two apart, starting at the colour's own row.
        const uint32_t first = bayer ? 2 * F * (i / 2) + (i % 2) : F * i;
        const uint32_t step = bayer ? 2 : 1;
        for (int t = 0; t < F; ++t) {
            rows[t] = samples + static_cast<uint32_t>((first + step * t) * width);
        }
        T* dst = samples + static_cast<uint32_t>(i * outW);
        // Only the first output row overlaps its own sources (rows[0] is the lowest); every
        // later one ends before them and is written directly.
        const bool apart = dst + outW <= rows[0];
        uint32_t begin = 0;
        if constexpr (F == 2 && sizeof(T) == 1 && M != Mode::Wrapped) {
            if (vector8) {
                begin = static_cast<uint32_t>(Bin2Row8Avx2(rows[0], rows[1], dst, outW, bayer,
                                                           M == Mode::Average,
                                                           static_cast<uint8_t>(maxValue)));
            }
        }
        // Output columns j0 .. j0 + n - 1 read source columns F j0 .. F (j0 + n) - 1 in both
        // layouts (n and j0 are even).
        for (uint32_t j0 = begin; j0 < outW; j0 += kChunk) {
            const uint32_t n = outW - j0 < kChunk ? outW - j0 : kChunk;
            T* out = apart ? dst + j0 : chunk;
            if constexpr (F == 2) {
                if (bayer) {
                    Bayer2Chunk<T, M>(rows[0] + 2 * j0, rows[1] + 2 * j0, n / 2, out, maxValue);
                } else {
                    Mono2Chunk<T, M>(rows[0] + 2 * j0, rows[1] + 2 * j0, n, out, maxValue);
                }
            } else {
                ColumnSums<F, T>(rows, F * j0, F * n, sums);
                if (bayer) {
                    BayerChunk<F, T, M>(sums, n / 2, out, maxValue);
                } else {
                    MonoChunk<F, T, M>(sums, n, out, maxValue);
                }
            }
            if (!apart) {
                std::memmove(dst + j0, chunk, n * sizeof(T));
            }
        }
    }
}

// The vectorised bodies, compiled once for AVX2 and once for the baseline.
#define PEL_CLONES PEL_VECTOR_CLONES_WIDE

} // namespace

#define PEL_DEFINE_BIN(f, v, T, mode)                                                              \
    PEL_CLONES void BinKernel##f##_##v(T* s, uint32_t w, uint32_t h, uint8_t d, bool b)            \
    {                                                                                              \
        BinFrameT<f, T, mode>(s, w, h, d, b);                                                      \
    }
#define PEL_DEFINE_BIN_FAMILY(f)                                                                   \
    PEL_DEFINE_BIN(f, v1, uint8_t, Mode::Saturated)                                                \
    PEL_DEFINE_BIN(f, v2, uint16_t, Mode::Saturated)                                               \
    PEL_DEFINE_BIN(f, v5, uint8_t, Mode::Average)                                                  \
    PEL_DEFINE_BIN(f, v6, uint16_t, Mode::Average)
#define PEL_DEFINE_BIN_WRAPPED(f)                                                                  \
    PEL_DEFINE_BIN(f, v3, uint8_t, Mode::Wrapped)                                                  \
    PEL_DEFINE_BIN(f, v4, uint16_t, Mode::Wrapped)

PEL_DEFINE_BIN_FAMILY(2)
PEL_DEFINE_BIN_FAMILY(3)
PEL_DEFINE_BIN_FAMILY(4)
PEL_DEFINE_BIN_FAMILY(5)
PEL_DEFINE_BIN_FAMILY(6)
PEL_DEFINE_BIN_FAMILY(7)
PEL_DEFINE_BIN_FAMILY(8)
PEL_DEFINE_BIN_WRAPPED(3)
PEL_DEFINE_BIN_WRAPPED(4)
PEL_DEFINE_BIN_WRAPPED(5)
PEL_DEFINE_BIN_WRAPPED(6)
PEL_DEFINE_BIN_WRAPPED(7)
PEL_DEFINE_BIN_WRAPPED(8)

BinKernel8 SelectBinKernel8(uint32_t factor, uint8_t mode)
{
    static constexpr BinKernel8 kSat[7] = {BinKernel2_v1, BinKernel3_v1, BinKernel4_v1,
                                           BinKernel5_v1, BinKernel6_v1, BinKernel7_v1,
                                           BinKernel8_v1};
    static constexpr BinKernel8 kWrap[7] = {nullptr,       BinKernel3_v3, BinKernel4_v3,
                                            BinKernel5_v3, BinKernel6_v3, BinKernel7_v3,
                                            BinKernel8_v3};
    static constexpr BinKernel8 kAvg[7] = {BinKernel2_v5, BinKernel3_v5, BinKernel4_v5,
                                           BinKernel5_v5, BinKernel6_v5, BinKernel7_v5,
                                           BinKernel8_v5};
    if (factor < 2 || factor > 8) {
        return nullptr;
    }
    const BinKernel8* table = mode == SaturatedSum ? kSat : (mode == WrappedSum ? kWrap : kAvg);
    return table[factor - 2];
}

BinKernel16 SelectBinKernel16(uint32_t factor, uint8_t mode)
{
    static constexpr BinKernel16 kSat[7] = {BinKernel2_v2, BinKernel3_v2, BinKernel4_v2,
                                            BinKernel5_v2, BinKernel6_v2, BinKernel7_v2,
                                            BinKernel8_v2};
    static constexpr BinKernel16 kWrap[7] = {nullptr,       BinKernel3_v4, BinKernel4_v4,
                                             BinKernel5_v4, BinKernel6_v4, BinKernel7_v4,
                                             BinKernel8_v4};
    static constexpr BinKernel16 kAvg[7] = {BinKernel2_v6, BinKernel3_v6, BinKernel4_v6,
                                            BinKernel5_v6, BinKernel6_v6, BinKernel7_v6,
                                            BinKernel8_v6};
    if (factor < 2 || factor > 8) {
        return nullptr;
    }
    const BinKernel16* table = mode == SaturatedSum ? kSat : (mode == WrappedSum ? kWrap : kAvg);
    return table[factor - 2];
}

} // namespace pel
