// Frame alignment: colour pyramids, coarse-to-fine shift and scale search, rotation search,
// composition.
#include "multiimage/edf/EdfAlign.h"

#include "multiimage/edf/EdfFrames.h"
#include "multiimage/edf/EdfPyramidKernels.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Finds for each frame how it lies against the one before it, then adds these pair results up and
// warps the earlier frames onto the last. EdfAlignFrames evens the brightness first, because the
// costs compare raw colour values, and picks the shift-and-scale or the rotation search. Both
// search coarse to fine on halved copies of the frames; the rotation search runs the whole
// shift-and-scale search anew for each trial angle. The copies live in work planes, of which
// EdfWork(541) is also the warps' source, so a search must be done with its planes before
// ComposeAndWarp starts.
constexpr int32_t kPlanePyramidA = EdfWork(540);
constexpr int32_t kPlanePyramidB = EdfWork(541);
constexpr int32_t kPlaneRotated = EdfWork(542);
// Guards against a walk that never ends on a flat cost surface.
constexpr int kMaxSteps = 4096;

// Owns no pixels: level[0] is the frame itself and the smaller levels point into the scratch
// plane, so building another pyramid in the same scratch changes this one.
struct AlignPyramid {
    std::vector<const uint32_t*> level;
    std::vector<int32_t> w, h;
    int top() const { return int(level.size()) - 1; }
};

// 2 x 2 colour means, (sum + 2) / 4 per channel, flag byte 0.
void ReduceColour(EdfContext& ctx, const uint32_t* src, int32_t sw, uint32_t* dst, int32_t dw,
                  int32_t dh)
{
    auto band = [&](int k, int count) {
        for (int32_t y = k; y < dh; y += count) {
            const uint32_t* a = src + int64_t(2 * y) * sw;
            const uint32_t* b = a + sw;
            uint32_t* out = dst + int64_t(y) * dw;
            for (int32_t x = 0; x < dw; ++x) {
                const uint32_t p[4] = {a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]};
                uint32_t word = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    // Starting at 2 rounds halves up: 10, 10, 11 and 11 give 44 / 4 = 11.
                    uint32_t sum = 2;
                    for (const uint32_t v : p)
                        sum += (v >> shift) & 0xFF;
                    word |= (sum / 4) << shift;
                }
                out[x] = word;
            }
        }
    };
    ctx.bands.run(EdfTaskReduceColour, EdfLevelBands(ctx, dh), band);
}

AlignPyramid BuildPyramid(EdfContext& ctx, const uint32_t* frame, uint32_t* scratch)
{
    AlignPyramid p;
    p.level.push_back(frame);
    p.w.push_back(ctx.paddedWidth);
    p.h.push_back(ctx.paddedHeight);
    uint32_t* next = scratch;
    // A 1024 x 768 frame gives five more levels, down to 32 x 24. Together the halved levels hold
    // less than a third of the frame's pixels, so they fit one behind the other in one plane.
    while (p.w.back() > 32 && p.h.back() > 32) {
        const int32_t w = p.w.back() / 2, h = p.h.back() / 2;
        ReduceColour(ctx, p.level.back(), p.w.back(), next, w, h);
        p.level.push_back(next);
        p.w.push_back(w);
        p.h.push_back(h);
        next += int64_t(w) * h;
    }
    return p;
}

struct SearchState {
    int32_t dx = 0;
    int32_t dy = 0;
    float s = 1.0f;
    int64_t cost = 0;
};

class ShiftScaleSearch {
public:
    ShiftScaleSearch(EdfContext& ctx, const AlignPyramid& moving, const AlignPyramid& fixed)
        : ctx_(ctx), p_(moving), q_(fixed)
    {
    }

    // Coarse to fine over every pyramid level, then the shift once more at full size.
    SearchState run()
    {
        SearchState st;
        for (int lev = p_.top(); lev >= 0; --lev) {
            level_ = lev;
            // Costs of different levels are sums over different pixels and do not compare, so the
            // position carried over is measured anew.
            st.cost = cost(st.dx, st.dy, st.s);
            for (int step = 0; step < kMaxSteps; ++step) {
                shiftTrials(st);
                if (!scaleWalk(st))
                    break;
            }
            if (lev > 0) {
                // One pixel here is two on the next finer level, so a shift of 3 at level 2 stands
                // for 12 at full size. The scale is a ratio and carries over as it is.
                st.dx *= 2;
                st.dy *= 2;
            }
        }
        level_ = 0;
        st.cost = cost(st.dx, st.dy, st.s);
        shiftTrials(st);
        return st;
    }

private:
    int64_t cost(int32_t dx, int32_t dy, float s)
    {
        ctx_.checkRun();
        return EdfShiftScaleCost(ctx_, p_.level[size_t(level_)], q_.level[size_t(level_)],
                                 p_.w[size_t(level_)], p_.h[size_t(level_)], dx, dy, s);
    }

