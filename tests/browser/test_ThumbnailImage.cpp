// Thumbnail sizes, resampling and loading by file kind.
#include "browser/ThumbnailImage.h"

#include "browser/files/FitsFile.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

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

namespace {

// The area average by its definition, in double: every target pixel is the mean of the
// source area it covers, each source pixel weighted by the overlapped part of its width
// times that of its height. Rows top-down here as in the source block (order does not matter).
std::vector<double> AreaReference(const PackedDib* src, int32_t dw, int32_t dh)
{
    const int64_t sw = src->header.biWidth, sh = src->header.biHeight;
    const double fx = double(sw) / dw, fy = double(sh) / dh;
    std::vector<double> out(size_t(dw) * dh * 3, 0.0);
    for (int32_t r = 0; r < dh; ++r)
        for (int32_t k = 0; k < dw; ++k) {
            const double x0 = k * fx, x1 = (k + 1) * fx, y0 = r * fy, y1 = (r + 1) * fy;
            for (int64_t y = int64_t(y0); y < sh && double(y) < y1; ++y) {
                const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
                for (int64_t x = int64_t(x0); x < sw && double(x) < x1; ++x) {
                    const double wx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
                    const uint8_t* p = DibStoredRow(src, y) + 3 * x;
                    for (int c = 0; c < 3; ++c)
                        out[(size_t(r) * dw + k) * 3 + c] += p[c] * wx * wy / (fx * fy);
                }
            }
        }
    return out;
}

// The thumbnail's rows as a picture, top row first.
cv::Mat ThumbnailPicture(const ThumbnailPixels& t, int32_t w, int32_t h)
{
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        std::memcpy(m.ptr(y), t.get() + (h - 1 - y) * ThumbnailStride(w), size_t(w) * 3);
    return m;
}

double MeanAbsDifference(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat d;
    cv::absdiff(a, b, d);
    const cv::Scalar s = cv::mean(d);
    return (s[0] + s[1] + s[2]) / 3;
}

cv::Mat SmoothPicture(int w, int h)
{
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<cv::Vec3b>(y, x) = x < w / 2 && y < h / 2
                                        ? cv::Vec3b(0, 0, 230)
                                        : cv::Vec3b(uint8_t(30 + 180 * x / w),
                                                    uint8_t(50 + 150 * y / h), 90);
    cv::circle(m, {w * 3 / 4, h * 3 / 4}, h / 8, cv::Scalar(250, 250, 250), cv::FILLED);
    return m;
}

} // namespace

// Noise on uneven factors, so every split of a source pixel between two target pixels and
// two target rows counts; the sum order differs from the reference, so one level is allowed.
TEST(ThumbnailImage, AreaAveragingMatchesItsDefinition)
{
    struct Case {
        int32_t sw, sh, box;
    };
    const Case cases[] = {{107, 61, 32}, {1024, 768, 96}, {97, 300, 96}, {333, 334, 96}};
    uint32_t seed = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh);
        PackedDibPtr img = AllocateDib(c.sw, c.sh, 24);
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < 3 * c.sw; ++x) {
                seed = seed * 1664525u + 1013904223u;
                DibStoredRow(img.get(), y)[x] = uint8_t(seed >> 24);
            }
        int32_t w = 0, h = 0;
        ThumbnailPixels t = MakeThumbnail(img.get(), c.box, c.box, w, h);
        ASSERT_TRUE(t);
        const std::vector<double> ref = AreaReference(img.get(), w, h);
        int worst = 0;
        for (int32_t r = 0; r < h; ++r)
            for (int32_t k = 0; k < 3 * w; ++k)
                worst = std::max(worst, std::abs(int(t.get()[r * ThumbnailStride(w) + k]) -
                                                 int(std::lround(ref[size_t(r) * w * 3 + k]))));
        EXPECT_LE(worst, 1);
    }
}

// Both thumbnails of a file, made in one pass when the small size divides the large one
// (1024 x 768: 96 x 72 and 32 x 24) and apart when it does not (1001 x 333: 96 x 31 and 32 x 10;
// 333 x 334: 95 x 96 and 31 x 32), against the definition, from a lossless file of noise.
TEST(ThumbnailImage, BothThumbnailsOfAFileMatchTheDefinition)
{
    const fs::path dir = fs::path(testing::TempDir()) / "thumbpair";
    fs::create_directories(dir);
    struct Case {
        int32_t sw, sh;
    };
    uint32_t seed = 11;
    for (const Case& c : {Case{1024, 768}, Case{1001, 333}, Case{333, 334}}) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh);
        PackedDibPtr img = AllocateDib(c.sw, c.sh, 24);
        cv::Mat picture(c.sh, c.sw, CV_8UC3);
        for (int y = 0; y < c.sh; ++y) {
            uint8_t* row = DibStoredRow(img.get(), y);
            for (int x = 0; x < 3 * c.sw; ++x) {
                seed = seed * 1664525u + 1013904223u;
                row[x] = uint8_t(seed >> 24);
            }
            std::memcpy(picture.ptr(c.sh - 1 - y), row, size_t(3 * c.sw));
        }
        const fs::path file = dir / (std::to_string(c.sw) + ".png");
        ASSERT_TRUE(cv::imwrite(file.string(), picture));
        const DecodedThumbnails d = DecodeImageForThumbnail(file.u16string(), false, 96, 32);
        ASSERT_TRUE(d.large && d.small);
        for (const auto& [pixels, w, h] : {std::tuple{&d.large, d.largeWidth, d.largeHeight},
                                           std::tuple{&d.small, d.smallWidth, d.smallHeight}}) {
            SCOPED_TRACE(testing::Message() << w << "x" << h);
            const std::vector<double> ref = AreaReference(img.get(), w, h);
            int worst = 0;
            for (int32_t r = 0; r < h; ++r)
                for (int32_t k = 0; k < 3 * w; ++k)
                    worst = std::max(worst, std::abs(int(pixels->get()[r * ThumbnailStride(w) + k]) -
                                                     int(std::lround(ref[size_t(r) * w * 3 + k]))));
            EXPECT_LE(worst, 1);
        }
    }
    fs::remove_all(dir);
}

