// The live stitcher: overlapping crops of one picture, fed in order, rebuild that picture on the
// canvas at the crops' own offsets; the canvas grows when the crops leave it; read-backs and the
// result block keep the bottom-up row order.
#include "platform/pixolan/ZivaLiveStitch.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Report {
    int32_t canvasWidth, canvasHeight, x, y, state;
    float fraction;
    bool changed, resized;
};

struct StitchWatch {
    std::mutex lock;
    std::vector<Report> reports;
    std::vector<int32_t> codes;
    std::atomic<int> count{0};
};

void OnData(void* c, int32_t, int32_t, int32_t cw, int32_t ch, int32_t, int32_t, int32_t,
            int32_t x, int32_t y, int32_t state, float fraction, uint8_t changed, uint8_t resized)
{
    auto* w = static_cast<StitchWatch*>(c);
    {
        std::lock_guard guard(w->lock);
        w->reports.push_back({cw, ch, x, y, state, fraction, changed != 0, resized != 0});
    }
    w->count.fetch_add(1);
}

void OnStatus(void* c, int32_t code)
{
    auto* w = static_cast<StitchWatch*>(c);
    std::lock_guard guard(w->lock);
    w->codes.push_back(code);
}

bool StitchWaitFor(const std::atomic<int>& counter, int value)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (counter.load() < value && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return counter.load() >= value;
}

// A textured scene: blurred noise over broad shapes, so every crop has structure to match.
cv::Mat Scene(int width, int height)
{
    cv::Mat noise(height, width, CV_8UC3);
    cv::RNG rng(7);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 2.0);
    for (int i = 0; i < 40; ++i)
        cv::circle(noise, cv::Point(rng.uniform(0, width), rng.uniform(0, height)),
                   rng.uniform(5, 40),
                   cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256), rng.uniform(0, 256)),
                   cv::FILLED);
    return noise;
}

// Bottom-up padded 24-bit rows of a top-down picture, as the camera hook hands them over.
std::vector<uint8_t> StitchRows(const cv::Mat& bgr)
{
    const size_t stride = (size_t(bgr.cols) * 24 + 31) / 32 * 4;
    std::vector<uint8_t> rows(stride * size_t(bgr.rows));
    for (int y = 0; y < bgr.rows; ++y)
        std::memcpy(rows.data() + size_t(bgr.rows - 1 - y) * stride, bgr.ptr(y),
                    size_t(bgr.cols) * 3);
    return rows;
}

cv::Mat FromDib(const PackedDib* dib)
{
    const int w = dib->header.biWidth, h = dib->header.biHeight;
    cv::Mat out(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.ptr(y), DibStoredRow(dib, h - 1 - y), size_t(w) * 3);
    return out;
}

double Ncc(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat result;
    cv::matchTemplate(a, b, result, cv::TM_CCOEFF_NORMED);
    return result.at<float>(0, 0);
}

struct Stitcher {
    explicit Stitcher(int w, int h, StitchWatch& watch)
        : handle(pixolan_stitch_new(1, w, h, 2, &OnData, &OnStatus, &watch))
    {
    }
    ~Stitcher() { pixolan_stitch_delete(handle); }
    void* handle;
};

// Feeds the crops one at a time (each waits for its report, so none is dropped).
void FeedCrops(void* s, StitchWatch& watch, const cv::Mat& scene, const std::vector<cv::Point>& at,
               cv::Size size)
{
    for (size_t i = 0; i < at.size(); ++i) {
        const std::vector<uint8_t> rows = StitchRows(scene(cv::Rect(at[i], size)));
        pixolan_stitch_feed(s, rows.data(), size.width, size.height, 24, 0);
        ASSERT_TRUE(StitchWaitFor(watch.count, int(i) + 1)) << "crop " << i;
    }
}