    // dx - 1, dx + 1, then dy - 1, dy + 1; a candidate only when strictly better; until neither
    // moves.
    void shiftTrials(SearchState& st)
    {
        for (int step = 0; step < kMaxSteps; ++step) {
            bool moved = false;
            // Fixed before the loop so that both neighbours are taken from the same start: from 5
            // it tries 4 and 6, even when 4 has just won. The dy pair then uses the dx found here.
            const int32_t dx = st.dx;
            for (const int32_t cand : {dx - 1, dx + 1}) {
                const int64_t c = cost(cand, st.dy, st.s);
                if (c < st.cost) {
                    st.cost = c;
                    st.dx = cand;
                    moved = true;
                }
            }
            const int32_t dy = st.dy;
            for (const int32_t cand : {dy - 1, dy + 1}) {
                const int64_t c = cost(st.dx, cand, st.s);
                if (c < st.cost) {
                    st.cost = c;
                    st.dy = cand;
                    moved = true;
                }
            }
            if (!moved)
                return;
        }
    }

    // Walks the scale up, then down from where it started, by one pixel at the
    // level's longer side; equal costs walk on, a higher one ends the walk.
    bool scaleWalk(SearchState& st)
    {
        const int32_t side = std::max(p_.w[size_t(level_)], p_.h[size_t(level_)]);
        // This is 2 / side, which moves each end of the longer side by one pixel about the centre:
        // 0.002 for a side of 1000.
        const float v = float(side + 2) / float(side) - 1.0f;
        const float start = st.s;
        bool moved = false;
        for (const float dir : {1.0f, -1.0f}) {
            float cand = start;
            for (int step = 0; step < kMaxSteps; ++step) {
                cand += dir * v;
                const int64_t c = cost(st.dx, st.dy, cand);
                // st.cost may itself be EdfCostOutside when the shift lies outside the limits, so
                // the first test is needed to end a walk over equal costs there. The downward walk
                // begins again at start but must beat the cost the upward walk reached.
                if (c >= EdfCostOutside || c > st.cost)
                    break;
                if (c < st.cost) {
                    st.cost = c;
                    st.s = cand;
                    moved = true;
                }
            }
        }
        return moved;
    }

    EdfContext& ctx_;
    const AlignPyramid& p_;
    const AlignPyramid& q_;
    int level_ = 0;
};

void ComposeAndWarp(EdfContext& ctx, const std::vector<EdfPairShift>& pairs, bool rotation)
{
    const int32_t frames = ctx.frameCount;
    for (int32_t f = frames - 2; f >= 0; --f) {
        ctx.checkRun();
        double dx = 0, dy = 0, s = 1, a = 0;
        // pairs[j] tells how frame j lies on frame j - 1; here the earlier frame moves to the
        // later one, so shifts and angles change sign. With dx of 2 for frame 1 and 3 for frame 2,
        // frame 1 of three gets -3 and frame 0 gets -5.
        for (int32_t j = f + 1; j < frames; ++j) {
            dx -= pairs[size_t(j)].dx;
            dy -= pairs[size_t(j)].dy;
            s *= pairs[size_t(j)].scale;
            a -= pairs[size_t(j)].angle;
        }
        if (rotation)
            EdfWarpRotation(ctx, f, dx, dy, s, a);
        else if (!(dx == 0 && dy == 0 && s > 0.9999 && s < 1.0001))
            EdfWarpShiftScale(ctx, f, dx, dy, s);
    }
    for (int32_t f = 0; f < frames; ++f)
        EdfMirrorBorder(ctx, f);
}

void AlignShiftScale(EdfContext& ctx)
{
    const int32_t frames = ctx.frameCount;
    std::vector<EdfPairShift> pairs(static_cast<size_t>(frames));
    {
        EdfPlane planeA(ctx, kPlanePyramidA, EdfPlane::Plain);
        EdfPlane planeB(ctx, kPlanePyramidB, EdfPlane::Plain);
        uint32_t* prevScratch = planeA.pixels();
        uint32_t* curScratch = planeB.pixels();
        const EdfPlane first(ctx, 0, EdfPlane::Plain);
        AlignPyramid prev = BuildPyramid(ctx, first.pixels(), prevScratch);
        for (int32_t b = 1; b < frames; ++b) {
            const EdfPlane frame(ctx, b, EdfPlane::Plain);
            AlignPyramid cur = BuildPyramid(ctx, frame.pixels(), curScratch);
            const SearchState st = ShiftScaleSearch(ctx, cur, prev).run();
            pairs[size_t(b)] = EdfPairShift{st.dx, st.dy, st.s, 0.0};
            // The pyramid kept for the next round lies in curScratch, so the swap must follow;
            // otherwise the next frame's levels would overwrite the ones they are compared with.
            prev = std::move(cur);
            std::swap(prevScratch, curScratch);
        }
    }
    ComposeAndWarp(ctx, pairs, false);
}

