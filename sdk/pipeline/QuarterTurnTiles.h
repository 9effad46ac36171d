// Vector tiles of a quarter turn; included by one file per instruction set, after its
// #pragma GCC target, with Ops128 or (where PEL_TURN_TILES_256 is defined) Ops256 below.
//
// A tile is L x L pixels: L rows of 16 bytes, each pixel spread to a lane of E = 16 / L bytes
// (3-byte pixels to 4, 6-byte pixels to 8), then log2(L) rounds of interleaving row j with
// row j + L/2 at lane width turn the rows into columns. The 256-bit form holds the same rows
// of two neighbouring tiles in its two halves.
#pragma once

#include "sdk/pipeline/QuarterTurnSimd.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace pel::turn_tiles {
// Everything here is compiled once per instruction set: internal to each including file, so
// that no copy built for one set can stand in for another's at link time.
namespace {

template <int P> constexpr int kLaneBytes = P == 3 ? 4 : (P == 6 ? 8 : P);
template <int P> constexpr int kTile = 16 / kLaneBytes<P>;

inline void Store128(unsigned char* p, __m128i v, int bytes)
{
    if (bytes == 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
        const int32_t last = _mm_extract_epi32(v, 2);
        std::memcpy(p + 8, &last, 4);
    }
}

struct Ops128 {
    using V = __m128i;
    static constexpr int kAcross = 1;
    static V Load(const unsigned char* p, std::size_t)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static V Mask(const int8_t* m) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m)); }
    static V Shuffle(V v, V m) { return _mm_shuffle_epi8(v, m); }
    template <int E> static V Lo(V a, V b)
    {
        if constexpr (E == 1)
            return _mm_unpacklo_epi8(a, b);
        else if constexpr (E == 2)
            return _mm_unpacklo_epi16(a, b);
        else if constexpr (E == 4)
            return _mm_unpacklo_epi32(a, b);
        else
            return _mm_unpacklo_epi64(a, b);
    }
    template <int E> static V Hi(V a, V b)
    {
        if constexpr (E == 1)
            return _mm_unpackhi_epi8(a, b);
        else if constexpr (E == 2)
            return _mm_unpackhi_epi16(a, b);
        else if constexpr (E == 4)
            return _mm_unpackhi_epi32(a, b);
        else
            return _mm_unpackhi_epi64(a, b);
    }
    static void Store(unsigned char* p, V v, int, int bytes) { Store128(p, v, bytes); }
    // One 64-byte line, aligned, past the cache.
    static void StreamLine(unsigned char* line, const unsigned char* from)
    {
        for (int i = 0; i < 64; i += 16) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(line + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        }
    }
};

#ifdef PEL_TURN_TILES_256
struct Ops256 {
    using V = __m256i;
    static constexpr int kAcross = 2;
    // The second half is the same row of the next tile, next bytes on.
    static V Load(const unsigned char* p, std::size_t next)
    {
        return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + next),
                                   reinterpret_cast<const __m128i*>(p));
    }
    static V Mask(const int8_t* m)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)));
    }
    static V Shuffle(V v, V m) { return _mm256_shuffle_epi8(v, m); }
    template <int E> static V Lo(V a, V b)
    {
        if constexpr (E == 1)
            return _mm256_unpacklo_epi8(a, b);
        else if constexpr (E == 2)
            return _mm256_unpacklo_epi16(a, b);
        else if constexpr (E == 4)
            return _mm256_unpacklo_epi32(a, b);
        else
            return _mm256_unpacklo_epi64(a, b);
    }
    template <int E> static V Hi(V a, V b)
    {
        if constexpr (E == 1)
            return _mm256_unpackhi_epi8(a, b);
        else if constexpr (E == 2)
            return _mm256_unpackhi_epi16(a, b);
        else if constexpr (E == 4)
            return _mm256_unpackhi_epi32(a, b);
        else
            return _mm256_unpackhi_epi64(a, b);
    }
    static void Store(unsigned char* p, V v, int half, int bytes)
    {
        Store128(p, half == 0 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1), bytes);
    }
    static void StreamLine(unsigned char* line, const unsigned char* from)
    {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(line),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(line + 32),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32)));
    }
};
#endif

