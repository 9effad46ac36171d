// The segmentation for counting: objects of an image drawn with OpenCV (the areas the tests
// expect are the drawn discs' own pixel counts), touching discs, regions, colour boxes and the
// colour reading.
#include "platform/pixolan/ZivaSegm.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace {

struct Disc {
    cv::Point centre; // rows from the top
    int radius;
    double area; // pixels the drawn disc covers
};

struct FreeObjects {
    void operator()(SegmObject* p) const noexcept { std::free(p); }
};

// Dark discs on a light ground: five rows of twenty, radii 9, 12 and 15 in turn; in every
// row the discs of each second pair touch (centres the sum of the radii apart).
std::vector<Disc> DiscLayout()
{
    std::vector<Disc> discs;
    const int radii[3] = {9, 12, 15};
    for (int row = 0; row < 5; ++row) {
        int x = 25;
        for (int i = 0; i < 20; ++i) {
            const int r = radii[(row + i) % 3];
            discs.push_back({cv::Point(x, 40 + row * 60), r, 0});
            const int next = radii[(row + i + 1) % 3];
            const bool touch = i % 4 == 1; // discs 1-2, 5-6, ... of a row touch
            x += r + next + (touch ? 0 : 8);
        }
    }
    return discs;
}

// Draws the discs into a display-order matrix of the given type and fills in their areas.
cv::Mat DrawDiscs(std::vector<Disc>& discs, int type, double ground, double ink)
{
    cv::Mat display(320, 900, type, cv::Scalar::all(ground));
    for (Disc& d : discs) {
        cv::Mat alone = cv::Mat::zeros(display.size(), CV_8U);
        cv::circle(alone, d.centre, d.radius, cv::Scalar(255), cv::FILLED, cv::LINE_8);
        d.area = cv::countNonZero(alone);
        display.setTo(cv::Scalar::all(ink), alone);
    }
    return display;
}

PackedDibPtr DibFromDisplay(const cv::Mat& display, int bitCount)
{
    PackedDibPtr dib = AllocateDib(display.cols, display.rows, bitCount);
    cv::Mat rows(display.rows, display.cols, display.type(), DibBits(dib.get()),
                 size_t(DibStride(dib.get())));
    cv::flip(display, rows, 0);
    return dib;
}

std::vector<SegmObject> Result(ZivaSegmHandle h, double* reference = nullptr)
{
    SegmObject* raw = nullptr;
    const int n = ziva_segm_result(h, reference, &raw);
    std::unique_ptr<SegmObject, FreeObjects> owned(raw);
    return n > 0 ? std::vector<SegmObject>(raw, raw + n) : std::vector<SegmObject>();
}

SegmParams OpenParams()
{
    SegmParams p;
    p.red = 255;
    p.areaMax = 3.4028234663852886e38;
    p.perimeterMax = 3.4028234663852886e38;
    return p;
}

SegmRequest DarkRgb(int high)
{
    SegmRequest q;
    q.enable = 1;
    q.method = 0;
    q.rmax = q.gmax = q.bmax = high;
    return q;
}

double MeanArea(const std::vector<Disc>& discs)
{
    double sum = 0;
    for (const Disc& d : discs)
        sum += d.area;
    return sum / double(discs.size());
}

TEST(ZivaSegm, CountsTouchingDiscsAndTheirAreas)
{
    struct Case {
        int bitCount;
        int type;
        double ground, ink, high;
    } cases[] = {{24, CV_8UC3, 200, 60, 128}, {48, CV_16UC3, 51200, 15360, 32768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitCount);
        std::vector<Disc> discs = DiscLayout();
        PackedDibPtr dib = DibFromDisplay(DrawDiscs(discs, c.type, c.ground, c.ink), c.bitCount);
        ZivaSegmHandle h = ziva_segm_init(dib.get(), 1, 0, 0);
        ASSERT_NE(h, nullptr);
        const SegmRequest q = DarkRgb(int(c.high));
        const SegmParams p = OpenParams();
        ASSERT_EQ(ziva_segm_pro(h, dib.get(), 1, &q, &p), 0);
        const std::vector<SegmObject> objects = Result(h);
        EXPECT_EQ(objects.size(), discs.size());
        double sum = 0;
        for (const SegmObject& o : objects)
            sum += o.area;
        const double mean = objects.empty() ? 0 : sum / double(objects.size());
        EXPECT_NEAR(mean, MeanArea(discs), 0.03 * MeanArea(discs));
        // Every disc centre has an object close by, rows counted from the top.
        for (const Disc& d : discs) {
            bool found = false;
            for (const SegmObject& o : objects)
                found = found || std::hypot(o.x - d.centre.x, o.y - d.centre.y) < 2.0;
            EXPECT_TRUE(found) << d.centre.x << "," << d.centre.y;
        }
        ziva_segm_fini(h);
    }
}