TEST(ZivaLiveStitch, CropsFedInOrderRebuildThePictureAtTheirOffsets)
{
    const cv::Mat scene = Scene(420, 320);
    const cv::Size size(120, 90);
    // A path that turns and comes back, staying on the first canvas (480 x 360).
    const std::vector<cv::Point> at = {{150, 110}, {180, 120}, {210, 135}, {240, 150},
                                       {270, 170}, {260, 200}, {230, 215}, {190, 210},
                                       {150, 190}, {120, 160}, {100, 130}, {110, 100}};
    StitchWatch watch;
    Stitcher s(size.width, size.height, watch);
    ASSERT_NE(s.handle, nullptr);
    pixolan_stitch_start(s.handle);
    FeedCrops(s.handle, watch, scene, at, size);

    std::lock_guard guard(watch.lock);
    ASSERT_EQ(watch.reports.size(), at.size());
    const Report& first = watch.reports.front();
    EXPECT_EQ(first.canvasWidth, 480);
    EXPECT_EQ(first.canvasHeight, 360);
    for (size_t i = 0; i < at.size(); ++i) {
        const Report& r = watch.reports[i];
        EXPECT_EQ(r.state, StitchState::Placed) << i;
        EXPECT_TRUE(r.changed) << i;
        EXPECT_FALSE(r.resized) << i;
        // x grows with the crop's x; y counts from the bottom, so it falls as the crop goes down.
        EXPECT_NEAR(r.x - first.x, at[i].x - at[0].x, 2) << i;
        EXPECT_NEAR(first.y - r.y, at[i].y - at[0].y, 2) << i;
        EXPECT_GT(r.fraction, 0.8f) << i;
    }
    EXPECT_TRUE(watch.codes.empty());
}

TEST(ZivaLiveStitch, CanvasGrowsAndTheCroppedResultMatchesThePicture)
{
    const cv::Mat scene = Scene(900, 300);
    const cv::Size size(100, 80);
    std::vector<cv::Point> at;
    for (int x = 10; x + size.width <= 890; x += 35)
        at.push_back({x, 100 + (x / 35 % 4) * 8});
    StitchWatch watch;
    Stitcher s(size.width, size.height, watch);
    pixolan_stitch_start(s.handle);
    FeedCrops(s.handle, watch, scene, at, size);

    PackedDibPtr result(pixolan_stitch_stop(s.handle, 1, 1));
    ASSERT_TRUE(result);
    const cv::Mat canvas = FromDib(result.get());
    // The union of the crops: from the first x to the last crop's right edge.
    cv::Rect expected(at.front(), size);
    for (const cv::Point& p : at)
        expected |= cv::Rect(p, size);
    EXPECT_NEAR(canvas.cols, expected.width, 2);
    EXPECT_NEAR(canvas.rows, expected.height, 2);
    // The band every crop covers (the corners of the union stay background).
    cv::Rect band = expected;
    for (const cv::Point& p : at)
        band &= cv::Rect(expected.x, p.y, expected.width, size.height);
    ASSERT_GT(band.height, 40);
    const cv::Rect onCanvas(band.tl() - expected.tl(), cv::Size(std::min(band.width, canvas.cols),
                                                                band.height));
    ASSERT_LE(onCanvas.br().y, canvas.rows);
    EXPECT_GE(Ncc(canvas(onCanvas), scene(cv::Rect(band.tl(), onCanvas.size()))), 0.95);

    std::lock_guard guard(watch.lock);
    bool anyResized = false;
    for (const Report& r : watch.reports)
        anyResized = anyResized || r.resized;
    EXPECT_TRUE(anyResized);
    EXPECT_GT(watch.reports.back().canvasWidth, 400);
    // Every expansion is announced (3) and ended (0); no error.
    ASSERT_FALSE(watch.codes.empty());
    for (size_t i = 0; i < watch.codes.size(); ++i)
        EXPECT_EQ(watch.codes[i], i % 2 == 0 ? StitchStatus::Expanding : 0) << i;
}

TEST(ZivaLiveStitch, UnrelatedFrameIsNotPlacedAndManyMissesAreLost)
{
    const cv::Mat scene = Scene(300, 200);
    const cv::Mat other = Scene(300, 200).setTo(cv::Scalar::all(0)); // flat: matches nothing
    const cv::Size size(100, 80);
    StitchWatch watch;
    Stitcher s(size.width, size.height, watch);
    pixolan_stitch_start(s.handle);
    FeedCrops(s.handle, watch, scene, {{50, 50}}, size);
    const std::vector<uint8_t> flat = StitchRows(other(cv::Rect(cv::Point(), size)));
    for (int i = 0; i < 14; ++i) {
        pixolan_stitch_feed(s.handle, flat.data(), size.width, size.height, 24, 0);
        ASSERT_TRUE(StitchWaitFor(watch.count, i + 2));
    }
    std::lock_guard guard(watch.lock);
    EXPECT_EQ(watch.reports[1].state, StitchState::Searching);
    EXPECT_FALSE(watch.reports[1].changed);
    EXPECT_EQ(watch.reports.back().state, StitchState::Lost);
    // The frame's place stays that of the last frame placed.
    EXPECT_EQ(watch.reports.back().x, watch.reports.front().x);
    EXPECT_EQ(watch.reports.back().y, watch.reports.front().y);
}