// Byte shuffles that spread P-byte pixels to E-byte lanes and pack them back (-1 clears).
template <int P> struct Spread;
template <> struct Spread<3> {
    static constexpr int8_t kOut[16] = {0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1};
    static constexpr int8_t kIn[16] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1};
    static constexpr int8_t kInHigh[16] = {-1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
};
template <> struct Spread<6> {
    static constexpr int8_t kOut[16] = {0, 1, 2, 3, 4, 5, -1, -1, 6, 7, 8, 9, 10, 11, -1, -1};
    static constexpr int8_t kIn[16] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1};
    static constexpr int8_t kInHigh[16] = {-1, -1, -1, -1, 0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13};
};

// Masks of one tile size: spread to lanes, and pack back to the low or the high 12 bytes.
template <class Ops> struct TileMasks {
    typename Ops::V spread{}, pack{}, packHigh{};
};

template <class Ops, int P> TileMasks<Ops> MasksFor()
{
    TileMasks<Ops> masks;
    if constexpr (kLaneBytes<P> != P) {
        masks.spread = Ops::Mask(Spread<P>::kOut);
        masks.pack = Ops::Mask(Spread<P>::kIn);
        masks.packHigh = Ops::Mask(Spread<P>::kInHigh);
    }
    return masks;
}

// One tile (or two across). A tile row of 3- or 6-byte pixels is 12 bytes; unless it is the
// last tile of its destination row it is stored as 16, the 4 extra bytes landing on the
// pixels the next tile of that row writes (after it clockwise, before it counter-clockwise,
// which therefore packs to the high bytes): one store instead of two.
template <class Ops, int P, bool Clockwise>
[[gnu::always_inline]] inline void TurnTile(const TurnCopy& t, int32_t y, int32_t x,
                                            const TileMasks<Ops>& m, bool lastInRow)
{
    using V = typename Ops::V;
    constexpr int E = kLaneBytes<P>;
    constexpr int L = kTile<P>;
    // Fully unrolled, so that the tile stays in registers (at -O2 these loops were kept and
    // v[] went through the stack), and the struct's fields read once: the byte stores below
    // may alias it, so the compiler would otherwise read them again after every store.
    const unsigned char* const src = t.src;
    const std::size_t srcStride = t.srcStride;
    unsigned char* const dst = t.dst;
    const std::size_t dstStride = t.dstStride;
    const int32_t width = t.width;
    const int32_t height = t.height;
    V v[L];
#pragma GCC unroll 16
    for (int i = 0; i < L; ++i) {
        // Counter-clockwise rows are taken bottom first, so that each column comes out in
        // its destination order.
        const int32_t row = Clockwise ? y + i : y + L - 1 - i;
        v[i] = Ops::Load(src + row * srcStride + static_cast<std::size_t>(x) * P,
                         static_cast<std::size_t>(L) * P);
        if constexpr (E != P) {
            v[i] = Ops::Shuffle(v[i], m.spread);
        }
    }
#pragma GCC unroll 4
    for (int round = 1; round < L; round *= 2) {
        V w[L];
#pragma GCC unroll 8
        for (int j = 0; j < L / 2; ++j) {
            w[2 * j] = Ops::template Lo<E>(v[j], v[j + L / 2]);
            w[2 * j + 1] = Ops::template Hi<E>(v[j], v[j + L / 2]);
        }
#pragma GCC unroll 16
        for (int j = 0; j < L; ++j) {
            v[j] = w[j];
        }
    }
    std::size_t c = static_cast<std::size_t>(Clockwise ? y : height - L - y) * P;
    int bytes = L * P;
    if constexpr (E != P) {
        if (!lastInRow) {
            bytes = 16;
            c -= Clockwise ? 0 : 16 - L * P;
        }
    }
    // The destination row of source column x, and the distance between rows.
    unsigned char* const first =
        dst + static_cast<std::size_t>(Clockwise ? width - 1 - x : x) * dstStride + c;
    const auto rowStep = static_cast<std::ptrdiff_t>(dstStride);
#pragma GCC unroll 16
    for (int k = 0; k < L; ++k) {
        if constexpr (E != P) {
            v[k] = Ops::Shuffle(v[k], lastInRow || Clockwise ? m.pack : m.packHigh);
        }
#pragma GCC unroll 2
        for (int half = 0; half < Ops::kAcross; ++half) {
            // Destination row of source column x + half * L + k, from the tile's first.
            const std::ptrdiff_t j = half * L + k;
            Ops::Store(first + (Clockwise ? -j : j) * rowStep, v[k], half, bytes);
        }
    }
}

