// Demosaic speed and fidelity beside OpenCV: bilinear, gradient, edge-directed, homogeneity.
#include "sdk/pipeline/DemosaicBilinear.h"
#include "sdk/pipeline/DemosaicDirectional.h"
#include "sdk/pipeline/DemosaicFrame.h"
#include "sdk/pipeline/DemosaicHomogeneity.h"
#include "sdk/pipeline/DemosaicVng.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives the channel of a BGR pixel (0 blue, 1 green, 2 red) that a mosaic site samples, indexed by
// 4 * pattern + 2 * (x & 1) + (y & 1). Pattern 2 reads 0, 1, 1, 2: blue at the origin, green
// beside and below it, red at (1, 1). MakeScene and the demosaic calls use the same table, so the
// mosaic and the result agree on the layout.
constexpr uint8_t kMapBgr[16] = {1, 0, 2, 1, 2, 1, 1, 0, 0, 1, 1, 2, 1, 2, 0, 1};
// OpenCV names a Bayer layout by the second row's second and third sites: its "RG" layout has
// blue at the origin, our pattern 2.
constexpr uint8_t kPattern = 2;

struct Size {
    int w, h;
};
// The benchmark argument indexes this list, so DenseRange(0, 2) in Register has to change with its
// length.
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}, {5472, 3648}};

// A smooth colour image (BGR, depth bits in 8- or 16-bit samples) and its mosaic.
struct Scene {
    int w, h, depth;
    cv::Mat colour; // CV_8UC3 or CV_16UC3
    cv::Mat mosaic; // CV_8UC1 or CV_16UC1
};

// Each mosaic sample is copied from the colour image after rounding, so the two agree exactly at
// every site and the PSNR charges a method only for what it interpolates.
Scene MakeScene(int w, int h, int depth)
{
    Scene s{w, h, depth, {}, {}};
    const int type = depth == 8 ? CV_8UC3 : CV_16UC3;
    s.colour.create(h, w, type);
    s.mosaic.create(h, w, depth == 8 ? CV_8UC1 : CV_16UC1);
    const double m = (1 << depth) - 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Each wave stays between 0.1 and 0.9 of full scale, so the rounded samples need no
            // clamping: at 8 bits they run from about 26 to 230.
            const double v[3] = {0.5 + 0.4 * std::sin(x / 53.0 + y / 97.0),
                                 0.5 + 0.4 * std::sin(x / 71.0 - y / 61.0 + 1.0),
                                 0.5 + 0.4 * std::cos(x / 89.0 + y / 47.0)};
            // For example, x = 3, y = 4 in pattern 2 reads entry 8 + 2 + 0 = 10, which is 1: this
            // site keeps green.
            const int c = kMapBgr[4 * kPattern + 2 * (x & 1) + (y & 1)];
            for (int k = 0; k < 3; ++k) {
                const double q = std::floor(v[k] * m + 0.5);
                if (depth == 8) {
                    s.colour.at<cv::Vec3b>(y, x)[k] = static_cast<uint8_t>(q);
                } else {
                    s.colour.at<cv::Vec3w>(y, x)[k] = static_cast<uint16_t>(q);
                }
            }
            if (depth == 8) {
                s.mosaic.at<uint8_t>(y, x) = s.colour.at<cv::Vec3b>(y, x)[c];
            } else {
                s.mosaic.at<uint16_t>(y, x) = s.colour.at<cv::Vec3w>(y, x)[c];
            }
        }
    }
    return s;
}

// Builds a scene on its first request and keeps it until the program ends, so our run and OpenCV's
// peer read the same images. Nothing is erased and each Scene has its own allocation, so a
// returned reference stays valid as the map grows.
const Scene& SceneFor(int w, int h, int depth)
{
    static std::map<std::tuple<int, int, int>, std::unique_ptr<Scene>> cache;
    auto& slot = cache[{w, h, depth}];
    if (!slot) {
        slot = std::make_unique<Scene>(MakeScene(w, h, depth));
    }
    return *slot;
}

// PSNR of a BGR result against the scene's colour image, over the frame inside a 2-pixel ring.
double Psnr(const Scene& s, const cv::Mat& out)
{
    // The edges are left out because the methods may fill them differently; the frame must be
    // larger than 4 pixels each way.
    const cv::Rect inner(2, 2, s.w - 4, s.h - 4);
    cv::Mat a, b;
    s.colour(inner).convertTo(a, CV_64FC3);
    out(inner).convertTo(b, CV_64FC3);
    const double mse = cv::norm(a, b, cv::NORM_L2SQR) / (inner.area() * 3.0);
    // The peak follows the depth, so one limit serves both: a mean squared error of 1 gives about
    // 48 dB at 8 bits (peak 255) and 72 dB at 12 (peak 4095).
    const double m = (1 << s.depth) - 1;
    // Identical images would divide by zero, so they report a fixed 99.
    return mse == 0 ? 99.0 : 10.0 * std::log10(m * m / mse);
}

enum class Method { Bilinear, Vng, Directional, Homogeneity };

const char* Name(Method m)
{
    switch (m) {
    case Method::Bilinear:
        return "bilinear";
    case Method::Vng:
        return "vng";
    case Method::Directional:
        return "edge";
    case Method::Homogeneity:
        return "homogeneity";
    }
    return "";
}

