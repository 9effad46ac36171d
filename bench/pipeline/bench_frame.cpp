// Full video-frame processing with default settings (RGGB in, RGB24 out) on one band and on the
// band pool, beside OpenCV's bilinear demosaic plus a lookup table on one thread and on all.
#include "sdk/pipeline/FrameProcessor.h"
#include "sdk/pipeline/PlCreate.h"
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/PlWorkers.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace pel;

namespace {

struct Size {
    int w, h;
};
// Each width times 3 is a multiple of 4, so output rows padded to 4 bytes carry no padding at
// these sizes.
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}, {5472, 3648}};

// ORB_BENCH_PEER_THREADS, else every processor OpenCV sees.
int AllThreads()
{
    const char* peerThreads = std::getenv("ORB_BENCH_PEER_THREADS");
    return peerThreads ? std::atoi(peerThreads) : cv::getNumberOfCPUs();
}

// ORB_BENCH_CPU=avx2 | ssse3 | none caps the processor features the pipeline may use, to see
// what a processor without the newer sets gets; unset, everything this one has.
void CapCpuFeatures()
{
    const char* cap = std::getenv("ORB_BENCH_CPU");
    if (cap == nullptr) {
        return;
    }
    pel::CpuFeatures f = GetCpuFeatures();
    const std::string level = cap;
    f.avx512vbmi = false;
    if (level == "ssse3" || level == "none") {
        f.avx2 = false;
    }
    if (level == "none") {
        f.ssse3 = f.sse41 = false;
    }
    OverrideCpuFeatures(f);
    std::fprintf(stderr, "cpu features: ssse3 %d, sse4.1 %d, avx2 %d, avx512vbmi %d\n", f.ssse3,
                 f.sse41, f.avx2, f.avx512vbmi);
}

// Ends the whole program. Register calls it before any benchmark has run, so a failed check leaves
// no timings at all.
void Fail(const std::string& what)
{
    std::fprintf(stderr, "output check failed: %s\n", what.c_str());
    std::exit(1);
}

// A camera as the binding describes it: RGGB, RGB24 in R, G, B order, the generated tone curve.
struct Camera {
    GainRange gain{100, 5000, 100};
    TimeRange time{100, 1000000, 10000};
    DepthCaps caps{};
    PlCreateParams cp{};
    Camera(Size s, int depth)
    {
        cp.outWidth = cp.rawWidth = s.w;
        cp.outHeight = cp.rawHeight = s.h;
        cp.bufferWidth = static_cast<uint32_t>(s.w);
        cp.bufferHeight = static_cast<uint32_t>(s.h);
        cp.colorSensor = 1;
        cp.upsideDown = 1;
        cp.multithread = 1;
        cp.bayerPattern = 1;
        cp.acesEnabled = 1;
        cp.acesParams[0] = 0.5;
        cp.acesParams[1] = 1.0;
        cp.acesParams[2] = 1.0;
        cp.aePolicyDefault = 1;
        cp.wbInitGain[0] = cp.wbInitGain[1] = cp.wbInitGain[2] = 256;
        for (int i = 0; i < 9; ++i) {
            // Entries 0, 4 and 8 are the diagonal, which makes this the identity matrix: colours
            // pass unmixed, as in the baseline, which has no colour matrix.
            cp.colorMatrix[i] = i % 4 == 0 ? 1.0 : 0.0;
        }
        if (depth == 12) {
            caps.bytes[2] = 1;
        }
        cp.gainRange = &gain;
        cp.timeRange = &time;
        cp.depthCaps = &caps;
    }
};