#ifdef PEL_TURN_TILES_256
// 6-byte pixels in 256-bit vectors, 4 x 4 pixels a tile: each source row's 4 pixels are spread
// to the 4 quadword lanes, interleaved by quadwords within the halves and exchanged between
// halves, which makes the columns, and each column is packed to the 24 bytes of its
// destination run. Half the instructions and a quarter of the stores of two 2 x 2 tiles.
struct Wide6Masks {
    __m256i spread, pack, joinLow, joinHigh;
    Wide6Masks()
        : spread(Ops256::Mask(Spread<6>::kOut)), pack(Ops256::Mask(Spread<6>::kIn)),
          // The two 12-byte halves joined at the vector's start, or at its end.
          joinLow(_mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7)),
          joinHigh(_mm256_setr_epi32(0, 0, 0, 1, 2, 4, 5, 6))
    {
    }
};

template <bool Clockwise>
[[gnu::always_inline]] inline void TurnTileWide6(const TurnCopy& t, int32_t y, int32_t x,
                                                 const Wide6Masks& m, bool lastInRow)
{
    constexpr int P = 6;
    const unsigned char* const src = t.src;
    const std::size_t srcStride = t.srcStride;
    __m256i v[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        // Counter-clockwise rows bottom first, as in TurnTile.
        const int32_t row = Clockwise ? y + i : y + 3 - i;
        v[i] = _mm256_shuffle_epi8(
            Ops256::Load(src + row * srcStride + static_cast<std::size_t>(x) * P, 2 * P), m.spread);
    }
    const __m256i t0 = _mm256_unpacklo_epi64(v[0], v[1]); // a0 b0 | a2 b2
    const __m256i t1 = _mm256_unpackhi_epi64(v[0], v[1]); // a1 b1 | a3 b3
    const __m256i t2 = _mm256_unpacklo_epi64(v[2], v[3]); // c0 d0 | c2 d2
    const __m256i t3 = _mm256_unpackhi_epi64(v[2], v[3]); // c1 d1 | c3 d3
    const __m256i column[4] = {
        _mm256_permute2x128_si256(t0, t2, 0x20), _mm256_permute2x128_si256(t1, t3, 0x20),
        _mm256_permute2x128_si256(t0, t2, 0x31), _mm256_permute2x128_si256(t1, t3, 0x31)};
    // Unless the tile ends its destination rows, each run is stored as 32 bytes, the 8 extra
    // landing on the pixels the next tile of the row writes (after it clockwise, before it
    // counter-clockwise), as TurnTile does.
    const std::size_t c = static_cast<std::size_t>(Clockwise ? y : t.height - 4 - y) * P;
    unsigned char* const first =
        t.dst + static_cast<std::size_t>(Clockwise ? t.width - 1 - x : x) * t.dstStride + c;
    const auto rowStep = static_cast<std::ptrdiff_t>(t.dstStride);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        unsigned char* const out = first + (Clockwise ? -k : k) * rowStep;
        const __m256i packed = _mm256_shuffle_epi8(column[k], m.pack);
        if (lastInRow) {
            const __m256i run = _mm256_permutevar8x32_epi32(packed, m.joinLow);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(run));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16),
                             _mm256_extracti128_si256(run, 1));
        } else if (Clockwise) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                                _mm256_permutevar8x32_epi32(packed, m.joinLow));
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out - 8),
                                _mm256_permutevar8x32_epi32(packed, m.joinHigh));
        }
    }
}
#endif

// The tiles a pixel size turns with: TurnTileWide6 (4 rows) for 6-byte pixels in 256-bit
// vectors, else TurnTile (kTile rows); Step source columns a call.
template <class Ops, int P> struct TileKind {
#ifdef PEL_TURN_TILES_256
    static constexpr bool kWide6 = P == 6 && std::is_same_v<Ops, Ops256>;
#else
    static constexpr bool kWide6 = false;
#endif
    static constexpr int kRows = kWide6 ? 4 : kTile<P>;
    static constexpr int kStep = kTile<P> * Ops::kAcross;
};

#ifdef PEL_TURN_TILES_256
using WideMasks = Wide6Masks;
#else
struct WideMasks {};
#endif

