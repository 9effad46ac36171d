// Tests of demosaic method 3: candidates, artefact filter, golden frames and work reuse.
#include "sdk/pipeline/DemosaicHomogeneity.h"

#include "test_DemosaicSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace pel;
using namespace demosaic_test;

namespace {

// Green of both candidates at a red or blue site of a uniform frame: the per-term floors give
// v only when v mod 4 is 0 or 3.
TEST(DemosaicHomogeneity, UniformFrameCandidateGreenFollowsTheFloors)
{
    const struct {
        uint16_t v, green;
    } cases[] = {{100, 100}, {101, 100}, {102, 103}, {103, 103}, {4095, 4095}, {4093, 4092}};
    for (const auto& c : cases) {
        const Frame<uint16_t> f = Uniform<uint16_t>(8, 8, c.v);
        Image<uint16_t> out(8, 8, 3);
        HomogeneityWork<uint16_t> work(8, 8);
        DemosaicHomogeneity(work, 1, kMapBgr, 8, 8, f.raw.data(), out.ptr(), 12, 1, 3, 1);
        // (2, 2) is red, (3, 3) blue, (3, 2) green for pattern 1.
        for (const auto& [x, y, g] :
             {std::tuple{2, 2, c.green}, std::tuple{3, 3, c.green}, std::tuple{3, 2, c.v}}) {
            const std::size_t i = (static_cast<std::size_t>(y) * 8 + x) * 3 + 1;
            EXPECT_EQ(work.candidateHorz[i], g) << "v " << c.v << " at " << x << "," << y;
            EXPECT_EQ(work.candidateVert[i], g) << "v " << c.v << " at " << x << "," << y;
        }
    }
    const Frame<uint8_t> f = Uniform<uint8_t>(9, 7, 200);
    Image<uint8_t> out(9, 7, 4);
    HomogeneityWork<uint8_t> work;
    DemosaicHomogeneity(work, 0, kMapRgb, 9, 7, f.raw.data(), out.ptr(), 8, 0, 4, 0);
    ExpectAll(out, 200);
}

// The median filter on a 5 x 5 frame whose neighbours of (2, 2) all hold one colour: the new
// red and blue are the median difference plus the centre green, clamped to [0, M]; the new
// green follows from the new red and blue.
TEST(DemosaicHomogeneity, ArtefactFilterClampsToTheRange)
{
    const struct {
        uint8_t neighbour[3];
        uint8_t centreGreen;
        uint8_t expect[3];
    } cases[] = {
        {{255, 0, 0}, 100, {255, 50, 100}}, // red 255 + 100 clamps high
        {{0, 255, 255}, 10, {0, 132, 10}},  // red -255 + 10 clamps low
        {{40, 60, 80}, 60, {40, 60, 80}},   // a flat neighbourhood is kept
    };
    for (const auto& c : cases) {
        Image<uint8_t> img(5, 5, 3);
        for (int32_t y = 0; y < 5; ++y) {
            for (int32_t x = 0; x < 5; ++x) {
                for (uint32_t k = 0; k < 3; ++k) {
                    img.data[y * img.stride + x * 3 + k] = c.neighbour[k];
                }
            }
        }
        img.data[2 * img.stride + 2 * 3 + 1] = c.centreGreen;
        ReduceColourArtefacts(img.ptr(), 5, 5, 8, 3, 1);
        for (uint32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(img.at(2, 2, k), c.expect[k]) << "k" << k;
        }
    }
}

// A horizontal ramp X(x, y) = step x + k, the same for every colour: with steps of 4 the per-term
// floors of the green filter are exact, both candidates equal the ramp and no colour
// difference is left for the median filter.
TEST(DemosaicHomogeneity, HorizontalRampIsReproducedInside)
{
    const int32_t w = 24, h = 9;
    for (const uint8_t pattern : {0, 1, 2, 3}) {
        Frame<uint16_t> f = Uniform<uint16_t>(w, h, 0);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                f.at(x, y) = static_cast<uint16_t>(4 * x + 400);
            }
        }
        Image<uint16_t> out(w, h, 3);
        HomogeneityWork<uint16_t> work;
        DemosaicHomogeneity(work, pattern, kMapBgr, w, h, f.raw.data(), out.ptr(), 12, 1, 3, 1);
        for (int32_t y = 2; y < h - 2; ++y) {
            for (int32_t x = 2; x < w - 2; ++x) {
                for (uint32_t k = 0; k < 3; ++k) {
                    ASSERT_EQ(out.at(x, y, k), 4 * x + 400)
                        << x << "," << y << " k" << k << " pattern " << int(pattern);
                }
            }
        }
    }
}

TEST(DemosaicHomogeneity, SmallFramesGetTheRingOnly)
{
    for (const auto& [w, h] : {std::pair{4, 8}, std::pair{8, 4}, std::pair{3, 3}}) {
        const Frame<uint8_t> f = Random<uint8_t>(w, h, 255, 43);
        Image<uint8_t> got(w, h, 3, 0), ring(w, h, 3, 0);
        HomogeneityWork<uint8_t> work;
        DemosaicHomogeneity(work, 2, kMapBgr, w, h, f.raw.data(), got.ptr(), 8, 1, 3, 1);
        DemosaicBorder(2, kMapBgr, f.raw.data(), ring.ptr(), w, h, 8, 3, 1);
        EXPECT_EQ(got.data, ring.data) << w << "x" << h;
    }
}