// A JPEG's thumbnails come from a reduced decode; they must show what decoding in full and
// shrinking by area shows, upright by the EXIF orientation, with the full picture's facts.
TEST(ThumbnailImage, JpegThumbnailsMatchTheFullDecode)
{
    const fs::path dir = fs::path(testing::TempDir()) / "thumbjpeg";
    fs::create_directories(dir);
    std::vector<uint8_t> plain;
    cv::imencode(".jpg", SmoothPicture(1600, 1200), plain, {cv::IMWRITE_JPEG_QUALITY, 95});
    // An APP1 EXIF block (little-endian) with orientation 6 (a quarter turn clockwise).
    const uint8_t exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0,
                            8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0,
                            0, 0};
    std::vector<uint8_t> turned(plain.size() + sizeof exif);
    std::copy_n(plain.begin(), 2, turned.begin());
    std::copy(std::begin(exif), std::end(exif), turned.begin() + 2);
    std::copy(plain.begin() + 2, plain.end(), turned.begin() + 2 + ptrdiff_t(sizeof exif));
    // 1001 x 333 decodes at 1/2 as 501 x 167, which would fit as 96 x 32; the full picture
    // fits as 96 x 31.
    std::vector<uint8_t> wide;
    cv::imencode(".jpg", SmoothPicture(1001, 333), wide, {cv::IMWRITE_JPEG_QUALITY, 95});
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        uint32_t width, height;
        int32_t largeW, largeH, smallW, smallH;
    };
    const Case cases[] = {{"plain.jpg", &plain, 1600, 1200, 96, 72, 32, 24},
                          {"turned.jpg", &turned, 1200, 1600, 72, 96, 24, 32},
                          {"wide.jpg", &wide, 1001, 333, 96, 31, 32, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes->data()), std::streamsize(c.bytes->size()));
        const DecodedThumbnails d = DecodeImageForThumbnail(file.u16string(), false, 96, 32);
        ASSERT_TRUE(d.large && d.small);
        EXPECT_EQ(d.imageWidth, c.width);
        EXPECT_EQ(d.imageHeight, c.height);
        EXPECT_EQ(d.imageBitCount, 24u);
        EXPECT_EQ(d.imageFlags, 0);
        ASSERT_EQ(d.largeWidth, c.largeW);
        ASSERT_EQ(d.largeHeight, c.largeH);
        ASSERT_EQ(d.smallWidth, c.smallW);
        ASSERT_EQ(d.smallHeight, c.smallH);

        const cv::Mat full = cv::imread(file.string(), cv::IMREAD_COLOR);
        ASSERT_EQ(full.cols, int(c.width));
        for (const auto& [pixels, w, h] :
             {std::tuple{&d.large, d.largeWidth, d.largeHeight},
              std::tuple{&d.small, d.smallWidth, d.smallHeight}}) {
            cv::Mat reference;
            cv::resize(full, reference, cv::Size(w, h), 0, 0, cv::INTER_AREA);
            const cv::Mat ours = ThumbnailPicture(*pixels, w, h);
            EXPECT_LT(MeanAbsDifference(ours, reference), 2.5) << w << "x" << h;
        }
        // Upright: the red quadrant is top-left, or top-right after the quarter turn.
        const cv::Mat large = ThumbnailPicture(d.large, d.largeWidth, d.largeHeight);
        const int x = c.width > c.height ? 5 : d.largeWidth - 6;
        const cv::Vec3b red = large.at<cv::Vec3b>(5, x);
        EXPECT_GT(red[2], 200);
        EXPECT_LT(red[0], 30);
    }

    // A damaged JPEG gives no thumbnails (the browser draws its name only).
    std::vector<uint8_t> cut(plain.begin(), plain.begin() + plain.size() * 2 / 3);
    const fs::path damaged = dir / "damaged.jpg";
    std::ofstream(damaged, std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), std::streamsize(cut.size()));
    const DecodedThumbnails bad = DecodeImageForThumbnail(damaged.u16string(), false, 96, 32);
    EXPECT_FALSE(bad.large || bad.small);
    EXPECT_EQ(bad.imageWidth, 0u);
    EXPECT_EQ(bad.imageFlags, 0);
}