// One call of the tiles at source row y, column x of t, whose tiled rows end at rowsEnd.
template <class Ops, int P, bool Clockwise>
[[gnu::always_inline]] inline void TurnStep(const TurnCopy& t, int32_t y, int32_t x,
                                            const TileMasks<Ops>& masks,
                                            [[maybe_unused]] const WideMasks& wide6,
                                            int32_t rowsEnd)
{
    const bool lastInRow = y + TileKind<Ops, P>::kRows == rowsEnd;
#ifdef PEL_TURN_TILES_256
    if constexpr (TileKind<Ops, P>::kWide6) {
        TurnTileWide6<Clockwise>(t, y, x, wide6, lastInRow);
        return;
    }
#endif
    TurnTile<Ops, P, Clockwise>(t, y, x, masks, lastInRow);
}

// Fetches the destination lines that source rows [r0, r1) of columns [x0, x1) write first
// (each run's first line in writing order is shared with the run before it, already cached).
// The stores of the next block then find their lines: 64 or 128 destination runs at a time
// are too many for the hardware to fetch ahead. Measured on one core over several runs, with 6-byte
// pixels 7-33% faster from 2 to 20 MP, but 5-25% slower on images that fit the L2 cache
// (256 x 256), which therefore go without; 1- and 4-byte pixels (blocks of 384 and 96 runs)
// were up to twice as slow, and they and 2- and 8-byte pixels never fetch.
template <int P, bool Clockwise>
[[gnu::always_inline]] inline void FetchDestination(const TurnCopy& t, int32_t x0, int32_t x1,
                                                    int32_t r0, int32_t r1)
{
    if (r0 >= r1) {
        return;
    }
    // The destination columns, in bytes, of those rows.
    const std::size_t c0 = static_cast<std::size_t>(Clockwise ? r0 : t.height - r1) * P;
    const std::size_t c1 = static_cast<std::size_t>(Clockwise ? r1 : t.height - r0) * P;
    constexpr std::uintptr_t kLine = 64;
    for (int32_t x = x0; x < x1; ++x) {
        const unsigned char* row =
            t.dst + static_cast<std::size_t>(Clockwise ? t.width - 1 - x : x) * t.dstStride;
        const auto low = reinterpret_cast<std::uintptr_t>(row + c0) & ~(kLine - 1);
        const auto high = reinterpret_cast<std::uintptr_t>(row + c1 - 1) & ~(kLine - 1);
        // Clockwise runs are written upwards in memory, the others downwards.
        const std::uintptr_t first = Clockwise ? low + kLine : low;
        const std::uintptr_t last = Clockwise ? high : high - kLine;
        for (std::uintptr_t line = first; line <= last; line += kLine) {
            _mm_prefetch(reinterpret_cast<const char*>(line), _MM_HINT_T0);
        }
    }
}

