// Thumbnail sizes, resampling and loading by file kind.
#include "browser/ThumbnailImage.h"

#include "browser/files/FitsFile.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

TEST(ThumbnailImage, FittedSizes)
{
    struct Case {
        int64_t sw, sh, box;
        int32_t w, h;
    };
    const Case cases[] = {
        {2000, 1000, 96, 96, 48}, {2000, 1000, 32, 32, 16}, {1000, 2000, 96, 48, 96},
        {1000, 2000, 32, 16, 32}, {500, 500, 96, 96, 96},   {500, 500, 32, 32, 32},
        {60, 40, 96, 60, 40},     {60, 40, 32, 32, 21},     {3000, 1, 96, 96, 1},
        {1, 3000, 32, 1, 32},     {96, 96, 96, 96, 96},
    };
    for (const auto& c : cases) {
        int32_t w = 0, h = 0;
        FitThumbnailSize(c.sw, c.sh, c.box, c.box, w, h);
        EXPECT_EQ(w, c.w) << c.sw << "x" << c.sh << " in " << c.box;
        EXPECT_EQ(h, c.h) << c.sw << "x" << c.sh << " in " << c.box;
    }
}

TEST(ThumbnailImage, ResamplingKeepsFlatColoursAndAverages)
{
    struct Case {
        int32_t sw, sh, box;
    };
    // Area averaging (both sides shrink, uneven factors) and bilinear (a strip).
    const Case cases[] = {{300, 200, 96}, {97, 61, 32}, {3000, 1, 96}, {250, 250, 96}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh);
        PackedDibPtr img = AllocateDib(c.sw, c.sh, 24);
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw; ++x) {
                uint8_t* p = DibStoredRow(img.get(), y) + 3 * x;
                p[0] = 10, p[1] = 120, p[2] = 250;
            }
        int32_t w = 0, h = 0;
        ThumbnailPixels t = MakeThumbnail(img.get(), c.box, c.box, w, h);
        ASSERT_TRUE(t);
        const int64_t stride = ThumbnailStride(w);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = t.get() + y * stride + 3 * x;
                ASSERT_EQ(p[0], 10) << x << "," << y;
                ASSERT_EQ(p[1], 120) << x << "," << y;
                ASSERT_EQ(p[2], 250) << x << "," << y;
            }
            for (int64_t pad = 3 * w; pad < stride; ++pad)
                ASSERT_EQ(t.get()[y * stride + pad], 0);
        }
    }
    // 4x4 checker of 0/200 halved: every 2x2 block averages to 100.
    PackedDibPtr checker = AllocateDib(4, 4, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x)
            DibStoredRow(checker.get(), y)[x] = ((x / 3 + y) % 2) ? 200 : 0;
    int32_t w = 0, h = 0;
    ThumbnailPixels t = MakeThumbnail(checker.get(), 2, 2, w, h);
    ASSERT_TRUE(t);
    ASSERT_EQ(w, 2);
    for (int i : {0, 1, 2, 3, 4, 5})
        EXPECT_EQ(t.get()[i], 100) << i;
    EXPECT_EQ(t.get()[ThumbnailStride(2)], 100);
}

TEST(ThumbnailImage, LoadsByKindAndEdition)
{
    const fs::path dir = fs::path(testing::TempDir()) / "thumbkind";
    fs::create_directories(dir);
    // A FITS file and the same bytes named ".png": only the astronomy edition
    // reads FITS itself; the library cannot read it under either name.
    PackedDibPtr grey = AllocateDib(200, 100, 8);
    const fs::path fits = dir / "img.fits";
    ASSERT_EQ(SaveFitsImage(fits.u16string(), grey.get(), false, {}, 0, false, false), 0);
    const DecodedThumbnails astro = DecodeImageForThumbnail(fits.u16string(), true, 96, 32);
    ASSERT_TRUE(astro.large);
    EXPECT_EQ(astro.imageWidth, 200u);
    EXPECT_EQ(astro.imageBitCount, 24u);
    EXPECT_EQ(astro.largeWidth, 96);
    EXPECT_EQ(astro.smallHeight, 16);
    EXPECT_FALSE(DecodeImageForThumbnail(fits.u16string(), false, 96, 32).large);

    // A 16-bit PNG (48 bits as loaded) keeps its recorded depth; a grey PNG sets flag 2.
    const fs::path deep = dir / "deep.png";
    cv::imwrite(deep.string(), cv::Mat(40, 60, CV_16UC3, cv::Scalar(1000, 2000, 65535)));
    const DecodedThumbnails d = DecodeImageForThumbnail(deep.u16string(), false, 96, 32);
    ASSERT_TRUE(d.large && d.small);
    EXPECT_EQ(d.imageBitCount, 48u);
    EXPECT_EQ(d.largeWidth, 60);
    EXPECT_EQ(d.smallWidth, 32);
    EXPECT_EQ(d.small.get()[2], 255);
    const fs::path greyPng = dir / "grey.png";
    cv::imwrite(greyPng.string(), cv::Mat(10, 10, CV_8UC1, cv::Scalar(7)));
    const DecodedThumbnails g = DecodeImageForThumbnail(greyPng.u16string(), false, 96, 32);
    EXPECT_EQ(g.imageFlags, ThumbnailFlagGrey);
    EXPECT_EQ(g.imageBitCount, 8u);
    ASSERT_TRUE(g.large);
    EXPECT_EQ(g.large.get()[0], 7);

    const DecodedThumbnails none = DecodeImageForThumbnail(u"", false, 96, 32);
    EXPECT_FALSE(none.large || none.small);
    EXPECT_EQ(none.imageFlags, 0);
}