// T must match the scene's sample type, uint8_t for 8 bits and uint16_t for 12, because the
// matrices are read through plain pointers. The caller allocates out at full size beforehand; only
// the homogeneity method uses work.
template <typename T>
void RunOurs(Method m, const Scene& s, cv::Mat& out, pel::HomogeneityWork<T>& work)
{
    const T* raw = s.mosaic.ptr<T>();
    T* o = out.ptr<T>();
    const auto depth = static_cast<uint8_t>(s.depth);
    switch (m) {
    case Method::Bilinear:
        pel::DemosaicBilinear(kPattern, kMapBgr, s.w, s.h, raw, o, depth, 3, 1);
        break;
    case Method::Vng:
        pel::DemosaicVng(kPattern, kMapBgr, s.w, s.h, raw, o, depth, 3, 1);
        break;
    case Method::Directional:
        pel::DemosaicDirectional(kPattern, kMapBgr, s.w, s.h, raw, o, depth, 3, 1);
        break;
    case Method::Homogeneity:
        pel::DemosaicHomogeneity(work, kPattern, kMapBgr, s.w, s.h, raw, o, depth, 1, 3, 1);
        break;
    }
}

void SetCounters(benchmark::State& state, const Scene& s, double psnr)
{
    state.counters["Mpix/s"] = benchmark::Counter(
        static_cast<double>(s.w) * s.h * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    state.counters["PSNR"] = psnr;
}

// Times one of our methods, then scores the output of the last pass, so the check costs no
// measured time.
void BM_Ours(benchmark::State& state, Method m, int depth)
{
    const Size sz = kSizes[state.range(0)];
    const Scene& s = SceneFor(sz.w, sz.h, depth);
    // OpenCV's rows are padded to nothing; ours to 4 bytes. Both sizes here keep 3 x width
    // a multiple of 4, so one Mat serves.
    cv::Mat out(s.h, s.w, depth == 8 ? CV_8UC3 : CV_16UC3);
    // Declared outside the lambda so that the homogeneity method gets the same work object on
    // every pass; only the one matching the depth is used.
    pel::HomogeneityWork<uint8_t> work8;
    pel::HomogeneityWork<uint16_t> work16;
    const auto run = [&] {
        if (depth == 8) {
            RunOurs<uint8_t>(m, s, out, work8);
        } else {
            RunOurs<uint16_t>(m, s, out, work16);
        }
    };
    run(); // first touch of the output and the work images stays out of the timing
    for (auto _ : state) {
        run();
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    const double psnr = Psnr(s, out);
    // A run marked as an error is left out of the ratios by RatioReporter, so a fast but wrong
    // result earns no figure there.
    if (psnr < 25.0) {
        state.SkipWithError("demosaic result too far from the scene");
    }
    SetCounters(state, s, psnr);
}

// Every code yields BGR, the channel order of the scene's colour image. Homogeneity would fall
// into the default, but Register gives it no OpenCV run.
int CvCode(Method m)
{
    switch (m) {
    case Method::Vng:
        return cv::COLOR_BayerRG2BGR_VNG;
    case Method::Directional:
        return cv::COLOR_BayerRG2BGR_EA;
    default:
        return cv::COLOR_BayerRG2BGR;
    }
}

void BM_OpenCv(benchmark::State& state, Method m, int depth)
{
    cv::setNumThreads(1);
    const Size sz = kSizes[state.range(0)];
    const Scene& s = SceneFor(sz.w, sz.h, depth);
    cv::Mat out;
    // This untimed pass allocates out; the timed ones find the same size and type and reuse it.
    cv::cvtColor(s.mosaic, out, CvCode(m));
    for (auto _ : state) {
        cv::cvtColor(s.mosaic, out, CvCode(m));
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    const double psnr = Psnr(s, out);
    if (psnr < 25.0) {
        state.SkipWithError("OpenCV result too far from the scene");
    }
    SetCounters(state, s, psnr);
}

// Collects each run's time so the ratios to the OpenCV peers print after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (!r.error_occurred) {
                // Keyed by the full run name, so a repeated name keeps its last time.
                times_[r.benchmark_name()] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const
    {
        std::printf("\nspeed ratio ours / OpenCV (above 1: ours faster), single thread\n");
        for (const auto& [name, t] : times_) {
            if (name.rfind("ours/", 0) != 0) {
                continue;
            }
            // Everything after the prefix must match, including the size argument and any suffix
            // the library adds for MinTime, so both sides have to be registered with the same
            // options.
            const std::string peer = "opencv/" + name.substr(5);
            const auto it = times_.find(peer);
            if (it != times_.end()) {
                // Their time over ours: 6 ms against 3 ms prints 2.00.
                std::printf("  %-40s %6.2f\n", name.substr(5).c_str(), it->second / t);
            }
        }
    }

private:
    std::map<std::string, double> times_;
};

void Register()
{
    for (const int depth : {8, 12}) {
        for (const Method m :
             {Method::Bilinear, Method::Vng, Method::Directional, Method::Homogeneity}) {
            const std::string tail = std::string(Name(m)) + "/" + std::to_string(depth) + "bit";
            // The prefixes "ours/" and "opencv/" before a common tail are what PrintRatios pairs
            // the runs by.
            benchmark::RegisterBenchmark(("ours/" + tail).c_str(), BM_Ours, m, depth)
                ->DenseRange(0, 2)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.3);
            // OpenCV has no 16-bit gradient method and no homogeneity method.
            if (m == Method::Homogeneity || (m == Method::Vng && depth != 8)) {
                continue;
            }
            benchmark::RegisterBenchmark(("opencv/" + tail).c_str(), BM_OpenCv, m, depth)
                ->DenseRange(0, 2)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.3);
        }
    }
}

} // namespace

// Registration has to come before the run, and the ratios after it, once the reporter has
// collected every time.
int main(int argc, char** argv)
{
    cv::setNumThreads(1);
    Register();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
