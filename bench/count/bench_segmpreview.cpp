// Re-running the preview of one category as its threshold moves (each iteration a new level),
// on a 5472 x 3648 48-bit image: the library's ziva_segm_render beside the OpenCV calls it
// comes down to (restore the input, pick the pixels, paint them) made directly.
#include "platform/pixolan/ZivaSegm.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

namespace {

constexpr int Width = 5472, Height = 3648;

struct Fixture {
    PackedDibPtr image;
    cv::Mat input;
    Fixture()
    {
        image = AllocateDib(Width, Height, 48);
        input = cv::Mat(Height, Width, CV_16UC3);
        cv::randu(input, cv::Scalar::all(0), cv::Scalar::all(65535));
        cv::Mat rows(Height, Width, CV_16UC3, DibBits(image.get()), size_t(DibStride(image.get())));
        input.copyTo(rows);
    }
};

Fixture& Shared()
{
    static Fixture f;
    return f;
}

int Level(int64_t i)
{
    return 20000 + int(i % 200) * 100;
}

void BM_ZivaSegmRender(benchmark::State& state)
{
    Fixture& f = Shared();
    ZivaSegmHandle h = ziva_segm_init(f.image.get(), 1, 0, 0);
    SegmParams params;
    params.red = 65280;
    int64_t i = 0;
    for (auto _ : state) {
        SegmRequest q;
        q.enable = 1;
        q.method = 0;
        q.rmax = q.gmax = q.bmax = Level(i++);
        ziva_segm_render(h, f.image.get(), &q, &params);
        benchmark::ClobberMemory();
    }
    ziva_segm_fini(h);
}

void BM_OpenCvDirect(benchmark::State& state)
{
    Fixture& f = Shared();
    cv::Mat rows(Height, Width, CV_16UC3, DibBits(f.image.get()), size_t(DibStride(f.image.get())));
    cv::Mat mask;
    int64_t i = 0;
    for (auto _ : state) {
        const int level = Level(i++);
        f.input.copyTo(rows);
        cv::inRange(f.input, cv::Scalar(0, 0, 0), cv::Scalar(level, level, level), mask);
        rows.setTo(cv::Scalar(0, 0, 65280), mask);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_ZivaSegmRender)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