TEST(ZivaLiveStitch, ReadDataGivesTheCanvasRectangleBottomUpAndScaled)
{
    const cv::Mat scene = Scene(200, 160);
    const cv::Size size(64, 48);
    StitchWatch watch;
    Stitcher s(size.width, size.height, watch);
    pixolan_stitch_start(s.handle);
    const cv::Mat crop = scene(cv::Rect(cv::Point(30, 40), size)).clone();
    FeedCrops(s.handle, watch, scene, {{30, 40}}, size);
    Report r;
    {
        std::lock_guard guard(watch.lock);
        r = watch.reports.front();
    }
    // The frame's own rectangle at full size gives the frame's rows unchanged.
    std::vector<uint8_t> rows(size_t((size.width * 24 + 31) / 32 * 4) * size_t(size.height));
    ASSERT_EQ(pixolan_stitch_readdata(s.handle, rows.data(), size.width, size.height, r.x, r.y,
                                      size.width, size.height),
              0);
    EXPECT_EQ(rows, StitchRows(crop));
    // At half size it is the frame shrunk.
    const cv::Size half(32, 24);
    std::vector<uint8_t> small(size_t((half.width * 24 + 31) / 32 * 4) * size_t(half.height));
    ASSERT_EQ(pixolan_stitch_readdata(s.handle, small.data(), half.width, half.height, r.x, r.y,
                                      size.width, size.height),
              0);
    cv::Mat shrunk;
    cv::resize(crop, shrunk, half, 0, 0, cv::INTER_AREA);
    EXPECT_EQ(small, StitchRows(shrunk));
    // A rectangle wholly off the canvas reads black; bad arguments are refused.
    ASSERT_EQ(pixolan_stitch_readdata(s.handle, small.data(), half.width, half.height,
                                      -1000, -1000, 10, 10),
              0);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(pixolan_stitch_readdata(s.handle, nullptr, 4, 4, 0, 0, 4, 4), -1);
    EXPECT_EQ(pixolan_stitch_readdata(s.handle, small.data(), 4, 4, 0, 0, 0, 4), -1);
}

TEST(ZivaLiveStitch, StopWithoutResultOrWithoutFramesGivesNothingAndLaterFeedsAreIgnored)
{
    const cv::Mat scene = Scene(200, 160);
    const cv::Size size(64, 48);
    {
        StitchWatch watch;
        Stitcher s(size.width, size.height, watch);
        pixolan_stitch_start(s.handle);
        EXPECT_EQ(pixolan_stitch_stop(s.handle, 1, 1), nullptr); // nothing placed
    }
    StitchWatch watch;
    Stitcher s(size.width, size.height, watch);
    pixolan_stitch_start(s.handle);
    FeedCrops(s.handle, watch, scene, {{10, 10}}, size);
    EXPECT_EQ(pixolan_stitch_stop(s.handle, 0, 1), nullptr);
    const std::vector<uint8_t> rows = StitchRows(scene(cv::Rect(cv::Point(20, 20), size)));
    pixolan_stitch_feed(s.handle, rows.data(), size.width, size.height, 24, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(watch.count.load(), 1);
    // Without AutoCrop the whole canvas comes back.
    PackedDibPtr whole(pixolan_stitch_stop(s.handle, 1, 0));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->header.biWidth, 4 * size.width);
    EXPECT_EQ(whole->header.biHeight, 4 * size.height);
    EXPECT_EQ(pixolan_stitch_new(1, 8, 8, 0, &OnData, &OnStatus, &watch), nullptr);
}

