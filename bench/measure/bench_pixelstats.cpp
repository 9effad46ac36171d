// Statistics under a 2000-vertex polygon on a 24 MP image: scanline spans beside a plain pass
// over the same pixels and beside OpenCV (polygon mask and masked mean and deviation).
#include "measure/shapes/PixelStats.h"
#include "image/PackedDib.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// A deterministic 24-bit image: byte j of stored row r is (r * 7 + j * 13) & 0xFF.
const PackedDib* Image()
{
    static PackedDibPtr dib = [] {
        PackedDibPtr d = AllocateDib(kWidth, kHeight, 24);
        const int64_t stride = DibStride(d.get());
        for (int r = 0; r < kHeight; ++r) {
            uint8_t* row = DibStoredRow(d.get(), r);
            for (int64_t j = 0; j < stride; ++j)
                row[j] = uint8_t(r * 7 + j * 13);
        }
        return d;
    }();
    return dib.get();
}

// A ragged star of 2000 vertices around the image centre, radius 900..1900.
const std::vector<POINT>& Polygon()
{
    static const std::vector<POINT> pts = [] {
        std::vector<POINT> v;
        for (int i = 0; i < 2000; ++i) {
            const double a = 2 * std::numbers::pi * i / 2000;
            const double r = 1400 + 500 * std::sin(7 * a) * std::cos(3 * a) + ((i * 37) % 50);
            v.push_back(POINT{int32_t(kWidth / 2 + r * std::cos(a)), int32_t(kHeight / 2 + r * std::sin(a))});
        }
        return v;
    }();
    return pts;
}

int64_t RegionPixels()
{
    static const int64_t n = [] {
        int64_t c = 0;
        for (const PixelSpan& s : PolygonRegionSpans(Image(), Polygon()))
            c += s.x1 - s.x0;
        return c;
    }();
    return n;
}

// Ours: the spans by scanline, then both passes.
void ScanlinePolygonStats(benchmark::State& state)
{
    PixelStats st;
    for (auto _ : state) {
        const std::vector<PixelSpan> spans = PolygonRegionSpans(Image(), Polygon());
        benchmark::DoNotOptimize(StatsFromSpans(Image(), spans, st));
    }
    if (st.count != RegionPixels())
        state.SkipWithError("wrong pixel count");
    state.SetItemsProcessed(int64_t(state.iterations()) * RegionPixels());
}

// The floor: one plain pass of luminance sums over the same pixels, spans given.
void PlainPassSamePixels(benchmark::State& state)
{
    const std::vector<PixelSpan> spans = PolygonRegionSpans(Image(), Polygon());
    RegionSums sums;
    for (auto _ : state) {
        sums = SumRegionSpans(Image(), spans);
        benchmark::DoNotOptimize(sums.sum);
    }
    if (sums.count != RegionPixels())
        state.SkipWithError("wrong pixel count");
    state.SetItemsProcessed(int64_t(state.iterations()) * RegionPixels());
}

// OpenCV: the polygon's mask, then the masked mean and deviation of the grey image (converted
// once, outside the timing).
void OpenCvMaskMeanStdDev(benchmark::State& state)
{
    const PackedDib* img = Image();
    const cv::Mat bottomUp(kHeight, kWidth, CV_8UC3, const_cast<uint8_t*>(DibBits(img)),
                           size_t(DibStride(img)));
    cv::Mat bgr, grey;
    cv::flip(bottomUp, bgr, 0); // the image owns its pixels; flipped to top-down rows
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    std::vector<cv::Point> contour;
    for (const POINT& p : Polygon())
        contour.emplace_back(p.x, p.y);
    cv::Mat mean, dev;
    for (auto _ : state) {
        cv::Mat mask = cv::Mat::zeros(kHeight, kWidth, CV_8UC1);
        cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{contour}, cv::Scalar(255));
        cv::meanStdDev(grey, mean, dev, mask);
        benchmark::DoNotOptimize(mean.data);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * RegionPixels());
}

BENCHMARK(ScanlinePolygonStats)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainPassSamePixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenCvMaskMeanStdDev)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
