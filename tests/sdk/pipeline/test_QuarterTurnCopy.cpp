// Quarter-turn copies of every instruction-set variant against the pixel rule.
#include "sdk/pipeline/BandPool.h"
#include "sdk/pipeline/Orientation.h"
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/QuarterTurnCopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace pel;

namespace {

// Checks quarter turns against a plain per-pixel rule, once for each instruction set the processor
// can run. The first test calls QuarterTurnCopy directly with odd strides and offsets, the second
// goes through RotateImage90 and RotateImage270 with the processor features overridden, and the
// third turns large frames with the band pool running. Variants supplies the feature sets, and
// entries whose `runs` is false are skipped because their instructions would fault. Images are
// random but seeded, so a failure repeats.
struct Variant {
    const char* name;
    CpuFeatures features;
    bool runs;
};

// Each set is built by copying the previous one and adding flags, so the avx2 entry also carries
// the SSE flags. The flags say what the code under test may use, while `runs` comes from the
// features read on entry; call this before any override, or `runs` would reflect the override
// instead.
std::vector<Variant> Variants()
{
    const CpuFeatures cpu = GetCpuFeatures();
    CpuFeatures baseline;
    CpuFeatures sse4;
    sse4.ssse3 = sse4.sse41 = true;
    CpuFeatures avx2 = sse4;
    avx2.avx2 = true;
    return {{"baseline", baseline, true},
            {"sse4", sse4, cpu.ssse3 && cpu.sse41},
            {"avx2", avx2, cpu.avx2}};
}

// Restores the sampled features when a test that overrides them ends.
class FeaturesGuard {
public:
    // Must be constructed before the first override, because the features current at this moment
    // are the ones put back. The destructor also runs when a fatal assertion returns early from
    // the test.
    FeaturesGuard() : saved_(GetCpuFeatures()) {}
    ~FeaturesGuard() { OverrideCpuFeatures(saved_); }

private:
    CpuFeatures saved_;
};

// Source dimensions in pixels; the turned image is h wide and w tall.
struct Size {
    int32_t w, h;
};
// Around the tile sizes (2 to 16 pixels), the blocks of tiles (16 rows by 384 source
// bytes: 384 1-byte, 128 3-byte, 64 6-byte, 48 8-byte pixels) and the blocks written in whole
// lines (32 or 64 columns by 32 to 128 rows: several, and a part one), and tall ones.
constexpr Size kSizes[] = {{1, 1},     {1, 37},   {29, 1},   {7, 5},    {5, 7},    {16, 16},
                           {17, 4},    {33, 17},  {40, 9},   {64, 33},  {70, 65},  {9, 15},
                           {8, 63},    {49, 31},  {129, 16}, {127, 34}, {65, 18},  {385, 17},
                           {41, 2800}, {97, 67},  {131, 133}, {200, 301}};

} // namespace