void AlignRotation(EdfContext& ctx, int32_t maxAngleHundredths)
{
    const int32_t frames = ctx.frameCount;
    const int32_t wp = ctx.paddedWidth;
    const int32_t hp = ctx.paddedHeight;
    std::vector<EdfPairShift> pairs(static_cast<size_t>(frames));
    {
        EdfPlane planeA(ctx, kPlanePyramidA, EdfPlane::Plain);
        EdfPlane planeB(ctx, kPlanePyramidB, EdfPlane::Plain);
        EdfPlane rotated(ctx, kPlaneRotated, EdfPlane::Plain);
        uint32_t* prevScratch = planeA.pixels();
        uint32_t* curScratch = planeB.pixels();
        const EdfPlane first(ctx, 0, EdfPlane::Plain);
        AlignPyramid prev = BuildPyramid(ctx, first.pixels(), prevScratch);
        for (int32_t b = 1; b < frames; ++b) {
            const EdfPlane frame(ctx, b, EdfPlane::Plain);
            const EdfPlane previous(ctx, b - 1, EdfPlane::Plain);
            struct Probe {
                SearchState st;
                int64_t cost;
            };
            // Each probe overwrites rotated and curScratch and keeps only numbers. Angles are
            // compared by the disc cost, which leaves out the corners, where EdfRotateNearest
            // wraps in pixels from the opposite side.
            auto probe = [&](double angle) {
                EdfRotateNearest(ctx, frame.pixels(), rotated.pixels(), angle);
                const AlignPyramid cur = BuildPyramid(ctx, rotated.pixels(), curScratch);
                const SearchState st = ShiftScaleSearch(ctx, cur, prev).run();
                ctx.checkRun();
                return Probe{st, EdfDiscCost(ctx, rotated.pixels(), previous.pixels(), wp, hp,
                                             st.dx, st.dy, st.s)};
            };
            double step = double(float(maxAngleHundredths) * 7.284f / 36000.0f);
            double j = 0;
            Probe centre = probe(j);
            for (int round = 0; round < kMaxSteps; ++round) {
                const Probe minus = probe(j - step);
                const Probe plus = probe(j + step);
                const int64_t kc = centre.cost, km = minus.cost, kp = plus.cost;
                Probe best = centre;
                double bestAngle = j;
                bool centreBest = true;
                if (km < best.cost) {
                    best = minus;
                    bestAngle = j - step;
                    centreBest = false;
                }
                if (kp < best.cost) {
                    best = plus;
                    bestAngle = j + step;
                    centreBest = false;
                }
                j = bestAngle;
                // With the centre best, this leads to the vertex of a parabola through the three
                // costs. For km 30, kc 8 and kp 10 curve is 24 and the angle moves by 20 / 24 of
                // half a step towards plus. That is within half a step, so the step is halved, and
                // halved once more because the centre won.
                const int64_t curve = km + kp - 2 * best.cost;
                if (curve != 0) {
                    const double n = j + (step / 2) * double(km - kp) / double(curve);
                    const double distance = std::abs(j - n);
                    if (n > j - step / 2 && n < j + step / 2)
                        j = n;
                    if (step / 2 > distance)
                        step /= 2;
                }
                if (centreBest)
                    step /= 2;
                centre = best;
                // Side costs within a thousandth of the centre's show that the angle hardly
                // changes the cost any more. The other test ends the search once the step is below
                // 0.001 degree.
                const bool flat = std::abs(km - kc) <= kc / 1000 && std::abs(kp - kc) <= kc / 1000;
                if (step * 360000.0 / 6.28318 < 1.0 || flat)
                    break;
            }
            pairs[size_t(b)] = EdfPairShift{centre.st.dx, centre.st.dy, centre.st.s, j};
            // The next pair compares with this frame unrotated.
            prev = BuildPyramid(ctx, frame.pixels(), prevScratch);
        }
    }
    ComposeAndWarp(ctx, pairs, true);
}

} // namespace

void EdfAlignFrames(EdfContext& ctx, int32_t level, int32_t maxAngle)
{
    if (level == EdfAlignNone || ctx.frameCount < 2)
        return;
    EdfNormaliseBrightness(ctx);
    ctx.checkRun();
    // Levels other than none and shift-and-scale take the rotation branch, with the angle turned
    // from tenths into hundredths of a degree: 15 becomes 150.
    if (level == EdfAlignShiftScale)
        AlignShiftScale(ctx);
    else
        AlignRotation(ctx, maxAngle * 10);
}