// Turns the whole tiles of source columns [colBegin, colEnd) and rows [0, height - height % L)
// (L = 4 for TurnTileWide6):
// whole steps of tiles whose loads (16 bytes from each tile's first pixel) stay inside the
// row's pixels. The caller does the rest.
template <class Ops, int P, bool Clockwise>
TurnTiled TurnTiles(const TurnCopy& t, int32_t colBegin, int32_t colEnd)
{
    constexpr int L = kTile<P>;
    constexpr int32_t Step = TileKind<Ops, P>::kStep;
    int32_t tiledEnd = colBegin;
    while (tiledEnd + Step <= colEnd && static_cast<std::size_t>(tiledEnd + Step - L) * P + 16 <=
                                            static_cast<std::size_t>(t.width) * P) {
        tiledEnd += Step;
    }
    // 6-byte pixels in 256-bit vectors go in tiles of 4 rows (TurnTileWide6).
    constexpr bool kWide6 = TileKind<Ops, P>::kWide6;
#ifdef PEL_TURN_TILES_256
    constexpr bool kPairs3 = P == 3 && std::is_same_v<Ops, Ops256>;
#else
    constexpr bool kPairs3 = false;
#endif
    constexpr int Rows = TileKind<Ops, P>::kRows;
    const int32_t tiledRows = t.height - t.height % Rows;
    const TileMasks<Ops> masks = MasksFor<Ops, P>();
    // Blocks of BX source columns by BY source rows, the blocks of one column band written
    // before the next band. Each block reads BY runs of about 384 source bytes (six lines,
    // which the prefetchers follow along the row, every line used whole within the block)
    // and writes BX destination runs of BY pixels. Measured against the former narrow bands
    // (8 to 24 columns by 64 rows) on one core: 20 MP frames of 6-byte pixels turn in about
    // half the time, of 3-byte pixels 15-25% faster, 4K ones 1.5-3 times as fast; 16, 32 and
    // 64 rows were within the noise, and 768 source bytes were slower.
    const WideMasks wide6;
    const int32_t BX = std::max<int32_t>(Step, 384 / P / Step * Step);
    constexpr int32_t BY = 16; // a multiple of every tile height
    // Source rows between a block and the block whose lines are fetched meanwhile: measured,
    // the block after next (20 MP frames turn 25-35% faster), where the next block's lines came
    // too late to gain much and three blocks on gained less.
    constexpr int32_t kAheadRows = 2 * BY;
    // Destination lines of the next block, fetched (FetchDestination) for 6-byte pixels all at
    // the block's start, for 3-byte pixels a quarter of the runs before each row of tiles: at
    // once, 3-byte pixels gained nowhere (128 runs), spread out 6-byte pixels lost 13-19%.
    // Spread, 3-byte pixels turn in 0.79-0.83 of the time at 4K, 0.94-0.97 at 20 MP and
    // 0.91-1.02 at 2 MP.
    constexpr std::size_t kFetchDestinationBytes = std::size_t{1} << 20;
    const bool large = static_cast<std::size_t>(t.width) * t.height * P >= kFetchDestinationBytes;
    const bool fetchAtStart = kWide6 && large;
    const bool fetchSpread = kPairs3 && large;
    for (int32_t x0 = colBegin; x0 < tiledEnd; x0 += BX) {
        const int32_t x1 = std::min(x0 + BX, tiledEnd);
        for (int32_t y0 = 0; y0 < tiledRows; y0 += BY) {
            const int32_t y1 = std::min(y0 + BY, tiledRows);
            {
                // The source lines of a later block of the band, fetched while this one is
                // turned: its runs are too short for the hardware prefetchers to follow.
                const int32_t end = std::min(y1 + kAheadRows, tiledRows);
                const std::size_t runBytes = static_cast<std::size_t>(x1 - x0) * P;
                for (int32_t r = std::max(y1, end - BY); r < end; ++r) {
                    const unsigned char* run =
                        t.src + r * t.srcStride + static_cast<std::size_t>(x0) * P;
                    // Every line the run touches, its last one included.
                    for (std::size_t b = 0; b < runBytes + 63; b += 64) {
                        _mm_prefetch(reinterpret_cast<const char*>(run + b), _MM_HINT_T0);
                    }
                }
            }
            const int32_t nextEnd = std::min(y1 + BY, tiledRows);
            if (fetchAtStart) {
                FetchDestination<P, Clockwise>(t, x0, x1, y1, nextEnd);
            }
            for (int32_t y = y0; y < y1; y += Rows) {
                if (fetchSpread) {
                    constexpr int32_t kParts = BY / Rows;
                    const int32_t part = (y - y0) / Rows;
                    FetchDestination<P, Clockwise>(t, x0 + (x1 - x0) * part / kParts,
                                                   x0 + (x1 - x0) * (part + 1) / kParts, y1,
                                                   nextEnd);
                }
                for (int32_t x = x0; x < x1; x += Step) {
                    TurnStep<Ops, P, Clockwise>(t, y, x, masks, wide6, tiledRows);
                }
            }
        }
    }
    return {tiledEnd, tiledRows};
}

// Source columns (TX) and rows (TY) of one block of TurnStaged, per pixel size: source runs
// of 192-512 bytes, destination runs of 128-384, and the block's two buffers (2 x TX x
// (64 + TY * P) bytes) within the first-level cache. Measured on one core at 4K and 20 MP
// against the other shapes of 32-128 columns by 32-128 rows; 1-byte pixels are not staged
// (see TurnTilesFor).
template <int P> struct StageShape;
template <> struct StageShape<2> { static constexpr int TX = 64, TY = 128; };
template <> struct StageShape<3> { static constexpr int TX = 64, TY = 64; };
template <> struct StageShape<4> { static constexpr int TX = 64, TY = 32; };
template <> struct StageShape<6> { static constexpr int TX = 32, TY = 64; };
template <> struct StageShape<8> { static constexpr int TX = 64, TY = 32; };

