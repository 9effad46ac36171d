// Per-level kernels of the EDF pyramids (integer fixed point), split over the band threads.
#pragma once

#include "multiimage/edf/EdfContext.h"

#include <cstdint>

// One pyramid level: w x h int32 words, row stride w, with a margin of 2.
struct EdfLevel {
    int32_t* data = nullptr;
    int32_t w = 0;
    int32_t h = 0;
    bool oddCols = false; // rounded up: three margin columns repeat on the right
    bool oddRows = false;

    int32_t* row(int64_t y) const { return data + y * w; }
    int64_t words() const { return int64_t(w) * h; }
};

// Level 0 over a whole base plane, or level k >= 1 of area `area` (0, 1, 2 for
// the areas at 0, Z and 2Z) of a pyramid plane.
EdfLevel EdfBaseLevel(const EdfContext& ctx, int32_t* plane);
EdfLevel EdfPyramidLevel(const EdfContext& ctx, int32_t* plane, int area, int k);
// A level-k layout over the start of a scratch plane.
EdfLevel EdfScratchLevel(const EdfContext& ctx, int32_t* plane, int k);

// Channel c (0 blue, 1 green, 2 red) of a frame plane times 16 into a base
// level at (y + 2, x + 2), margin filled.
void EdfChannelToBase(EdfContext& ctx, const uint32_t* frame, EdfLevel base, int channel);
// Grey (B + G + R) / 3 of a frame plane, not scaled, margin filled.
void EdfGreyToBase(EdfContext& ctx, const uint32_t* frame, EdfLevel base);
// (sum of the 5 x 5 neighbourhood + 12) / 25 of every interior pixel of src into dst.
void EdfBoxMean(EdfContext& ctx, EdfLevel src, EdfLevel dst);
// Truncated 2 x 2 means of src into the next level (and into a second copy when given).
void EdfReduce(EdfContext& ctx, EdfLevel src, EdfLevel dst, const EdfLevel* copy);
// Every pixel of the coarser level to its four pixels of the finer one.
void EdfExpand(EdfContext& ctx, EdfLevel coarse, EdfLevel fine);
// level minus the binomial blur of the expansion / 16, or its square; ring filled.
void EdfDetail(EdfContext& ctx, EdfLevel level, EdfLevel expanded, bool squared);
// The same from the coarser level itself: its expansion into this level (with
// the margin fill of EdfExpand) is made row by row, never as a whole plane.
void EdfDetailFromCoarse(EdfContext& ctx, EdfLevel level, EdfLevel coarse, bool squared);
// The symmetric binomial 1 2 1 / 2 4 2 / 1 2 1 / 16 of src into dst, margin filled.
void EdfBlurBinomial(EdfContext& ctx, EdfLevel src, EdfLevel dst);

// Margin fill after reduce, expand and the base copies.
void EdfFillMargin(EdfLevel level);
// Ring fill after detail and energy.
void EdfFillRing(EdfLevel level);

// Bands a kernel of a level with `rows` rows runs on.
int EdfLevelBands(const EdfContext& ctx, int64_t rows);
// The same for a level, which runs on the calling thread alone when it is small.
int EdfLevelBands(const EdfContext& ctx, const EdfLevel& level);

// Runs fn(begin, end) over [0, n) split among the bands in interleaved chunks.
template <class F> void EdfRunFlat(EdfContext& ctx, EdfTaskCode code, int64_t n, F&& fn)
{
    constexpr int64_t chunk = 16384;
    const int64_t chunks = (n + chunk - 1) / chunk;
    auto band = [&](int k, int count) {
        for (int64_t c = k; c < chunks; c += count)
            fn(c * chunk, std::min(n, (c + 1) * chunk));
    };
    ctx.bands.run(code, chunks < 4 ? 1 : EdfLevelBands(ctx, chunks), band);
}
