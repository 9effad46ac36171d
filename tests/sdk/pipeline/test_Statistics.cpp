// Tests of the brightness readers, the relative rectangles and the histograms.
#include "sdk/pipeline/Statistics.h"

#include "PipelineCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>

using namespace pel;
using pipeline_test::Camera;

namespace {

// (i - 16) x 1.164 truncated toward zero, as BT.601 luma scaling is defined.
std::vector<int32_t> Bt601Luma()
{
    std::vector<int32_t> t(256);
    for (int i = 0; i < 256; ++i) {
        t[i] = static_cast<int32_t>((i - 16) * 1.164);
    }
    return t;
}

void PutWord(std::vector<uint8_t>& buf, std::size_t offset, int64_t v)
{
    std::memcpy(buf.data() + offset, &v, sizeof v);
}

TEST(Brightness, ReadersRefuseARectangleOutsideTheFrame)
{
    const std::vector<uint8_t> bytes(64 * 2, 50);
    const std::vector<uint16_t> words(64, 50);
    const auto luma = Bt601Luma();
    const PlRect left{-10, 0, 0, 8};
    EXPECT_EQ(GetAverageIntensityByte(8, 8, &left, 8, false, bytes.data()), -1);
    EXPECT_EQ(GetAverageIntensityUshort(8, 8, &left, 12, false, words.data()), -1);
    EXPECT_EQ(GetAverageIntensityYuv(8, 8, &left, bytes.data(), luma.data(), false, 11, 8), -1);
    EXPECT_EQ(GetAverageIntensityByteScaled(8, 8, &left, bytes.data()), -1);
}

TEST(Brightness, WorkedValues)
{
    const PlRect all{0, 0, 8, 8};
    const std::vector<uint8_t> white(64, 255);
    EXPECT_EQ(GetAverageIntensityByte(8, 8, &all, 8, false, white.data()), 255);
    const std::vector<uint16_t> white12(64, 4095);
    EXPECT_EQ(GetAverageIntensityUshort(8, 8, &all, 12, false, white12.data()), 255);
    const std::vector<uint8_t> hundred(64, 100), twoHundred(64, 200);
    EXPECT_EQ(GetAverageIntensityByteScaled(8, 8, &all, hundred.data()), 150);
    EXPECT_EQ(GetAverageIntensityByteScaled(8, 8, &all, twoHundred.data()), 255);

    // Format 11 keeps each pixel's luma in its second byte.
    const auto luma = Bt601Luma();
    struct Case {
        uint8_t y;
        int32_t expected;
    };
    for (const Case c : {Case{16, 0}, Case{235, 254}, Case{0, 0}}) {
        std::vector<uint8_t> yuv(2 * 64, 128);
        for (std::size_t i = 1; i < yuv.size(); i += 2) {
            yuv[i] = c.y;
        }
        EXPECT_EQ(GetAverageIntensityYuv(8, 8, &all, yuv.data(), luma.data(), false, 11, 8),
                  c.expected)
            << int(c.y);
    }
    // Format 6 keeps the two lumas of a pixel pair in the pair's last two bytes.
    std::vector<uint8_t> yuv6(2 * 64, 0);
    for (std::size_t g = 0; g < yuv6.size(); g += 4) {
        yuv6[g + 2] = yuv6[g + 3] = 116;
    }
    EXPECT_EQ(GetAverageIntensityYuv(8, 8, &all, yuv6.data(), luma.data(), false, 6, 8), 116);
}

TEST(Brightness, RectangleRowsCountFromTheBottomOfStorage)
{
    // Storage rows 0 and 1 are 10, rows 2 and 3 are 90: the top two rows of the picture are 90.
    std::vector<uint8_t> f(16, 10);
    std::fill(f.begin() + 8, f.end(), 90);
    const PlRect top{0, 0, 4, 2};
    EXPECT_EQ(GetAverageIntensityByte(4, 4, &top, 8, false, f.data()), 90);
    const PlRect bottom{0, 2, 4, 4};
    EXPECT_EQ(GetAverageIntensityByte(4, 4, &bottom, 8, false, f.data()), 10);
}

TEST(Brightness, CameraSumsAfterTheSamples)
{
    // 4 x 4 8-bit frame whose camera measured 12-bit sums of 100 over a 2 x 2 rectangle.
    std::vector<uint8_t> buf(16 + 72, 0);
    for (int w = 0; w < 3; ++w) {
        PutWord(buf, 16 + 8 * w, 4 * 100 * 16);
    }
    const PlRect r{1, 1, 3, 3};
    EXPECT_EQ(GetAverageIntensityByte(4, 4, &r, 12, true, buf.data()), 100);
}

TEST(Rectangles, RelativeToPixels)
{
    Camera cam(1920, 1080);
    auto pl = cam.New<uint8_t>();
    ASSERT_TRUE(pl);
    struct Case {
        int32_t rel[4];
        PlRect px;
    };
    const Case cases[] = {
        {{4000000, 4000000, 6000000, 6000000}, {768, 432, 1152, 648}},
        {{0, 0, 10000000, 10000000}, {0, 0, 1919, 1079}},
        {{6000000, 0, 4000000, 10000000}, {768, 0, 1152, 1079}},
        {{-5, -1000000, 10000000, 10000000}, {0, 0, 1919, 1079}},
    };
    for (const Case& c : cases) {
        PlRect r{};
        PL_RectFromRelative(pl.get(), &r, c.rel);
        EXPECT_EQ(r.left, c.px.left);
        EXPECT_EQ(r.top, c.px.top);
        EXPECT_EQ(r.right, c.px.right);
        EXPECT_EQ(r.bottom, c.px.bottom);
    }
}

TEST(Brightness, MeasureSkipsARectangleOutsideTheRegion)
{
    Camera cam(64, 64);
    auto pl = cam.New<uint8_t>();
    pl->aeRectPx = PlRect{10, 10, 20, 20};
    pl->aeStatus = 3;
    std::vector<uint8_t> frame(64 * 64, 128);
    const FrameInfo info{pl->params.expoTime, pl->params.expoGain, {0, 0}};
    const PlRect roi{10, 10, 19, 30}; // one column short of the rectangle
    EXPECT_EQ(PL_MeasureBrightness(pl.get(), frame.data(), &roi, &info), 0u);
    EXPECT_EQ(pl->aeStatus, 3u);
    EXPECT_EQ(pl->aeStable, -1);
}

TEST(Brightness, TwelveBitSamplesInTwoBytesAreMeteredAsWords)
{
    // Format 10 is a camera's 12-bit samples in two bytes each, metered as the other deep raw
    // formats are: the 8-bit brightness is the sample shifted down by four bits.
    Camera cam(64, 64);
    cam.Deep12();
    cam.cp.pixelFormatIndex = 10;
    auto pl = cam.New<uint16_t>();
    pl->aeRectPx = PlRect{16, 16, 48, 48};
    pl->params.aeEnable = 1;
    const FrameInfo info{pl->params.expoTime, pl->params.expoGain, {0, 0}};
    const struct {
        uint16_t sample;
        uint32_t event;
    } cases[] = {{uint16_t(pl->params.aeTarget << 4), 13u}, // at the target: stable
                 {480, 0u}};                                 // 30: too dark, the search goes on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        std::vector<uint16_t> frame(64 * 64, c.sample);
        EXPECT_EQ(PL_MeasureBrightness(pl.get(), reinterpret_cast<const uint8_t*>(frame.data()),
                                       nullptr, &info),
                  c.event);
        EXPECT_EQ(pl->aeStable, c.event == 13u ? 1 : 0);
    }
}