// Writes a run of n bytes of one destination row, from its copy at row + 64 whose 64 bytes
// before it hold the end of the row's previous run: every whole line the two make, past the
// cache. The head of a row's first run and the tail of its last go by ordinary stores; the
// tail of any other run is saved to carry (the next buffer's row) for the next run's line.
template <class Ops>
[[gnu::always_inline]] inline void StreamRun(unsigned char* out, const unsigned char* row,
                                             std::size_t n, bool first, bool last,
                                             unsigned char* carry)
{
    constexpr std::uintptr_t kLine = 64;
    const auto begin = reinterpret_cast<std::uintptr_t>(out);
    const std::uintptr_t end = begin + n;
    std::uintptr_t line = begin & ~(kLine - 1);
    if (first) {
        const std::uintptr_t head = std::min(line == begin ? begin : line + kLine, end);
        std::memcpy(out, row + kLine, head - begin);
        line = head;
    }
    // row + 64 is the run's first byte, so a line starting before it reads the carried bytes.
    const auto from = [&](std::uintptr_t at) {
        return row + kLine + static_cast<std::ptrdiff_t>(at - begin);
    };
    for (; line + kLine <= end; line += kLine) {
        Ops::StreamLine(reinterpret_cast<unsigned char*>(line), from(line));
    }
    if (last) {
        std::memcpy(reinterpret_cast<unsigned char*>(line), from(line), end - line);
    } else {
        std::memcpy(carry, row + n, kLine);
    }
}