// A smooth scene with noise, so that both demosaics see real gradients.
cv::Mat Scene(Size s, int depth)
{
    cv::Mat m(s.h, s.w, depth == 8 ? CV_8UC1 : CV_16UC1);
    // The fixed seed gives the same frame on every run, so timings and checks can be compared.
    std::mt19937 rng(7);
    const int max = (1 << depth) - 1;
    for (int y = 0; y < s.h; ++y) {
        for (int x = 0; x < s.w; ++x) {
            // The second remainder keeps the noisy value in range by wrapping it: at 8 bits a ramp
            // value of 255 plus noise 5 becomes 4. The wraps put hard edges into the ramp.
            const int v = ((x * 3 + y * 2) % (max + 1) + static_cast<int>(rng() % 16)) % (max + 1);
            if (depth == 8) {
                m.at<uint8_t>(y, x) = static_cast<uint8_t>(v);
            } else {
                m.at<uint16_t>(y, x) = static_cast<uint16_t>(v);
            }
        }
    }
    return m;
}

// The baseline: bilinear demosaic to RGB (R G / G B at the origin), brought to 8 bits, then the
// same 8-bit tone table through a lookup.
void Baseline(const cv::Mat& raw, const cv::Mat& lut, cv::Mat& rgb, cv::Mat& rgb8, cv::Mat& out)
{
    cv::cvtColor(raw, rgb, cv::COLOR_BayerBG2RGB);
    if (raw.depth() == CV_8U) {
        cv::LUT(rgb, lut, out);
    } else {
        // cv::LUT with a 256-entry table needs 8-bit samples. The conversion rounds and saturates:
        // 2000 becomes 125, and 4095 / 16 = 255.9 rounds to 256 and is held at 255.
        rgb.convertTo(rgb8, CV_8U, 1.0 / 16);
        cv::LUT(rgb8, lut, out);
    }
}

// S must match the sample type of raw, which is only reinterpreted here. The final 1 and false
// repeat the arguments Register gives PL_OutputBytes; keep them alike, since that call sizes out.
template <typename S> void Process(PL<S>* pl, cv::Mat& raw, std::vector<uint8_t>& out)
{
    PL_ProcessFrame(pl, reinterpret_cast<S*>(raw.data), out.data(), nullptr, nullptr, 1, false);
}

// Mean absolute difference of the interiors (rows padded to 4 bytes on our side).
double Difference(const std::vector<uint8_t>& ours, const cv::Mat& theirs, Size s)
{
    const std::size_t stride = Stride8(static_cast<uint32_t>(s.w), 3);
    double sum = 0;
    std::size_t n = 0;
    // Every seventh row is enough for a mean. Four pixels are skipped on each side, where edge
    // handling may differ: at width 1920, x runs over samples 12 to 5747, three per pixel. The
    // frame must exceed 8 pixels each way, or n stays zero.
    for (int y = 4; y < s.h - 4; y += 7) {
        const uint8_t* a = ours.data() + y * stride;
        const uint8_t* b = theirs.ptr<uint8_t>(y);
        for (int x = 12; x < 3 * (s.w - 4); ++x, ++n) {
            sum += std::abs(static_cast<int>(a[x]) - static_cast<int>(b[x]));
        }
    }
    return sum / static_cast<double>(n);
}

std::string Name(const char* who, Size s, int depth)
{
    return std::string("frame/") + who + "/" + std::to_string(s.w) + "x" + std::to_string(s.h) +
           "/" + std::to_string(depth) + "bit";
}