TEST(ZivaSegm, RegionCountsOnlyWhatLiesInside)
{
    std::vector<Disc> discs = DiscLayout();
    PackedDibPtr dib = DibFromDisplay(DrawDiscs(discs, CV_8UC3, 200, 60), 24);
    ZivaSegmHandle h = ziva_segm_init(dib.get(), 1, 0, 0);
    const SegmRequest q = DarkRgb(128);
    const SegmParams p = OpenParams();
    ziva_segm_pro(h, dib.get(), 1, &q, &p);
    // Rows 10 .. 70 from the top hold the first row of discs whole; stored rows are flipped.
    const int height = 320;
    EXPECT_NE(ziva_segm_roi(h, dib.get(), 0, height - 75, 900, height - 5), 0);
    double reference = 0;
    EXPECT_EQ(Result(h, &reference).size(), 20u);
    EXPECT_DOUBLE_EQ(reference, 900.0 * 70.0);
    // The same region again changes nothing; the whole image counts all again.
    EXPECT_EQ(ziva_segm_roi(h, dib.get(), 0, height - 75, 900, height - 5), 0);
    EXPECT_NE(ziva_segm_roi(h, dib.get(), 0, 0, 0, 0), 0);
    EXPECT_EQ(Result(h).size(), discs.size());
    ziva_segm_fini(h);
}

TEST(ZivaSegm, FiltersDeletionAndDisabledCategories)
{
    std::vector<Disc> discs = DiscLayout();
    PackedDibPtr dib = DibFromDisplay(DrawDiscs(discs, CV_8UC3, 200, 60), 24);
    ZivaSegmHandle h = ziva_segm_init(dib.get(), 0, 0, 0);
    SegmRequest q[2] = {DarkRgb(128), DarkRgb(128)};
    SegmParams p[2] = {OpenParams(), OpenParams()};
    // Only the radius-15 discs (about 700 pixels) pass an area filter of 500 .. 1000, given in
    // reversed order.
    p[1].areaMin = 1000;
    p[1].areaMax = 500;
    q[0].enable = 0;
    ziva_segm_pro(h, dib.get(), 2, q, p);
    std::vector<SegmObject> objects = Result(h);
    const size_t large = size_t(
        std::count_if(discs.begin(), discs.end(), [](const Disc& d) { return d.radius == 15; }));
    EXPECT_EQ(objects.size(), large);
    for (const SegmObject& o : objects)
        EXPECT_EQ(o.category, 1);
    // Deleting the disabled category moves the other one down.
    ziva_segm_del(h, dib.get(), 0);
    objects = Result(h);
    ASSERT_EQ(objects.size(), large);
    EXPECT_EQ(objects[0].category, 0);
    EXPECT_EQ(objects[0].number, 1);
    // No categories: no objects.
    ziva_segm_pro(h, dib.get(), 0, nullptr, nullptr);
    EXPECT_TRUE(Result(h).empty());
    ziva_segm_fini(h);
}

TEST(ZivaSegm, PreviewPaintsPickedPixelsAndInputRestores)
{
    cv::Mat display(10, 12, CV_8UC3, cv::Scalar(200, 200, 200));
    display(cv::Rect(2, 3, 4, 4)).setTo(cv::Scalar(10, 20, 30));
    PackedDibPtr dib = DibFromDisplay(display, 24);
    const PackedDibPtr original = CopyDib(dib.get());
    ZivaSegmHandle h = ziva_segm_init(dib.get(), 1, 0, 0);
    const SegmRequest q = DarkRgb(100);
    SegmParams p = OpenParams();
    p.blue = 1;
    p.green = 2;
    p.red = 3;
    ziva_segm_render(h, dib.get(), &q, &p);
    cv::Mat rows(10, 12, CV_8UC3, DibBits(dib.get()), size_t(DibStride(dib.get())));
    cv::Mat shown;
    cv::flip(rows, shown, 0);
    EXPECT_EQ(shown.at<cv::Vec3b>(4, 3), cv::Vec3b(1, 2, 3));
    EXPECT_EQ(shown.at<cv::Vec3b>(0, 0), cv::Vec3b(200, 200, 200));
    ziva_segm_inimg(h, dib.get());
    EXPECT_EQ(
        std::memcmp(DibBits(dib.get()), DibBits(original.get()), size_t(DibStride(dib.get()) * 10)),
        0);
    ziva_segm_fini(h);
}

