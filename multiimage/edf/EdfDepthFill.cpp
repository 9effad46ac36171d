// Filling the unknown depths of the pyramid stack: neighbour seeding, pull-push interpolation,
// relaxation.
#include "multiimage/edf/EdfPyramidStack.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Scratch planes of the selection, free once the depth map is made.
constexpr int32_t kPlaneGrid = EdfWork(544);
// First holds PullPush's coarser levels, then the copy of the grid that each smoothing pass reads
// from.
constexpr int32_t kPlaneCoarse = EdfWork(545);
// Grid values are depths times 256, so frame 3 exactly is 3 * 65536 = 196608; bit 30 above them
// marks a known pixel.
constexpr int32_t kGridKnown = 1 << 30;
constexpr int32_t kGridValue = kGridKnown - 1;

// A view that owns nothing. The stride is separate from w because the finest level lies inside the
// bordered grid, while the coarser ones are packed tightly.
struct GridLevel {
    int32_t* data;
    int64_t w;
    int64_t h;
    int64_t stride;
    int32_t& at(int64_t y, int64_t x) const { return data[y * stride + x]; }
};

// Mean of the known pixels of each 2 x 2 block, known when any is.
void Pull(const GridLevel& fine, const GridLevel& coarse)
{
    for (int64_t y = 0; y < coarse.h; ++y) {
        for (int64_t x = 0; x < coarse.w; ++x) {
            int64_t sum = 0, n = 0;
            for (int64_t dy = 0; dy < 2; ++dy) {
                for (int64_t dx = 0; dx < 2; ++dx) {
                    const int64_t fy = 2 * y + dy, fx = 2 * x + dx;
                    // With an odd fine size the last coarse cell covers fewer than four pixels;
                    // those outside are left out of the mean.
                    if (fy >= fine.h || fx >= fine.w)
                        continue;
                    const int32_t v = fine.at(fy, fx);
                    if (v & kGridKnown) {
                        sum += v & kGridValue;
                        ++n;
                    }
                }
            }
            // Rounded mean: known values 10 and 13 give (23 + 1) / 2 = 12. A block without known
            // pixels becomes 0 without the flag, for Push to fill.
            coarse.at(y, x) = n ? int32_t((sum + n / 2) / n) | kGridKnown : 0;
        }
    }
}

// Unknown pixels of the finer level take the bilinear value of the (complete) coarser one.
void Push(const GridLevel& coarse, const GridLevel& fine, bool keepFlags)
{
    for (int64_t y = 0; y < fine.h; ++y) {
        // Maps pixel centres: fine rows 1 and 2 land at 0.25 and 0.75 between coarse rows 0 and 1,
        // and row 0 at -0.25 is clamped to 0.
        const double cy = std::clamp((y + 0.5) / 2 - 0.5, 0.0, double(coarse.h - 1));
        const int64_t y0 = int64_t(cy);
        const int64_t y1 = std::min(y0 + 1, coarse.h - 1);
        const double fy = cy - double(y0);
        for (int64_t x = 0; x < fine.w; ++x) {
            int32_t& v = fine.at(y, x);
            if (v & kGridKnown) {
                // Coarser levels drop the flag once used; the finest keeps it so that the
                // smoothing can tell fixed pixels from filled ones.
                if (!keepFlags)
                    v &= kGridValue;
                continue;
            }
            const double cx = std::clamp((x + 0.5) / 2 - 0.5, 0.0, double(coarse.w - 1));
            const int64_t x0 = int64_t(cx);
            const int64_t x1 = std::min(x0 + 1, coarse.w - 1);
            const double fx = cx - double(x0);
            const double value = (1 - fy) * ((1 - fx) * (coarse.at(y0, x0) & kGridValue) +
                                             fx * (coarse.at(y0, x1) & kGridValue)) +
                                 fy * ((1 - fx) * (coarse.at(y1, x0) & kGridValue) +
                                       fx * (coarse.at(y1, x1) & kGridValue));
            v = int32_t(std::lround(value));
        }
    }
}

// Gives every unknown pixel of `level` an interpolated value from the known
// ones at every scale (pull-push), leaving known values and all flags as they are.
void PullPush(const GridLevel& level, int32_t* scratch)
{
    std::vector<GridLevel> levels{level};
    int32_t* next = scratch;
    // Halves, rounding up, until one cell is left (5, 3, 2, 1), so a single known pixel is enough
    // to reach every unknown one.
    while (levels.back().w > 1 || levels.back().h > 1) {
        // f points into the vector and is invalid after push_back, so c must be built and filled
        // before that.
        const GridLevel& f = levels.back();
        const int64_t cw = (f.w + 1) / 2;
        GridLevel c{next, cw, (f.h + 1) / 2, cw};
        Pull(f, c);
        next += c.w * c.h;
        levels.push_back(c);
    }
    // Runs from coarsest to finest, since each Push reads a level whose gaps are already filled.
    for (size_t i = levels.size() - 1; i-- > 0;)
        Push(levels[i + 1], levels[i], i == 0);
}

} // namespace