// Builds the frame and two pipelines from the same settings, checks their output, then registers
// four rows. The benchmarks run after this function has returned, so the lambdas capture by value
// and the shared pointers keep the frame, table and pipelines alive.
template <typename S> void Register(Size s, int depth)
{
    auto raw = std::make_shared<cv::Mat>(Scene(s, depth));
    auto cam = std::make_shared<Camera>(s, depth);
    auto one = std::shared_ptr<PL<S>>(PL_New<S>(cam->cp));
    auto pooled = std::shared_ptr<PL<S>>(PL_New<S>(cam->cp));
    if (!one || !pooled) {
        Fail("pipeline creation");
    }
    // Both are stopped, and only pooled is started again, so the two differ in how the work is
    // spread and not in their settings.
    PL_Stop(one.get());
    PL_Stop(pooled.get());
    PL_Start(pooled.get(), 8);
    // Without its workers the pooled row would not measure what its name says, so a wrong count
    // ends the program.
    if (pooled->workerCount != 3) {
        Fail("band workers not started");
    }
    const std::size_t bytes = PL_OutputBytes(one.get(), nullptr, 1, false);
    auto lut = std::make_shared<cv::Mat>(1, 256, CV_8UC1);
    for (int i = 0; i < 256; ++i) {
        // The baseline takes its tone curve from our pipeline, so the comparison is left with the
        // demosaic and rounding differences.
        lut->at<uint8_t>(0, i) = one->acesTable8[i];
    }

    // Every row checks its output against the baseline's once before timing.
    {
        std::vector<uint8_t> a(bytes), b(bytes);
        Process(one.get(), *raw, a);
        Process(pooled.get(), *raw, b);
        // Splitting into bands must not change a single byte. Both vectors start zeroed, so a byte
        // that neither run writes still compares equal.
        if (a != b) {
            Fail("pool bands differ from one band at " + Name("", s, depth));
        }
        cv::Mat rgb, rgb8, out;
        Baseline(*raw, *lut, rgb, rgb8, out);
        const double d = Difference(a, out, s);
        // The demosaics are not the same algorithm, so a mean difference of up to 3 levels out of
        // 255 is accepted; a wrong channel order or tone curve should show up as more.
        if (d > 3.0) {
            Fail("differs from the baseline by " + std::to_string(d) + " at " + Name("", s, depth));
        }
    }
    const double pixels = static_cast<double>(s.w) * s.h;
    // One 1920x1080 frame counts as 2.07 Mpx. With UseRealTime the rate is taken over wall time,
    // which matters for the threaded rows: the calling thread's processor time would miss the work
    // of the others.
    auto rate = [pixels](benchmark::State& st) {
        st.counters["Mpx/s"] =
            benchmark::Counter(pixels * 1e-6 * st.iterations(), benchmark::Counter::kIsRate);
    };
    benchmark::RegisterBenchmark(Name("ours_1band", s, depth).c_str(),
                                 [=](benchmark::State& st) {
                                     // Filling the vector with zeros touches its pages before the
                                     // timing starts.
                                     std::vector<uint8_t> out(bytes);
                                     for (auto _ : st) {
                                         Process(one.get(), *raw, out);
                                         benchmark::ClobberMemory();
                                     }
                                     rate(st);
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Name("opencv_1thread", s, depth).c_str(),
                                 [=](benchmark::State& st) {
                                     // The thread count is global to OpenCV, so each of its rows
                                     // sets its own instead of relying on the order of the runs.
                                     cv::setNumThreads(1);
                                     cv::Mat rgb, rgb8, out;
                                     for (auto _ : st) {
                                         Baseline(*raw, *lut, rgb, rgb8, out);
                                         benchmark::ClobberMemory();
                                     }
                                     rate(st);
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Name("ours_allthreads", s, depth).c_str(),
                                 [=](benchmark::State& st) {
                                     std::vector<uint8_t> out(bytes);
                                     for (auto _ : st) {
                                         Process(pooled.get(), *raw, out);
                                         benchmark::ClobberMemory();
                                     }
                                     rate(st);
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Name("opencv_allthreads", s, depth).c_str(),
                                 [=](benchmark::State& st) {
                                     cv::setNumThreads(AllThreads());
                                     cv::Mat rgb, rgb8, out;
                                     for (auto _ : st) {
                                         Baseline(*raw, *lut, rgb, rgb8, out);
                                         benchmark::ClobberMemory();
                                     }
                                     // Puts back the single thread that main set, so the rows that
                                     // follow are not affected.
                                     cv::setNumThreads(1);
                                     rate(st);
                                 })
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

} // namespace

// The cap comes first so that the pipelines are created, checked and timed under it. Register runs
// its checks for every size and depth before the command line is parsed, so a benchmark filter
// does not skip them.
int main(int argc, char** argv)
{
    cv::setNumThreads(1);
    CapCpuFeatures();
    for (const Size& s : kSizes) {
        // The sample type and the depth have to agree: Scene chooses the matrix type from the
        // depth, and Process reads it as S.
        Register<uint8_t>(s, 8);
        Register<uint16_t>(s, 12);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