TEST(DemosaicHomogeneity, RowOrderByteOrderAndFourthSample)
{
    const Frame<uint16_t> f = Random<uint16_t>(13, 11, 1023, 47);
    HomogeneityWork<uint16_t> work;
    Image<uint16_t> top(13, 11, 4, 9), bottom(13, 11, 4, 9), rgb(13, 11, 4, 9);
    DemosaicHomogeneity(work, 1, kMapBgr, 13, 11, f.raw.data(), top.ptr(), 10, 1, 4, 1);
    DemosaicHomogeneity(work, 1, kMapBgr, 13, 11, f.raw.data(), bottom.ptr(), 10, 1, 4, 0);
    DemosaicHomogeneity(work, 1, kMapRgb, 13, 11, f.raw.data(), rgb.ptr(), 10, 0, 4, 1);
    ExpectRowsReversed(top, bottom);
    ExpectSwapped(top, rgb);
    ExpectUntouchedBeyondSamples(top, uint16_t{9});
}

// Work images sized for a smaller frame grow to fit, and a reused set gives the same frame as
// a fresh one.
TEST(DemosaicHomogeneity, WorkImagesGrowAndCarryNoStateBetweenFrames)
{
    const Frame<uint8_t> a = Random<uint8_t>(24, 18, 255, 53);
    const Frame<uint8_t> b = Random<uint8_t>(24, 18, 255, 59);
    HomogeneityWork<uint8_t> reused(8, 8), fresh;
    Image<uint8_t> first(24, 18, 3), second(24, 18, 3), expect(24, 18, 3);
    DemosaicHomogeneity(reused, 3, kMapBgr, 24, 18, a.raw.data(), first.ptr(), 8, 1, 3, 1);
    DemosaicHomogeneity(reused, 3, kMapBgr, 24, 18, b.raw.data(), second.ptr(), 8, 1, 3, 1);
    DemosaicHomogeneity(fresh, 3, kMapBgr, 24, 18, b.raw.data(), expect.ptr(), 8, 1, 3, 1);
    EXPECT_EQ(second.data, expect.data);
    EXPECT_NE(first.data, second.data);
}

// A smooth colour image with a little noise, laid out as a mosaic; the generator is fixed so
// the golden frames stay valid on every platform.
template <typename T> Frame<T> GoldenMosaic(int32_t w, int32_t h, uint8_t pattern, uint32_t m)
{
    Frame<T> f = Uniform<T>(w, h, 0);
    uint32_t state = 12345;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t c = kMapRgb[4 * pattern + 2 * (x & 1) + (y & 1)];
            const uint32_t base = (c == 0 ? x * 13 + y * 3 : c == 1 ? x * 5 + y * 11 : 200 - x * 7);
            state = state * 1103515245u + 12345u;
            const uint32_t noise = (state >> 16) % 9;
            f.at(x, y) = static_cast<T>(((base + noise) % 256) * m / 255);
        }
    }
    f.at(w / 2, h / 2) = static_cast<T>(m); // a hot pixel
    return f;
}

std::string GoldenPath(const std::string& name)
{
    const char* root = std::getenv("ORB_TEST_DATA");
    return std::string(root ? root : "tests/data") + "/sdk/pipeline/demosaic/" + name;
}

template <typename T> void ExpectGolden(const std::string& name, const std::vector<T>& data)
{
    const std::string path = GoldenPath(name);
    const auto* bytes = reinterpret_cast<const char*>(data.data());
    const std::size_t size = data.size() * sizeof(T);
    if (std::getenv("ORB_WRITE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary).write(bytes, static_cast<std::streamsize>(size));
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing golden frame " << path;
    const std::string expect{std::istreambuf_iterator<char>(in), {}};
    if (expect != std::string(bytes, size)) {
        const char* home = std::getenv("HOME");
        const std::string actual = std::string(home ? home : ".") + "/" + name + ".actual";
        std::ofstream(actual, std::ios::binary).write(bytes, static_cast<std::streamsize>(size));
        FAIL() << name << " differs from its golden frame; actual written to " << actual;
    }
}

TEST(DemosaicHomogeneity, GoldenFrames)
{
    {
        const Frame<uint8_t> f = GoldenMosaic<uint8_t>(16, 12, 1, 255);
        Image<uint8_t> out(16, 12, 3, 0);
        HomogeneityWork<uint8_t> work;
        DemosaicHomogeneity(work, 1, kMapBgr, 16, 12, f.raw.data(), out.ptr(), 8, 1, 3, 1);
        out.data.resize(out.stride * 12);
        ExpectGolden("homogeneity_8bit_16x12_p1_bgr.bin", out.data);
    }
    {
        const Frame<uint16_t> f = GoldenMosaic<uint16_t>(15, 11, 2, 4095);
        Image<uint16_t> out(15, 11, 4, 0);
        HomogeneityWork<uint16_t> work;
        DemosaicHomogeneity(work, 2, kMapRgb, 15, 11, f.raw.data(), out.ptr(), 12, 0, 4, 0);
        out.data.resize(out.stride * 11);
        ExpectGolden("homogeneity_12bit_15x11_p2_rgb.bin", out.data);
    }
    {
        const Frame<uint16_t> f = GoldenMosaic<uint16_t>(14, 10, 0, 65535);
        Image<uint16_t> out(14, 10, 3, 0);
        HomogeneityWork<uint16_t> work;
        DemosaicHomogeneity(work, 0, kMapBgr, 14, 10, f.raw.data(), out.ptr(), 16, 1, 3, 1);
        out.data.resize(out.stride * 10);
        ExpectGolden("homogeneity_16bit_14x10_p0_bgr.bin", out.data);
    }
}

} // namespace
