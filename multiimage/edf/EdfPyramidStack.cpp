// Pyramid stack finish: depth map from the index maps, islands, fill, low-pass, composition, high
// boost, stretch.
#include "multiimage/edf/EdfPyramidStack.h"

#include "multiimage/edf/EdfFrames.h"
#include "multiimage/edf/EdfPyramid.h"
#include "multiimage/edf/EdfPyramidKernels.h"
#include "multiimage/edf/EdfSelection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The finish runs after the last selection, whose greatest-energy and
// scratch planes it no longer needs: it works in those, so the pyramid stack
// asks for no planes beyond the selection's.
constexpr int32_t kPlaneReal = EdfPlaneStackReal;
constexpr int32_t kPlaneFilter = EdfWork(536);
constexpr int32_t kPlaneDepth[3] = {EdfWork(540), EdfWork(541), EdfWork(543)};
// Temporary mark of the region fill in EdfRemoveIslands, set on state words and cleared at the end
// of each pass. It has to stay clear of the depth and known bits, since marked words are still
// tested with Known and Depth.
constexpr uint32_t kVisited = 1u << 26;

bool Known(uint32_t state)
{
    return (state & EdfDepthKnown) != 0;
}

// Depth counts in 1/256 of a frame: frame 3 is stored as 768, and 896 lies halfway to frame 4.
int32_t Depth(uint32_t state)
{
    return int32_t(state & EdfDepthMask);
}

// Floats from one row of a transform plane to the next. An in-place real transform needs room for
// W'/2 + 1 complex values per row, so for an even W' of 512 a row takes 514 floats and the last
// two are padding.
int64_t RealStride(const EdfContext& ctx)
{
    return int64_t(ctx.paddedWidth) + 2;
}

// Complex bins per row: the spectrum of real input is symmetric, so the remaining columns would be
// conjugates of these.
int64_t HalfWidth(const EdfContext& ctx)
{
    return int64_t(ctx.paddedWidth) / 2 + 1;
}

// Writes the filter over the half spectrum: rows along H' (both signs of the
// frequency), columns 0 .. W'/2. r is 1 at the zero frequency, 0 at the highest.
template <class Value> void MakeFilter(EdfContext& ctx, float* filter, Value&& value)
{
    const int32_t hp = ctx.paddedHeight;
    const int32_t wp = ctx.paddedWidth;
    const int64_t half = HalfWidth(ctx);
    for (int32_t k = 0; k < hp; ++k) {
        // Rows k and H' - k hold the same frequency with opposite signs, so both get the same
        // weight. With H' = 8, rows 1 and 7 both give kk = 1 and a = 0.75. Columns need no such
        // folding because they stop at W'/2.
        const int32_t kk = std::min(k, hp - k);
        const float a = 1.0f - float(kk) * (2.0f / float(hp));
        for (int64_t l = 0; l < half; ++l) {
            const float b = 1.0f - float(l) * (2.0f / float(wp));
            const float r = std::sqrt(a * a + b * b) / 1.4142135f;
            filter[k * half + l] = value(r);
        }
    }
    ctx.spectrum.filterReady = true;
}

// Multiplies each complex bin by its real weight, which changes amplitude but not phase. Weights
// are divided by the one at the zero frequency, so the mean of the plane survives the filter. When
// that weight is 1/1024 or less the division is left out, as it would magnify the other bins
// without bound.
void ApplyFilter(const EdfContext& ctx, float* spectrum, const float* filter)
{
    const int64_t n = int64_t(ctx.paddedHeight) * HalfWidth(ctx);
    const float zero = filter[0];
    const float norm = zero > 1.0f / 1024.0f ? 1.0f / zero : 1.0f;
    for (int64_t i = 0; i < n; ++i) {
        const float f = filter[i] * norm;
        spectrum[2 * i] *= f;
        spectrum[2 * i + 1] *= f;
    }
}

// Runs the shared plan on the given plane. FFTW's new-array calls require the same in-place layout
// and alignment as the array the plan was made with, so a plane passed here has to match the one
// used in EnsurePlans.
void Forward(EdfContext& ctx, float* plane)
{
    fftwf_execute_dft_r2c(ctx.spectrum.forward.get(), plane,
                          reinterpret_cast<fftwf_complex*>(plane));
}