// Seeds the gaps next to known depths, writes those back, and only if gaps remain interpolates and
// relaxes them in the grid before the final write to the state plane. Depths that were known on
// entry are not changed.
void EdfFillDepth(EdfContext& ctx)
{
    EdfPlane statePlane(ctx, EdfPlaneState, EdfPlane::Modified);
    const EdfPlane gridPlane(ctx, kPlaneGrid, EdfPlane::Plain);
    const EdfPlane copyPlane(ctx, kPlaneCoarse, EdfPlane::Plain);
    uint32_t* state = statePlane.pixels();
    const int64_t wp = ctx.paddedWidth;
    const int64_t hp = ctx.paddedHeight;
    // One extra cell on each side lets the 3 x 3 smoothing read neighbours without range checks.
    const int64_t gw = wp + 2;
    const GridLevel grid{gridPlane.words(), gw, hp + 2, gw};
    auto known = [&](int64_t y, int64_t x) { return (state[y * wp + x] & EdfDepthKnown) != 0; };
    auto depth = [&](int64_t y, int64_t x) { return int64_t(state[y * wp + x] & EdfDepthMask); };

    // Known depths, and unknown pixels next to known ones as the rounded mean of those.
    auto seed = [&](int b, int n) {
        // Band b takes rows b, b + n, b + 2n and so on, so no two bands write the same row.
        for (int64_t y = b; y < hp; y += n) {
            for (int64_t x = 0; x < wp; ++x) {
                int32_t& g = grid.at(y + 1, x + 1);
                if (known(y, x)) {
                    g = int32_t(depth(y, x) * 256) | kGridKnown;
                    continue;
                }
                int64_t sum = 0, count = 0;
                for (int64_t ny = std::max<int64_t>(y - 1, 0); ny <= std::min(y + 1, hp - 1);
                     ++ny) {
                    for (int64_t nx = std::max<int64_t>(x - 1, 0); nx <= std::min(x + 1, wp - 1);
                         ++nx) {
                        if (known(ny, nx)) {
                            sum += depth(ny, nx);
                            ++count;
                        }
                    }
                }
                // Neighbours 512 and 515 give (1027 * 256 + 1) / 2 = 131456, which writeBack
                // rounds to depth 514.
                g = count ? int32_t((sum * 256 + count / 2) / count) | kGridKnown : 0;
            }
        }
    };
    // Seeding reads the state plane and writes only the grid. Writing back in the same run would
    // let fresh seeds count as known neighbours, and the result would depend on band order.
    ctx.bands.run(EdfTaskFillSeed, ctx.bands.count(), seed);
    auto writeBack = [&](int b, int n) {
        for (int64_t y = b; y < hp; y += n) {
            for (int64_t x = 0; x < wp; ++x) {
                const int32_t g = grid.at(y + 1, x + 1);
                if ((g & kGridKnown) && !known(y, x))
                    state[y * wp + x] = EdfDepthKnown | uint32_t(((g & kGridValue) + 128) / 256);
            }
        }
    };
    ctx.bands.run(EdfTaskFillWriteBack, ctx.bands.count(), writeBack);
    // Every depth known after the seeding: nothing is left to fill.
    bool anyUnknown = false;
    for (int64_t i = 0; i < wp * hp && !anyUnknown; ++i)
        anyUnknown = (state[i] & EdfDepthKnown) == 0;
    if (!anyUnknown)
        return;
    // Seeding writes only the inner cells, so the rim still holds whatever the plane had before
    // and must be cleared before the smoothing reads it.
    for (int64_t x = 0; x < gw; ++x)
        grid.at(0, x) = grid.at(hp + 1, x) = 0;
    for (int64_t y = 0; y < hp + 2; ++y)
        grid.at(y, 0) = grid.at(y, gw - 1) = 0;

    // Large unknown areas take what the known depths around them say at every
    // scale; the relaxation below then smooths the filled values.
    ctx.checkRun();
    // Starts at the first inner cell but keeps the grid's stride, which leaves the rim out of the
    // pyramid.
    PullPush(GridLevel{grid.data + gw + 1, wp, hp, gw}, copyPlane.words());
    ctx.checkRun();

    for (int pass = 0; pass < 2; ++pass) {
        // Every pass reads this copy, so the result does not depend on the order in which bands
        // update rows. The pyramid levels it overwrites are no longer needed.
        std::copy_n(grid.data, grid.w * grid.h, copyPlane.words());
        const GridLevel prev{copyPlane.words(), gw, hp + 2, gw};
        auto smooth = [&](int b, int n) {
            for (int64_t y = 1 + b; y <= hp; y += n) {
                for (int64_t x = 1; x <= wp; ++x) {
                    // Known and seeded depths stay fixed and act as anchors for the filled ones
                    // around them.
                    if (grid.at(y, x) & kGridKnown)
                        continue;
                    int64_t sum = 0;
                    for (int64_t dy = -1; dy <= 1; ++dy)
                        for (int64_t dx = -1; dx <= 1; ++dx)
                            sum += prev.at(y + dy, x + dx) & kGridValue;
                    grid.at(y, x) = int32_t((sum + 5) / 9);
                }
            }
        };
        ctx.bands.run(EdfTaskFillSmooth, ctx.bands.count(), smooth);
        ctx.checkRun();
    }

    // The last layer in grid units: with 10 layers 9 * 65536 = 589824, which becomes depth 2304 =
    // 9 * 256.
    const int64_t top = int64_t(std::max(ctx.layerCount - 1, 0)) * 65536;
    auto finish = [&](int b, int n) {
        for (int64_t y = b; y < hp; y += n) {
            for (int64_t x = 0; x < wp; ++x) {
                if (known(y, x))
                    continue;
                const int64_t v = std::min<int64_t>(grid.at(y + 1, x + 1) & kGridValue, top);
                state[y * wp + x] = EdfDepthKnown | uint32_t(v < 0 ? 0 : (v + 128) / 256);
            }
        }
    };
    ctx.bands.run(EdfTaskFillFinal, ctx.bands.count(), finish);
}