// A still scene of straight lines, as a microscope stage would carry it under the camera: grey
// steps, a band of colour bars, a target of vertical lines and horizontal rules, over a faint
// texture. Drawn four times larger than the frames see it, so that a frame can be sampled at any
// quarter-pixel place the way a sensor averages its pixel areas.
cv::Mat StraightScene(cv::Size size, int fine)
{
    cv::Mat big(size.height * fine, size.width * fine, CV_8UC3);
    cv::RNG rng(11);
    cv::Mat noise(size, CV_8UC3);
    rng.fill(noise, cv::RNG::NORMAL, 110, 60);
    cv::GaussianBlur(noise, noise, cv::Size(0, 0), 2.0);
    cv::resize(noise, big, big.size(), 0, 0, cv::INTER_LINEAR);
    const auto band = [&](double top, double bottom) {
        return cv::Range(int(top * big.rows), int(bottom * big.rows));
    };
    // Widths drawn at random, so that no stretch of the scene repeats another.
    const auto across = [&](cv::Range rows, int least, int most, auto paint) {
        for (int x = 0, k = 0; x < big.cols; ++k) {
            const int width = fine * rng.uniform(least, most);
            big(rows, cv::Range(x, std::min(big.cols, x + width))).setTo(paint(k));
            x += width;
        }
    };
    // Grey steps across the top.
    across(band(0.06, 0.14), 20, 60, [&](int) { return cv::Scalar::all(rng.uniform(10, 245)); });
    // Vertical lines of several widths.
    across(band(0.22, 0.42), 1, 6, [](int k) { return cv::Scalar::all(k % 2 ? 230 : 30); });
    // Horizontal rules, each its own distance below the one before.
    for (double y = 0.48; y < 0.78; y += rng.uniform(0.03, 0.07))
        big(band(y, y + 0.012), cv::Range::all()).setTo(cv::Scalar(40, 200, 220));
    // Colour bars along the bottom.
    static const cv::Scalar bars[8] = {{190, 190, 190}, {15, 190, 190}, {190, 190, 15},
                                       {15, 190, 15},   {190, 15, 190}, {15, 15, 190},
                                       {190, 15, 15},   {5, 5, 5}};
    across(band(0.84, 0.95), 20, 50, [](int k) { return bars[k % 8]; });
    return big;
}

// The stage's wander over a field of w x h: out and back along x by a quarter of the width at
// w/500 a frame, and along y by a sixth of the height at a third of that speed.
cv::Point2d StageAt(int frame, cv::Size field)
{
    const auto sweep = [](double travelled, double amplitude) {
        const double t = std::fmod(travelled, 4.0 * amplitude);
        return t < amplitude ? t : t < 3.0 * amplitude ? 2.0 * amplitude - t : t - 4.0 * amplitude;
    };
    const double travelled = frame * field.width / 500.0;
    return {sweep(travelled, field.width / 4.0), sweep(travelled / 3.0, field.height / 6.0)};
}

// The mean grey difference of two pictures where the mask is set.
double MeanDifference(const cv::Mat& a, const cv::Mat& b, const cv::Mat& mask)
{
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    const cv::Scalar m = cv::mean(diff, mask);
    return (m[0] + m[1] + m[2]) / 3;
}

// A wheel of 48 spokes at centre (frame pixels) turning one spoke every 40 frames, half hidden
// by a grey card below its hub: a part of the scene that moves on its own, and pulls a match of
// the whole frame sideways.
void DrawTurningWheel(cv::Mat& frame, cv::Point2d centre, double radius, int frameIndex)
{
    constexpr int spokes = 48, shift = 4;
    const double turn = frameIndex * 2 * M_PI / (40 * spokes);
    const auto at = [&](double angle, double r) {
        return cv::Point(int(std::lround((centre.x + r * std::cos(angle)) * (1 << shift))),
                         int(std::lround((centre.y + r * std::sin(angle)) * (1 << shift))));
    };
    cv::circle(frame, cv::Point(int(centre.x), int(centre.y)), int(radius), cv::Scalar::all(235),
               cv::FILLED, cv::LINE_AA);
    for (int k = 0; k < spokes; ++k) {
        const double a = turn + k * 2 * M_PI / spokes;
        const cv::Point wedge[3] = {at(0, 0), at(a, radius), at(a + M_PI / spokes, radius)};
        cv::fillConvexPoly(frame, wedge, 3, cv::Scalar::all(60), cv::LINE_AA, shift);
    }
    cv::rectangle(frame, cv::Rect2d(centre.x - 0.6 * radius, centre.y - 0.2 * radius,
                                    1.2 * radius, 1.2 * radius),
                  cv::Scalar::all(190), cv::FILLED);
}

void WanderOverTheScene(bool withWheel);

// The stage wanders over a still scene of straight lines, once alone and once with a turning
// wheel in it.
TEST(ZivaLiveStitch, SlowStageWanderingOnBothAxesGivesTheSceneWithItsLinesStraight)
{
    for (const bool wheel : {false, true})
        WanderOverTheScene(wheel);
}