// A picture binned by sums is measured as it will be delivered: each sample counts as many
// times as a pixel sums, up to where the sum stops. Worked by hand on a 4 x 4 frame whose upper
// half is bright and lower half dark.
TEST(Brightness, SummedPictureIsMeasuredAsDelivered)
{
    const PlRect all{0, 0, 4, 4};
    std::vector<uint16_t> words(16, 100);
    std::fill(words.begin(), words.begin() + 8, 3000);
    // Saturating sum of 4: (8 x 4095 + 8 x 400) / 16 = 2247, 140 in 8 bits; measured before the
    // sum and multiplied it read 1550 x 4, white.
    EXPECT_EQ(GetSummedIntensityUshort(4, 4, &all, 12, 4, 4095, words.data()), 140);
    // The plain sum keeps 12000 in its two bytes: (8 x 12000 + 8 x 400) / 16 >> 4 = 387, white.
    EXPECT_EQ(GetSummedIntensityUshort(4, 4, &all, 12, 4, 0xFFFF, words.data()), 255);
    std::vector<uint8_t> bytes(16, 10);
    std::fill(bytes.begin(), bytes.begin() + 8, 200);
    // (8 x 255 + 8 x 40) / 16 = 147.
    EXPECT_EQ(GetSummedIntensityByte(4, 4, &all, 4, bytes.data()), 147);
    const PlRect outside{5, 0, 8, 4};
    EXPECT_EQ(GetSummedIntensityByte(4, 4, &outside, 4, bytes.data()), -1);
}