TEST(ZivaSegm, ColourCubeIncludesAndExcludesBoxes)
{
    cv::Mat display(20, 30, CV_8UC3, cv::Scalar(255, 255, 255));
    cv::circle(display, cv::Point(6, 10), 4, cv::Scalar(0, 0, 250), cv::FILLED);  // red
    cv::circle(display, cv::Point(16, 10), 4, cv::Scalar(0, 0, 180), cv::FILLED); // dark red
    cv::circle(display, cv::Point(25, 10), 4, cv::Scalar(250, 0, 0), cv::FILLED); // blue
    PackedDibPtr dib = DibFromDisplay(display, 24);
    ZivaSegmHandle h = ziva_segm_init(dib.get(), 1, 0, 0);
    // Every red from 150 up, but not the dark one.
    const ColorCubeSample samples[2] = {{{150, 255, 0, 10, 0, 10}, 0},
                                        {{170, 190, 0, 10, 0, 10}, 1}};
    SegmRequest q;
    q.enable = 1;
    q.method = 2;
    q.sampleCount = 2;
    q.samples = samples;
    const SegmParams p = OpenParams();
    ziva_segm_pro(h, dib.get(), 1, &q, &p);
    const std::vector<SegmObject> objects = Result(h);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_NEAR(objects[0].x, 6, 0.5);
    ziva_segm_fini(h);
}

TEST(ZivaSegm, ReadingsAndHistograms)
{
    cv::Mat display(9, 9, CV_8UC3, cv::Scalar(30, 20, 10)); // blue 30, green 20, red 10
    display.at<cv::Vec3b>(4, 4) = cv::Vec3b(30 + 45, 20 + 45, 10 + 45);
    PackedDibPtr dib = DibFromDisplay(display, 24);
    ZivaSegmHandle h = ziva_segm_init(dib.get(), 1, 0, 0);
    int32_t c[3];
    ziva_segm_pos(h, 1, 4, 4, 0, &c[0], &c[1], &c[2]);
    EXPECT_EQ(c[0], 55);
    EXPECT_EQ(c[1], 65);
    EXPECT_EQ(c[2], 75);
    ziva_segm_pos(h, 1, 4, 4, 1, &c[0], &c[1], &c[2]); // 3 x 3: one ninth of 45 more
    EXPECT_EQ(c[0], 15);
    ziva_segm_pos(h, 1, 9, 0, 0, &c[0], &c[1], &c[2]);
    EXPECT_EQ(c[0], -1);
    std::vector<uint32_t> counts(3 * 256);
    int32_t out[3];
    ASSERT_EQ(ziva_segm_histogram_rgb(h, counts.data(), out), 0);
    EXPECT_EQ(counts[10], 80u);       // red first
    EXPECT_EQ(counts[256 + 20], 80u); // then green
    EXPECT_EQ(counts[512 + 30], 80u); // then blue
    EXPECT_EQ(std::accumulate(counts.begin(), counts.begin() + 256, 0u), 81u);
    ziva_segm_fini(h);
}

TEST(ZivaSegm, RefusesImagesItCannotRead)
{
    EXPECT_EQ(ziva_segm_init(nullptr, 1, 0, 0), nullptr);
    PackedDibPtr dib = AllocateDib(4, 4, 16);
    EXPECT_EQ(ziva_segm_init(dib.get(), 1, 0, 0), nullptr);
    EXPECT_NE(ziva_segm_pro(nullptr, dib.get(), 0, nullptr, nullptr), 0);
    SegmObject* objects = reinterpret_cast<SegmObject*>(1);
    EXPECT_EQ(ziva_segm_result(nullptr, nullptr, &objects), 0);
    EXPECT_EQ(objects, nullptr);
}

} // namespace