void WanderOverTheScene(bool withWheel)
{
    SCOPED_TRACE(withWheel ? "with a turning wheel" : "a still scene");
    // The frames are larger than the stitcher matches at, so that the stage creeps by less than
    // a matching pixel a frame along y; along x it moves by just under one.
    const cv::Size size(640, 400);
    const int fine = 2;
    const cv::Point2d home(size.width / 4 + 20, size.height / 6 + 20);
    const cv::Size sceneSize(size.width * 3 / 2 + 40, size.height * 4 / 3 + 40);
    const cv::Mat big = StraightScene(sceneSize, fine);
    cv::Mat scene;
    cv::resize(big, scene, sceneSize, 0, 0, cv::INTER_AREA);

    StitchWatch watch;
    Stitcher s(size.width, size.height, watch);
    pixolan_stitch_start(s.handle);
    const int frames = 260; // x out and back, y out and past its turn
    const cv::Point2d wheelAt(sceneSize.width / 2.0, sceneSize.height * 0.45);
    const double wheelRadius = size.height * 0.22;
    std::vector<cv::Point2d> path;
    for (int i = 0; i < frames; ++i) {
        const cv::Point2d at = home + StageAt(i, size);
        path.push_back(at);
        const cv::Point q(int(std::lround(at.x * fine)), int(std::lround(at.y * fine)));
        cv::Mat frame;
        cv::resize(big(cv::Rect(q, size * fine)), frame, size, 0, 0, cv::INTER_AREA);
        if (withWheel)
            DrawTurningWheel(frame, wheelAt - at, wheelRadius, i);
        const std::vector<uint8_t> rows = StitchRows(frame);
        pixolan_stitch_feed(s.handle, rows.data(), size.width, size.height, 24, 0);
        ASSERT_TRUE(StitchWaitFor(watch.count, i + 1)) << "frame " << i;
    }
    PackedDibPtr result(pixolan_stitch_stop(s.handle, 1, 1));
    ASSERT_TRUE(result);
    const cv::Mat mosaic = FromDib(result.get());
    {
        std::lock_guard guard(watch.lock);
        for (const Report& r : watch.reports)
            ASSERT_NE(r.state, StitchState::Searching);
    }

    // The mosaic is the part of the scene the frames covered.
    cv::Rect covered(cv::Point(int(std::lround(path[0].x)), int(std::lround(path[0].y))), size);
    for (const cv::Point2d& at : path)
        covered |= cv::Rect(cv::Point(int(std::lround(at.x)), int(std::lround(at.y))), size);
    EXPECT_NEAR(mosaic.cols, covered.width, 2);
    EXPECT_NEAR(mosaic.rows, covered.height, 2);
    cv::Mat laid(covered.size(), CV_8U, cv::Scalar(0));
    for (const cv::Point2d& at : path)
        laid(cv::Rect(cv::Point(int(std::lround(at.x)), int(std::lround(at.y))) - covered.tl(),
                      size))
            .setTo(255);
    cv::erode(laid, laid, cv::Mat(), cv::Point(-1, -1), 3);
    const cv::Rect common =
        cv::Rect(cv::Point(), mosaic.size()) & cv::Rect(cv::Point(), covered.size());

    // Tile by tile, where frames lay, the mosaic differs from the scene less than the scene
    // differs from itself moved by a pixel on both axes (a tile off by a pixel or more would
    // not), and a grey level or two for the frames' own sampling. A bent band, a slanted line or
    // a broken bar shows as tiles that lie off their place.
    const int tile = 64;
    for (int y = 0; y + tile <= common.height; y += tile)
        for (int x = 0; x + tile <= common.width; x += tile) {
            const cv::Rect own(x, y, tile, tile);
            const cv::Mat mask = laid(own);
            if (cv::countNonZero(mask) < tile * tile / 2)
                continue; // a corner no frame covered
            const cv::Point2d middle = cv::Point2d(covered.tl() + own.tl()) + cv::Point2d(tile, tile) / 2;
            if (withWheel && cv::norm(middle - wheelAt) < wheelRadius + tile)
                continue; // the wheel has turned since
            const cv::Mat there = scene(own + covered.tl());
            const double off = MeanDifference(mosaic(own), there, mask);
            const double moved = MeanDifference(there, scene(own + covered.tl() + cv::Point(1, 1)), mask);
            EXPECT_LT(off, moved + 2.0) << "tile at " << x << "," << y;
        }
}

} // namespace