// A camera with its own processor reports sums of its samples ahead of its tone table; a picture
// binned by sums is measured from its samples instead, as it is delivered.
TEST(Brightness, SummedPictureOfACameraWithItsOwnProcessorIsMeasuredFromItsSamples)
{
    Camera cam(64, 64);
    cam.cp.hasIsp = 1;
    auto pl = cam.New<uint8_t>();
    pl->aeRectPx = PlRect{16, 16, 48, 48};
    pl->params.aeEnable = 1;
    // The processor's sums say 30 a pixel over the rectangle: 120 once summed by 4, the target.
    std::vector<uint8_t> frame(64 * 64 + 72, 0);
    const int64_t sum = int64_t{30} * 32 * 32;
    for (int w = 0; w < 3; ++w)
        PutWord(frame, 64 * 64 + 8 * w, sum);
    FrameInfo info{pl->params.expoTime, pl->params.expoGain, {0, 0}};
    info.summed = 4;
    pl->params.aeTarget = 120;
    // Samples of 30 agree with the sums: the summed picture is at the target.
    std::fill(frame.begin(), frame.begin() + 64 * 64, 30);
    EXPECT_EQ(PL_MeasureBrightness(pl.get(), frame.data(), nullptr, &info), 13u);
    // Samples of 60 (a tone table ahead of the sum): the picture is 240, far above the target,
    // whatever the sums say.
    std::fill(frame.begin(), frame.begin() + 64 * 64, 60);
    EXPECT_EQ(PL_MeasureBrightness(pl.get(), frame.data(), nullptr, &info), 0u);
    EXPECT_EQ(pl->aeStable, 0);
}

TEST(Brightness, CameraMeasuredValuesByPercent)
{
    Camera cam(64, 64);
    cam.cp.hasAePercent = 1;
    auto pl = cam.New<uint8_t>();
    FrameInfo info{pl->params.expoTime, pl->params.expoGain, {120, 10}};
    pl->params.aePercent = 100;
    pl->params.aeEnable = 1;
    EXPECT_EQ(PL_MeasureBrightness(pl.get(), nullptr, nullptr, &info), 13u); // 120: stable
    pl->params.aePercent = 50;
    EXPECT_EQ(PL_MeasureBrightness(pl.get(), nullptr, nullptr, &info), 0u); // 10: too dark
    EXPECT_EQ(pl->aeStable, 0);
}

TEST(Histogram, NormalisedTablesSumToOne)
{
    Camera cam(37, 21);
    auto pl = cam.New<uint8_t>();
    const auto frame = pipeline_test::RandomSamples<uint8_t>(Stride8(37, 3) * 21, 255, 7);
    uint32_t c[4][256];
    PL_BuildHistogram(pl.get(), false, frame.data(), 37, 21, true, c[0], c[1], c[2], c[3]);
    for (int t = 0; t < 4; ++t) {
        const double sum = std::accumulate(pl->histogram[t], pl->histogram[t] + 256, 0.0);
        EXPECT_NEAR(sum, 1.0, 1e-5) << t;
        EXPECT_EQ(std::accumulate(c[t], c[t] + 256, 0u), 37u * 21u);
    }
}

TEST(Histogram, GreyOneLandsInLumaBinZero)
{
    Camera cam(4, 4);
    auto pl = cam.New<uint8_t>();
    std::vector<uint8_t> frame(Stride8(4, 3) * 4, 1);
    uint32_t c[4][256];
    PL_BuildHistogram(pl.get(), false, frame.data(), 4, 4, false, c[0], c[1], c[2], c[3]);
    EXPECT_EQ(c[0][0], 16u);
    EXPECT_EQ(c[1][1], 16u);
}

TEST(Histogram, FullDepthHookOfATwelveBitMonoFrame)
{
    Camera cam(16, 8, false);
    cam.Deep12();
    cam.cp.pixelFormat = 4; // one 16-bit sample a pixel
    auto pl = cam.New<uint16_t>();
    ASSERT_EQ(pl->bitDepth, 12);
    std::vector<uint16_t> frame(16 * 8, 4095);
    frame[3] = 7;
    struct Seen {
        uint32_t code = 0;
        uint32_t at4095 = 0, at7 = 0;
        uint64_t total = 0;
    } seen;
    PL_FrameHistogram(
        pl.get(), frame.data(), 16, 8, true,
        [](const uint32_t* bins, uint32_t code, void* ctx) {
            auto* s = static_cast<Seen*>(ctx);
            s->code = code;
            s->at4095 = bins[4095];
            s->at7 = bins[7];
            s->total = std::accumulate(bins, bins + 4096, uint64_t{0});
        },
        &seen);
    EXPECT_EQ(seen.code, 0x800Cu);
    EXPECT_EQ(seen.at4095, 127u);
    EXPECT_EQ(seen.at7, 1u);
    EXPECT_EQ(seen.total, 128u);
}

TEST(Histogram, TrailerCountsOrNothing)
{
    std::vector<uint8_t> trailer(kTrailerBytes, 0);
    const uint64_t count = 50;
    std::memcpy(trailer.data() + kTrailerHistogram + 8 * 9, &count, sizeof count);
    float h[4][256];
    std::fill(&h[0][0], &h[0][0] + 4 * 256, 0.5f);
    ReadHistogramTrailer(trailer.data(), 10, 10, h); // histogram bit clear
    EXPECT_EQ(h[2][9], 0.5f);
    trailer[kTrailerHistogramValid] = 1;
    ReadHistogramTrailer(trailer.data(), 10, 10, h);
    for (int t = 0; t < 4; ++t) {
        EXPECT_FLOAT_EQ(h[t][9], 0.5f);
        EXPECT_EQ(h[t][0], 0.0f);
    }
}

} // namespace