TEST(QuarterTurnCopy, EveryVariantGivesThePixelRule)
{
    std::mt19937 rng(5);
    for (const Variant& v : Variants()) {
        if (!v.runs) {
            continue;
        }
        for (uint32_t p : {1u, 2u, 3u, 4u, 5u, 6u, 8u}) {
            for (const Size& s : kSizes) {
                for (const auto& [clockwise, wholeLines] :
                     {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
                    // Unaligned starts, and row strides with a few bytes to spare.
                    const size_t offset = rng() % 4;
                    // The source row holds w pixels but the destination row holds h, hence the
                    // different factors. Up to 4 spare bytes make the strides uneven: 7 pixels of
                    // 3 bytes give 21 to 25.
                    const size_t srcStride = s.w * p + rng() % 5;
                    const size_t dstStride = s.h * p + rng() % 5;
                    std::vector<unsigned char> src(offset + srcStride * s.h);
                    for (auto& b : src) {
                        b = static_cast<unsigned char>(rng());
                    }
                    // The filler 0xEE is shared with the expected buffer below, so comparing whole
                    // buffers also catches a write into the leading offset or the spare bytes at
                    // the end of a row.
                    std::vector<unsigned char> dst(offset + dstStride * s.w, 0xEE);
                    TurnCopy t;
                    t.src = src.data() + offset;
                    t.srcStride = srcStride;
                    t.dst = dst.data() + offset;
                    t.dstStride = dstStride;
                    t.width = s.w;
                    t.height = s.h;
                    t.pixelBytes = p;
                    t.clockwise = clockwise;
                    t.wholeLines = wholeLines;
                    // Two column ranges meeting at an odd column, as bands split the work.
                    const int32_t split = (s.w / 2) | 1;
                    // The ranges are half open and count source columns, each of which becomes a
                    // destination row. Width 16 splits at 9, giving 0 to 8 and 9 to 15; width 1
                    // splits at 1, so the second call gets an empty range and must write nothing.
                    QuarterTurnCopy(t, 0, split, v.features);
                    QuarterTurnCopy(t, split, s.w, v.features);
                    std::vector<unsigned char> rule(dst.size(), 0xEE);
                    // Here r and c are the destination row and column in memory order. For a 3 x 2
                    // source, destination (0, 0) comes from row 0, column 2 when clockwise, and
                    // from row 1, column 0 otherwise.
                    for (int32_t r = 0; r < s.w; ++r) {
                        for (int32_t c = 0; c < s.h; ++c) {
                            const int32_t y = clockwise ? c : s.h - 1 - c;
                            const int32_t x = clockwise ? s.w - 1 - r : r;
                            std::memcpy(rule.data() + offset + r * dstStride + c * p,
                                        src.data() + offset + y * srcStride + x * p, p);
                        }
                    }
                    // The offset is printed because it is drawn at random and the failing
                    // alignment could not be told from the size alone.
                    ASSERT_EQ(dst, rule) << v.name << " " << p << " bytes " << s.w << "x" << s.h
                                         << (clockwise ? " clockwise" : " counter-clockwise")
                                         << (wholeLines ? " in whole lines" : "") << " offset "
                                         << offset;
                }
            }
        }
    }
}

TEST(QuarterTurnCopy, RotateImageTurnsWithEveryVariant)
{
    // Declared ahead of the loop so that later tests see the real features again, even if an
    // assertion ends this one.
    FeaturesGuard guard;
    std::mt19937 rng(9);
    // The range is evaluated once, before the first override in the body, so every `runs` flag
    // still describes the real processor.
    for (const Variant& v : Variants()) {
        if (!v.runs) {
            continue;
        }
        OverrideCpuFeatures(v.features);
        for (const Size& s : kSizes) {
            for (uint8_t n : {1, 3, 4}) {
                // 16-bit samples: the 8-bit bytes of the same image, two per sample.
                const size_t stride = Stride8(s.w, n), turned = Stride8(s.h, n);
                // The turn leaves its result in the buffer it read from, so the buffer must hold
                // both layouts. Row padding makes their sizes differ, and the larger one is taken.
                const size_t bytes = std::max(stride * s.h, turned * s.w);
                std::vector<uint8_t> img(bytes);
                for (auto& b : img) {
                    b = static_cast<uint8_t>(rng());
                }
                std::vector<uint8_t> scratch(bytes);
                // The calls overwrite their input, so each gets its own copy and img stays intact
                // as the reference. The scratch buffer is shared, which means the second call
                // starts with the first one's leftovers in it.
                auto cw = img, ccw = img;
                ASSERT_TRUE(RotateImage90(cw.data(), bytes, scratch.data(), bytes, s.w, s.h, n));
                ASSERT_TRUE(RotateImage270(ccw.data(), bytes, scratch.data(), bytes, s.w, s.h, n));
                for (int32_t r = 0; r < s.w; ++r) {
                    for (int32_t c = 0; c < s.h; ++c) {
                        for (int k = 0; k < n; ++k) {
                            // Turning by 90 follows the clockwise rule of the test above:
                            // destination row r is source column w - 1 - r, read from row 0 on.
                            // Padding is not compared.
                            ASSERT_EQ(cw[r * turned + c * n + k],
                                      img[c * stride + (s.w - 1 - r) * n + k])
                                << v.name << " 90 " << s.w << "x" << s.h << " n=" << int(n);
                            // Turning by 270 mirrors both choices: destination row r is source
                            // column r, read from the last row back.
                            ASSERT_EQ(ccw[r * turned + c * n + k],
                                      img[(s.h - 1 - c) * stride + r * n + k])
                                << v.name << " 270 " << s.w << "x" << s.h << " n=" << int(n);
                        }
                    }
                }
                // Stride16 counts bytes, so it is halved to index 16-bit samples; the calls below
                // take sizes in bytes again, hence samples * 2.
                const size_t stride16 = Stride16(s.w, n) / 2, turned16 = Stride16(s.h, n) / 2;
                const size_t samples = std::max(stride16 * s.h, turned16 * s.w);
                std::vector<uint16_t> img16(samples);
                for (auto& x : img16) {
                    x = static_cast<uint16_t>(rng());
                }
                std::vector<uint16_t> scratch16(samples);
                auto cw16 = img16;
                ASSERT_TRUE(RotateImage90(cw16.data(), samples * 2, scratch16.data(), samples * 2,
                                          s.w, s.h, n));
                for (int32_t r = 0; r < s.w; ++r) {
                    for (int32_t c = 0; c < s.h; ++c) {
                        for (int k = 0; k < n; ++k) {
                            ASSERT_EQ(cw16[r * turned16 + c * n + k],
                                      img16[c * stride16 + (s.w - 1 - r) * n + k])
                                << v.name << " 90 16-bit " << s.w << "x" << s.h << " n=" << int(n);
                        }
                    }
                }
            }
        }
    }
}

TEST(QuarterTurnCopy, LargeTurnsSplitOverTheBandPool)
{
    // With the pool running, a few megabytes are split into row bands for the copy and
    // column bands for the turn; the band edges must not show. 3- and 4-byte pixels make
    // frames large enough to be written in whole lines.
    BandPoolLease lease;
    std::mt19937 rng(3);
    for (uint8_t n : {1, 3, 4}) {
        // The height changes with the pixel size, 1402, 1404 and 1405, so the band edges do not
        // fall on the same rows each time.
        const int32_t w = 1531, h = 1401 + n;
        // Checks the premise of the test: the 1-byte frame, about 2.1 MB, must stay on the
        // ordinary path, and the 3-byte one, about 6.4 MB, must be written in whole lines. If the
        // threshold moves, this fails rather than letting one path go untested.
        ASSERT_EQ(TurnWritesWholeLines(Stride8(w, n) * h, n), n > 1);
        const size_t stride = Stride8(w, n), turned = Stride8(h, n);
        const size_t bytes = std::max(stride * h, turned * w);
        std::vector<uint8_t> img(bytes);
        for (auto& b : img) {
            b = static_cast<uint8_t>(rng());
        }
        std::vector<uint8_t> scratch(bytes);
        auto cw = img, ccw = img;
        ASSERT_TRUE(RotateImage90(cw.data(), bytes, scratch.data(), bytes, w, h, n));
        ASSERT_TRUE(RotateImage270(ccw.data(), bytes, scratch.data(), bytes, w, h, n));
        for (int32_t r = 0; r < w; ++r) {
            for (int32_t c = 0; c < h; ++c) {
                // Compares one whole pixel at a time, which keeps millions of checks affordable
                // and still reports the position.
                ASSERT_EQ(
                    std::memcmp(&cw[r * turned + c * n], &img[c * stride + (w - 1 - r) * n], n), 0)
                    << "90 n=" << int(n) << " at " << r << "," << c;
                ASSERT_EQ(
                    std::memcmp(&ccw[r * turned + c * n], &img[(h - 1 - c) * stride + r * n], n), 0)
                    << "270 n=" << int(n) << " at " << r << "," << c;
            }
        }
    }
}