// Turns source columns [colBegin, colEnd) in bands of TX columns, like TurnTiles but through
// a buffer: each block of TX x TY pixels is turned by the same tiles into TX rows of TY
// pixels in the buffer, and written out as whole lines, past the cache, while the next block
// is turned into the other buffer (a share of the rows after each row of tiles, so that the
// stores drain while the tiles compute). Blocks go in the order of their destination columns,
// so each destination row is written forwards. Returns the columns and rows done, as
// TurnTiles does; the columns after the last whole band are left to it.
template <class Ops, int P, bool Clockwise>
TurnTiled TurnStaged(const TurnCopy& t, int32_t colBegin, int32_t colEnd)
{
    constexpr int L = kTile<P>;
    constexpr int Rows = TileKind<Ops, P>::kRows;
    constexpr int Step = TileKind<Ops, P>::kStep;
    constexpr int TX = StageShape<P>::TX;
    constexpr int TY = StageShape<P>::TY;
    static_assert(TX % Step == 0 && TY % Rows == 0);
    // A buffer row: 64 carried bytes, then the block's run.
    constexpr int kRow = (64 + TY * P + 63) / 64 * 64;
    constexpr int kSteps = TY / Rows;
    constexpr int32_t kWritePerStep = (TX + kSteps - 1) / kSteps;
    // The bands whose tile loads (16 bytes from each tile's first pixel) stay in the row.
    int32_t stagedEnd = colBegin;
    while (stagedEnd + TX <= colEnd && static_cast<std::size_t>(stagedEnd + TX - L) * P + 16 <=
                                           static_cast<std::size_t>(t.width) * P) {
        stagedEnd += TX;
    }
    const int32_t tiledRows = t.height - t.height % Rows;
    if (stagedEnd == colBegin || tiledRows == 0) {
        return {colBegin, tiledRows};
    }
    const TileMasks<Ops> masks = MasksFor<Ops, P>();
    const WideMasks wide6;
    alignas(64) unsigned char buffers[2][TX * kRow];
    const int32_t blocks = (tiledRows + TY - 1) / TY;
    for (int32_t x0 = colBegin; x0 < stagedEnd; x0 += TX) {
        // Buffer row i is destination row firstRow + i.
        const int32_t firstRow = Clockwise ? t.width - x0 - TX : x0;
        unsigned char* const rows0 = t.dst + static_cast<std::size_t>(firstRow) * t.dstStride;
        std::size_t prevColumn = 0, prevBytes = 0;
        // One pass more than blocks: the last turns nothing and writes the last block.
        for (int32_t k = 0; k <= blocks; ++k) {
            unsigned char* const buffer = buffers[k & 1];
            const unsigned char* const previous = buffers[(k + 1) & 1];
            int32_t y0 = 0, y1 = 0;
            if (k < blocks) {
                y0 = Clockwise ? k * TY : std::max(tiledRows - (k + 1) * TY, 0);
                y1 = Clockwise ? std::min(y0 + TY, tiledRows) : tiledRows - k * TY;
            }
            const int32_t rows = y1 - y0;
            // The block as a bitmap of its own, turned into the buffer.
            TurnCopy block;
            block.src = t.src + y0 * t.srcStride + static_cast<std::size_t>(x0) * P;
            block.srcStride = t.srcStride;
            block.dst = buffer + 64;
            block.dstStride = kRow;
            block.width = TX;
            block.height = rows;
            block.pixelBytes = P;
            block.clockwise = Clockwise;
            // The next block's source rows, fetched a share per row of tiles: their runs are
            // too short for the hardware prefetchers to follow.
            int32_t next0 = 0, next1 = 0;
            if (k + 1 < blocks) {
                next0 = Clockwise ? y1 : std::max(y0 - TY, 0);
                next1 = Clockwise ? std::min(y1 + TY, tiledRows) : y0;
            }
            const int32_t fetchPerStep = (next1 - next0 + kSteps - 1) / kSteps;
            for (int step = 0; step < kSteps; ++step) {
                const int32_t fetchEnd = std::min(next0 + (step + 1) * fetchPerStep, next1);
                for (int32_t r = next0 + step * fetchPerStep; r < fetchEnd; ++r) {
                    const unsigned char* run =
                        t.src + r * t.srcStride + static_cast<std::size_t>(x0) * P;
                    // Unrolled: as a loop (-O2 keeps it one) the whole turn measured 25-30%
                    // slower.
#pragma GCC unroll 8
                    for (int b = 0; b < TX * P + 63; b += 64) {
                        _mm_prefetch(reinterpret_cast<const char*>(run + b), _MM_HINT_T0);
                    }
                }
                const int32_t y = step * Rows;
                if (y < rows) {
                    for (int32_t x = 0; x < TX; x += Step) {
                        TurnStep<Ops, P, Clockwise>(block, y, x, masks, wide6, rows);
                    }
                }
                if (k > 0) {
                    const int32_t writeEnd = std::min((step + 1) * kWritePerStep, TX);
                    for (int32_t i = step * kWritePerStep; i < writeEnd; ++i) {
                        StreamRun<Ops>(rows0 + static_cast<std::size_t>(i) * t.dstStride +
                                           prevColumn,
                                       previous + i * kRow, prevBytes, k == 1, k == blocks,
                                       buffer + i * kRow);
                    }
                }
            }
            prevColumn = static_cast<std::size_t>(Clockwise ? y0 : t.height - y1) * P;
            prevBytes = static_cast<std::size_t>(rows) * P;
        }
    }
    // The streamed lines are weakly ordered: whoever reads the frame next must see them.
    _mm_sfence();
    return {stagedEnd, tiledRows};
}

template <class Ops> TurnTiled TurnTilesFor(const TurnCopy& t, int32_t colBegin, int32_t colEnd)
{
    auto run = [&](auto bytes) -> TurnTiled {
        constexpr int P = decltype(bytes)::value;
        int32_t first = colBegin;
        // 1-byte pixels measured slower staged, at every size from 2 to 20 MP.
        if constexpr (P != 1) {
            if (t.wholeLines) {
                first = (t.clockwise ? TurnStaged<Ops, P, true>(t, colBegin, colEnd)
                                     : TurnStaged<Ops, P, false>(t, colBegin, colEnd))
                            .colEnd;
            }
        }
        // Both tile the same rows, so the columns after the staged bands continue them.
        return t.clockwise ? TurnTiles<Ops, P, true>(t, first, colEnd)
                           : TurnTiles<Ops, P, false>(t, first, colEnd);
    };
    switch (t.pixelBytes) {
    case 1:
        return run(std::integral_constant<int, 1>{});
    case 2:
        return run(std::integral_constant<int, 2>{});
    case 3:
        return run(std::integral_constant<int, 3>{});
    case 4:
        return run(std::integral_constant<int, 4>{});
    case 6:
        return run(std::integral_constant<int, 6>{});
    case 8:
        return run(std::integral_constant<int, 8>{});
    default:
        return {colBegin, 0};
    }
}

} // namespace
} // namespace pel::turn_tiles