// Overwrites the spectrum with real values. FFTW does not normalise, so the values come back W' x
// H' times too large and the callers divide by ctx.planeWords().
void Inverse(EdfContext& ctx, float* plane)
{
    fftwf_execute_dft_c2r(ctx.spectrum.inverse.get(), reinterpret_cast<fftwf_complex*>(plane),
                          plane);
}

// Filters `count` real planes in place: forward, filter, inverse (scaled by W' x H').
void FilterPlanes(EdfContext& ctx, float* const* planes, int count, const float* filter)
{
    EdfStackSpectrum& s = ctx.spectrum;
    for (int i = 0; i < count; ++i) {
        ctx.checkRun();
        Forward(ctx, planes[i]);
    }
    // The flags change once per stage, after the loop over all planes, and the count picks which
    // pair is used. Both callers in this file pass a single plane.
    s.oneReal = s.threeReal = false;
    (count == 1 ? s.oneSpectrum : s.threeSpectra) = true;
    for (int i = 0; i < count; ++i) {
        ctx.checkRun();
        ApplyFilter(ctx, planes[i], filter);
        Inverse(ctx, planes[i]);
    }
    s.oneSpectrum = s.threeSpectra = false;
    (count == 1 ? s.oneReal : s.threeReal) = true;
}

// FFTW may overwrite the array while it plans, so this has to run before the real plane is loaded.
// Both callers build the filter, call this, and then fill the plane.
void EnsurePlans(EdfContext& ctx)
{
    EdfPlane plane(ctx, kPlaneReal, EdfPlane::Plain);
    if (!EdfStackPlan(ctx.spectrum, ctx.paddedWidth, ctx.paddedHeight, plane.floats()))
        throw EdfNoMemory{};
}

} // namespace

// Weight 1 at the zero frequency (r = 1), falling along a sine to about 0 at distance `width`, and
// 0 beyond it. With width 0.25 and r = 0.9, d is 0.1 and the weight is 1 - sin(0.628) = 0.41. A
// width of zero or less gives 0 for every frequency.
float EdfLowpassValue(float r, float width)
{
    const float d = std::clamp(1.0f - r, 0.0f, 1.0f);
    if (d > width || width <= 0)
        return 0;
    return std::max(0.0f, 1.0f - std::sin(d / width * 1.570795f));
}

// Since sin(x - pi) is -sin(x), this is 1 - sin(b * pi / 2): weight 1 for r up to `start`, less
// towards the low frequencies. With start 0.75 the zero frequency gets 1 - sin(0.393) = 0.62.
// ApplyFilter then divides by that, so the mean keeps a gain of 1 and the frequencies with r up to
// 0.75 are raised by about 1.62.
float EdfHighBoostValue(float r, float start)
{
    const float b = std::clamp(r - start, 0.0f, 1.0f);
    return std::max(0.0f, std::sin(b * 1.570795f - 3.14159f) + 1.0f);
}

// Builds the depth map in two stages. Each colour channel first gets its own frame map at base
// size, with strong coarse details overriding weaker fine ones, and then the three maps vote on
// every pixel.
void EdfDepthFromSelection(EdfContext& ctx, int32_t depthmap)
{
    const EdfPyramidGeometry& g = ctx.pyramid;
    const int32_t levels = g.levelCount;
    // The bound of 3 makes the propagation below run at least once, from level 2 to level 1. With
    // depthmap 4 and five levels, d is 4 and the steps are 3 to 2 and 2 to 1.
    const int32_t d = std::max(std::min(levels, depthmap), 3);
    // Channel values carry a factor of 16, so depthmap 3 gives t = 48, a detail of three colour
    // steps. Coarser levels must pass t * k, which is 96 at level 2.
    const int64_t t = int64_t(depthmap) * 16;
    EdfPlane depth[3] = {{ctx, kPlaneDepth[0], EdfPlane::Modified},
                         {ctx, kPlaneDepth[1], EdfPlane::Modified},
                         {ctx, kPlaneDepth[2], EdfPlane::Modified}};
    const int bands = ctx.bands.count();
    for (int c = 0; c < 3; ++c) {
        // The selection pyramid is not read again after this step, so the
        // propagation works on it in place rather than on a copy.
        EdfPlane pyramid(ctx, EdfPlanePyramid + c, EdfPlane::Modified);
        // For the pyramid stack EdfSelectFrame leaves the kept base detail in the BaseSum planes
        // and the matching frame entries in the BaseWeight planes.
        const EdfPlane keptBase(ctx, EdfPlaneBaseSum + c, EdfPlane::Plain);
        const EdfPlane mapBase(ctx, EdfPlaneBaseWeight + c, EdfPlane::Plain);
        const EdfLevel base = EdfBaseLevel(ctx, depth[c].words());
        const int32_t* kept = keptBase.words();
        const int32_t* map = mapBase.words();
        int32_t* pyr = pyramid.words();

        // Strong coarse details hand their frame down to weaker finer ones.
        for (int k = d - 1; k >= 2; --k) {
            // Area 0 holds kept detail and area 2 the frame entries. Levels run from coarse to
            // fine because the level written in one step is the parent in the next, which lets a
            // strong detail travel down several levels.
            const EdfLevel parent = EdfPyramidLevel(ctx, pyr, 0, k);
            const EdfLevel parentMap = EdfPyramidLevel(ctx, pyr, 2, k);
            const EdfLevel fine = EdfPyramidLevel(ctx, pyr, 0, k - 1);
            const EdfLevel fineMap = EdfPyramidLevel(ctx, pyr, 2, k - 1);
            const int64_t threshold = t * k;
            auto band = [&](int b, int n) {
                for (int64_t y = 2 + b; y <= fine.h - 3; y += n) {
                    // Interior pixels start at 2 and each parent covers a 2 x 2 block: fine rows 2
                    // and 3 map to parent row 2, rows 4 and 5 to row 3.
                    const int64_t py = (y - 2) / 2 + 2;
                    for (int64_t x = 2; x <= fine.w - 3; ++x) {
                        const int64_t px = (x - 2) / 2 + 2;
                        const int32_t pd = parent.row(py)[px];
                        const int32_t pm = parentMap.row(py)[px];
                        if (std::abs(int64_t(pd)) > threshold && EdfMapSet(pm) &&
                            std::abs(fine.row(y)[x]) < std::abs(pd)) {
                            // The detail moves along with its frame entry, so the next finer level
                            // compares against the magnitude that won here rather than the weaker
                            // one it replaced.
                            fineMap.row(y)[x] = pm;
                            fine.row(y)[x] = pd;
                        }
                    }
                }
            };
            ctx.bands.run(EdfTaskFillSeed, EdfLevelBands(ctx, fine.h), band);
        }
        const EdfLevel parent = EdfPyramidLevel(ctx, pyr, 0, 1);
        const EdfLevel parentMap = EdfPyramidLevel(ctx, pyr, 2, 1);
        auto baseBand = [&](int b, int n) {
            for (int64_t y = b; y < base.h; y += n) {
                int32_t* out = base.row(y);
                const int32_t* keptRow = kept + y * base.w;
                const int32_t* mapRow = map + y * base.w;
                // A pixel keeps its own frame entry when its base detail exceeds 2 * t and
                // otherwise starts at 0. The parent test below compares with the kept detail, not
                // with this output, so it can replace an accepted entry as well as fill an empty
                // one. With t = 48, a detail of 60 fails the limit of 96, but a parent detail of
                // 70 still supplies its frame.
                for (int64_t x = 0; x < base.w; ++x)
                    out[x] = std::abs(int64_t(keptRow[x])) > 2 * t ? mapRow[x] : 0;
                // Margin rows have no parent pixel. Their entries do not matter later, since the
                // vote below reads from (2, 2) onwards.
                if (y < 2 || y > base.h - 3)
                    continue;
                const int64_t py = (y - 2) / 2 + 2;
                for (int64_t x = 2; x <= base.w - 3; ++x) {
                    const int64_t px = (x - 2) / 2 + 2;
                    const int32_t pd = parent.row(py)[px];
                    const int32_t pm = parentMap.row(py)[px];
                    if (std::abs(int64_t(pd)) > t && EdfMapSet(pm) &&
                        std::abs(keptRow[x]) < std::abs(pd))
                        out[x] = pm;
                }
            }
        };
        ctx.bands.run(EdfTaskFillSeed, bands, baseBand);
        ctx.checkRun();
    }

    // Two channels that agree on the frame make the depth known.
    EdfPlane state(ctx, EdfPlaneState, EdfPlane::Modified);
    const int32_t w0 = g.width[0];
    auto combine = [&](int b, int n) {
        for (int32_t y = b; y < ctx.paddedHeight; y += n) {
            uint32_t* out = state.pixels() + int64_t(y) * ctx.paddedWidth;
            // State pixel (y, x) lies at (y + 2, x + 2) in a base plane because of the margin.
            const int64_t src = int64_t(y + 2) * w0 + 2;
            for (int32_t x = 0; x < ctx.paddedWidth; ++x) {
                const int32_t r = depth[0].words()[src + x];
                const int32_t gr = depth[1].words()[src + x];
                const int32_t bl = depth[2].words()[src + x];
                uint32_t word = EdfDepthUnknown;
                const int set = int(EdfMapSet(r)) + int(EdfMapSet(gr)) + int(EdfMapSet(bl));
                // Frames must match exactly: entries 4, 7 and 7 give frame 7, stored as 1792,
                // while 4, 6 and 7 leave the pixel unknown. The known bit is needed beside the
                // depth because 0 is a valid depth, that of frame 0.
                if (set >= 2) {
                    int32_t frame = -1;
                    if (EdfMapSet(r) && EdfMapSet(gr) && EdfMapFrame(r) == EdfMapFrame(gr))
                        frame = EdfMapFrame(r);
                    else if (EdfMapSet(gr) && EdfMapSet(bl) && EdfMapFrame(gr) == EdfMapFrame(bl))
                        frame = EdfMapFrame(gr);
                    else if (EdfMapSet(r) && EdfMapSet(bl) && EdfMapFrame(r) == EdfMapFrame(bl))
                        frame = EdfMapFrame(r);
                    if (frame >= 0)
                        word = EdfDepthKnown | uint32_t(frame * 256);
                }
                out[x] = word;
            }
        }
    };
    ctx.bands.run(EdfTaskFillSeed, bands, combine);
}

// Turns small connected patches of depth back into unknown pixels, so it has to run before
// EdfFillDepth. It uses an explicit stack of seeds instead of recursion, so large regions cannot
// exhaust the call stack.
void EdfRemoveIslands(EdfContext& ctx, int32_t islands)
{
    EdfPlane statePlane(ctx, EdfPlaneState, EdfPlane::Modified);
    uint32_t* state = statePlane.pixels();
    const int32_t wp = ctx.paddedWidth;
    const int32_t hp = ctx.paddedHeight;
    const int64_t n = ctx.planeWords();
    const int32_t layers = ctx.layerCount;

    struct Run {
        int32_t y, x0, x1;
    };
    std::vector<Run> runs;
    std::vector<std::pair<int32_t, int32_t>> seeds;
    auto frameOf = [](uint32_t word) { return (Depth(word) + 128) / 256; };

    // Regions are 4-connected pixels of known depth whose rounded frame lies
    // in [low, high] around the seed's; they are filled a row run at a time.
    auto pass = [&](bool exact, int64_t minimum) {
        for (int32_t sy = 0; sy < hp; ++sy) {
            for (int32_t sx = 0; sx < wp; ++sx) {
                const uint32_t seedWord = state[int64_t(sy) * wp + sx];
                if (!Known(seedWord) || (seedWord & kVisited))
                    continue;
                const int32_t f = frameOf(seedWord);
                // The window is fixed by the seed and does not drift as the region grows. In the
                // loose pass a seed at frame 4 accepts 3 to 5, so a ramp of 4, 5, 6 is cut before
                // 6.
                const int32_t low = exact ? f : f - 1;
                const int32_t high = exact ? f : std::min(layers - 1, f + 1);
                auto member = [&](const uint32_t* row, int32_t x) {
                    const uint32_t w = row[x];
                    if (!Known(w) || (w & kVisited))
                        return false;
                    const int32_t g = frameOf(w);
                    return g >= low && g <= high;
                };
                runs.clear();
                seeds.assign(1, {sy, sx});
                int64_t size = 0;
                while (!seeds.empty()) {
                    // A seed may have been swallowed by another run since it was pushed. The
                    // member test rejects it then, because its pixel is already marked, and no
                    // pixel is counted twice.
                    const auto [y, x] = seeds.back();
                    seeds.pop_back();
                    uint32_t* row = state + int64_t(y) * wp;
                    if (!member(row, x))
                        continue;
                    int32_t x0 = x, x1 = x;
                    while (x0 > 0 && member(row, x0 - 1))
                        --x0;
                    while (x1 + 1 < wp && member(row, x1 + 1))
                        ++x1;
                    // Marking the whole run before its neighbours are scanned keeps later runs
                    // from entering it again. The run is also recorded so that the region can be
                    // erased once its size is known.
                    for (int32_t i = x0; i <= x1; ++i)
                        row[i] |= kVisited;
                    runs.push_back({y, x0, x1});
                    size += x1 - x0 + 1;
                    // Pushes one seed for each unbroken stretch of members directly above or below
                    // the run: members at columns 3, 4 and 7 give seeds 3 and 7. A popped seed
                    // grows to its full run, also past x0 and x1.
                    for (const int32_t ny : {y - 1, y + 1}) {
                        if (ny < 0 || ny >= hp)
                            continue;
                        const uint32_t* next = state + int64_t(ny) * wp;
                        bool inside = false;
                        for (int32_t i = x0; i <= x1; ++i) {
                            const bool m = member(next, i);
                            if (m && !inside)
                                seeds.push_back({ny, i});
                            inside = m;
                        }
                    }
                }
                // The size is known only when the region is complete, hence the recorded runs. A
                // region of exactly `minimum` pixels stays.
                if (size < minimum) {
                    for (const Run& r : runs)
                        for (int32_t i = r.x0; i <= r.x1; ++i)
                            state[int64_t(r.y) * wp + i] = EdfDepthUnknown | kVisited;
                }
            }
        }
        // Clears the marks so that the second pass sees all pixels as unvisited and later steps
        // get plain state words.
        for (int64_t i = 0; i < n; ++i)
            state[i] &= ~kVisited;
    };
    // The loose pass drops patches that are small even with neighbouring frames counted in, the
    // exact pass small patches of a single frame. With islands at 5, regions under 15 pixels go
    // first, then single-frame regions under 5. Zero removes nothing.
    pass(false, 3 * int64_t(islands));
    ctx.checkRun();
    pass(true, islands);
}

// Smooths the depth map in the frequency domain. It reads the depth bits of every pixel without
// looking at the known bit, so the unknown pixels have to be filled beforehand.
void EdfLowpassDepth(EdfContext& ctx, int32_t lowpass)
{
    const EdfPlane filter(ctx, kPlaneFilter, EdfPlane::Plain);
    const float width = float(lowpass) / 1000.0f;
    ctx.spectrum.filterStart = 0;
    ctx.spectrum.filterWidth = width;
    MakeFilter(ctx, filter.floats(), [&](float r) { return EdfLowpassValue(r, width); });
    EnsurePlans(ctx);
    EdfPlane statePlane(ctx, EdfPlaneState, EdfPlane::Modified);
    const EdfPlane real(ctx, kPlaneReal, EdfPlane::Plain);
    const int64_t stride = RealStride(ctx);
    for (int32_t y = 0; y < ctx.paddedHeight; ++y) {
        const uint32_t* s = statePlane.pixels() + int64_t(y) * ctx.paddedWidth;
        float* f = real.floats() + y * stride;
        for (int32_t x = 0; x < ctx.paddedWidth; ++x)
            f[x] = float(Depth(s[x]));
    }
    ctx.spectrum.oneReal = true;
    float* planes[1] = {real.floats()};
    FilterPlanes(ctx, planes, 1, filter.floats());
    const float scale = float(ctx.planeWords());
    const int32_t top = ctx.layerCount * 255;
    for (int32_t y = 0; y < ctx.paddedHeight; ++y) {
        uint32_t* s = statePlane.pixels() + int64_t(y) * ctx.paddedWidth;
        const float* f = real.floats() + y * stride;
        for (int32_t x = 0; x < ctx.paddedWidth; ++x) {
            // Undoes the W' x H' scale of the transform pair. Filtering can overshoot, so the
            // value is limited to 0 .. top, which is 2550 for ten layers. The comparison is made
            // in float, before the conversion, because converting an out-of-range float to int is
            // undefined.
            const float v = std::trunc(f[x] / scale);
            const int32_t depth = v <= 0 ? 0 : v >= float(top) ? top : int32_t(v);
            s[x] = EdfDepthKnown | uint32_t(depth);
        }
    }
}

// Mixes each pixel from the two frames on either side of its depth. All frames are locked at once,
// since neighbouring pixels can refer to any of them.
void EdfComposeByDepth(EdfContext& ctx)
{
    const int32_t frames = ctx.frameCount;
    std::vector<const uint32_t*> planes(static_cast<size_t>(frames));
    for (int32_t f = 0; f < frames; ++f) {
        planes[size_t(f)] = static_cast<const uint32_t*>(EdfLockBuffer(ctx, f));
        // The frames locked so far are released before throwing, as the release loop at the end is
        // not reached.
        if (!planes[size_t(f)]) {
            for (int32_t i = 0; i < f; ++i)
                EdfReleaseBuffer(ctx, i);
            throw EdfNoMemory{};
        }
    }
    {
        const EdfPlane statePlane(ctx, EdfPlaneState, EdfPlane::Plain);
        EdfPlane out(ctx, EdfPlaneResult, EdfPlane::Modified);
        const int64_t n = ctx.planeWords();
        for (int64_t i = 0; i < n; ++i) {
            const int32_t d = Depth(statePlane.pixels()[i]);
            // Depth 1000 gives frame 3 and t = 232, so the channel becomes (23 * frame 3 + 232 *
            // frame 4) / 255. A t of 0 yields frame f unchanged and 255 the next frame. The
            // minimum holds depths past the end at the last frame, which has no successor and is
            // copied whole.
            const int32_t f = std::min(d / 256, frames - 1);
            const int32_t t = d % 256;
            const uint32_t a = planes[size_t(f)][i];
            if (f == frames - 1) {
                out.pixels()[i] = a;
                continue;
            }
            const uint32_t b = planes[size_t(f + 1)][i];
            uint32_t word = EdfFlagImage << 24;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int32_t ca = int32_t((a >> shift) & 0xFF);
                const int32_t cb = int32_t((b >> shift) & 0xFF);
                word |= uint32_t(EdfBlendChannel(ca, cb, t)) << shift;
            }
            out.pixels()[i] = word;
        }
    }
    for (int32_t f = 0; f < frames; ++f)
        EdfReleaseBuffer(ctx, f);
}

// Raises the fine detail of the composed picture. The filter plane is shared with EdfLowpassDepth,
// so the weights are built anew here.
void EdfHighBoostResult(EdfContext& ctx, int32_t highpass)
{
    const EdfPlane filter(ctx, kPlaneFilter, EdfPlane::Plain);
    const float start = float(highpass) / 1000.0f;
    ctx.spectrum.filterStart = start;
    ctx.spectrum.filterWidth = 1;
    MakeFilter(ctx, filter.floats(), [&](float r) { return EdfHighBoostValue(r, start); });
    EnsurePlans(ctx);
    const EdfPlane real(ctx, kPlaneReal, EdfPlane::Plain);
    EdfPlane out(ctx, EdfPlaneResult, EdfPlane::Modified);
    const int64_t stride = RealStride(ctx);
    const float scale = float(ctx.planeWords());
    // One channel at a time through the same plane: the same transforms as
    // three planes at once, with a third of the memory. Channel c is read in
    // whole before its filtered values replace it, so the result plane is
    // both the input and the output.
    for (int c = 0; c < 3; ++c) {
        const int shift = EdfChannelShift[c];
        for (int32_t y = 0; y < ctx.paddedHeight; ++y) {
            const uint32_t* s = out.pixels() + int64_t(y) * ctx.paddedWidth;
            float* f = real.floats() + y * stride;
            for (int32_t x = 0; x < ctx.paddedWidth; ++x)
                f[x] = float((s[x] >> shift) & 0xFF);
        }
        ctx.spectrum.oneReal = true;
        float* planes[1] = {real.floats()};
        FilterPlanes(ctx, planes, 1, filter.floats());
        // Clears just the channel being replaced: a shift of 16 gives 0xFF00FFFF, which keeps the
        // other two colours and the flag byte.
        const uint32_t keep = ~(0xFFu << shift);
        for (int32_t y = 0; y < ctx.paddedHeight; ++y) {
            uint32_t* o = out.pixels() + int64_t(y) * ctx.paddedWidth;
            const float* f = real.floats() + y * stride;
            for (int32_t x = 0; x < ctx.paddedWidth; ++x) {
                // Adding 0.5 rounds to the nearest step, 127.6 to 128. Limiting in float catches
                // overshoot on both sides before the cast to unsigned.
                const float v = std::trunc(f[x] / scale + 0.5f);
                const uint32_t byte = v <= 0 ? 0 : v >= 255 ? 255 : uint32_t(v);
                o[x] = (o[x] & keep) | (byte << shift);
            }
        }
    }
}

EdfStretch EdfContrastStretch(const int64_t (&histogram)[256], int64_t pixels, int32_t contrast)
{
    // Bins at or below the threshold count as noise: a picture of one million pixels needs more
    // than 1010 entries in a bin. If no bin passes, e ends at 256 and j at 0, the range below is
    // negative and the image stays unchanged.
    const int64_t t = pixels / 1000 + 10;
    int32_t e = 0;
    while (e < 256 && histogram[e] <= t)
        ++e;
    // The high end is the last bin whose count exceeds the threshold, found
    // the same way as the low end.
    int32_t j = 255;
    while (j > 0 && histogram[j] <= t)
        --j;
    // The offset is held to `contrast`, so a dark end far from 0 is not pulled all the way down.
    // With contrast 5, e = 10 and j = 250, h is 5 and m is 250 - 3 - 5 = 242: value 5 maps to 0
    // and 247 to 255.
    const int32_t h = std::min(contrast, contrast / 2 + e);
    const double m = double(j) - double((contrast + 1) / 2) - double(h);
    // A histogram too narrow for the stretch leaves the image as it is: a
    // zero or negative range would turn it white or black.
    if (m <= 0)
        return EdfStretch{0, 1};
    return EdfStretch{double(h), 255.0 / m};
}

void EdfStretchContrast(EdfContext& ctx, int32_t contrast)
{
    EdfPlane out(ctx, EdfPlaneResult, EdfPlane::Modified);
    uint32_t* p = out.pixels();
    const int64_t n = ctx.planeWords();
    int64_t histogram[256] = {};
    // All three colours go into one histogram and later through one table, so they share the same
    // offset and factor.
    for (int64_t i = 0; i < n; ++i) {
        ++histogram[p[i] & 0xFF];
        ++histogram[(p[i] >> 8) & 0xFF];
        ++histogram[(p[i] >> 16) & 0xFF];
    }
    const EdfStretch s = EdfContrastStretch(histogram, n, contrast);
    uint8_t table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = EdfApplyStretch(s, v);
    for (int64_t i = 0; i < n; ++i) {
        const uint32_t v = p[i];
        p[i] = (v & 0xFF000000u) | uint32_t(table[v & 0xFF]) |
               (uint32_t(table[(v >> 8) & 0xFF]) << 8) | (uint32_t(table[(v >> 16) & 0xFF]) << 16);
    }
}

// Runs the steps in their required order, each reading what the one before left in the state or
// result plane. The first step changes the selection pyramid in place, so the finish cannot be
// repeated on the same selection.
void EdfFinishPyramidStack(EdfContext& ctx, const EdfStackParams& params)
{
    EdfDepthFromSelection(ctx, params.depthmap);
    ctx.checkRun();
    EdfRemoveIslands(ctx, params.islands);
    ctx.checkRun();
    EdfFillDepth(ctx);
    ctx.checkRun();
    EdfLowpassDepth(ctx, params.lowpass);
    ctx.checkRun();
    EdfComposeByDepth(ctx);
    ctx.checkRun();
    // The composed picture is sharpened and stretched where it lies: a result
    // layer beside it would be a copy of the result plane's colours, which
    // is all either step reads.
    EdfHighBoostResult(ctx, params.highpass);
    ctx.checkRun();
    EdfStretchContrast(ctx, params.contrast);
}
