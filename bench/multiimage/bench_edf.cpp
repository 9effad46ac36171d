// EDF engine beside an OpenCV Laplacian maximum-selection stack: time, peak memory and PSNR.
//
// Synthetic stacks (a sharp picture, a known depth map, per-depth blur and
// small shifts) are fused by the engine's methods and by the OpenCV peer with
// the same frames and the same number of threads, in alternating rounds. Small
// cases run by default; pass --edf_large for 1920x1080x50 and the 4000x3000
// stacks. A table of medians and ratios against the peer is printed at the end.
// --edf_write=<folder> writes the 4000x3000x20 stack's frames as PNG files instead.
#include "EdfBenchMemory.h"
#include "EdfReferenceStack.h"
#include "EdfSyntheticStack.h"

#include "multiimage/edf/EdfEngine.h"
#include "multiimage/edf/EdfGeometry.h"
#include "multiimage/edf/EdfSystem.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kMaxShift = 4;
constexpr int kRepetitions = 5;

struct Case {
    int width;
    int height;
    int frames;
    std::string name() const
    {
        return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(frames);
    }
};

enum class Impl { Selection, PyramidStack, PyramidStackPlain, Pyramid, Reference };

const char* ImplName(Impl impl)
{
    switch (impl) {
    case Impl::Selection:
        return "edf/selection";
    case Impl::PyramidStack:
        return "edf/pyramid-stack";
    case Impl::PyramidStackPlain:
        return "edf/stack-no-boost";
    case Impl::Pyramid:
        return "edf/pyramid";
    default:
        return "opencv/max-selection";
    }
}

// The stack of the case being measured, with its frames as the engine takes them.
struct Prepared {
    std::string key;
    EdfSyntheticStack stack;
    std::vector<std::vector<uint8_t>> rows; // bottom-up 24-bit rows per frame
    std::vector<const uint8_t*> pointers;
};

Prepared& Prepare(const Case& c)
{
    static Prepared p;
    if (p.key == c.name())
        return p;
    p = Prepared{};
    p.key = c.name();
    p.stack = EdfMakeSyntheticStack(c.width, c.height, c.frames, kMaxShift, 1234);
    const int64_t stride = (int64_t(c.width) * 24 + 31) / 32 * 4;
    for (const cv::Mat& f : p.stack.frames) {
        std::vector<uint8_t> rows(size_t(stride * c.height), 0);
        for (int y = 0; y < c.height; ++y)
            std::memcpy(rows.data() + (c.height - 1 - y) * stride, f.ptr(y), size_t(c.width) * 3);
        p.rows.push_back(std::move(rows));
    }
    for (const auto& r : p.rows)
        p.pointers.push_back(r.data());
    return p;
}

struct JobWait {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    int32_t code = 0;
};

void* Callback(void* arg, int32_t, int32_t, uint64_t cookie, int32_t code)
{
    auto& wait = *reinterpret_cast<JobWait*>(uintptr_t(cookie));
    if ((code == 0 && arg) || code < 0) {
        const std::lock_guard lock(wait.mutex);
        wait.done = true;
        wait.code = code;
        wait.cv.notify_all();
    }
    return nullptr;
}

cv::Mat RunEngine(Prepared& p, int32_t methodWord, const EdfParams& params)
{
    const int w = p.stack.sharp.cols, h = p.stack.sharp.rows;
    const int64_t stride = (int64_t(w) * 24 + 31) / 32 * 4;
    std::vector<uint8_t> output(size_t(stride * h));
    JobWait wait;
    if (!EdfSubmitFrameJob(p.pointers.data(), p.pointers.size(), w, h, methodWord, params,
                           output.data(), Callback, uint64_t(reinterpret_cast<uintptr_t>(&wait))))
        return {};
    std::unique_lock lock(wait.mutex);
    wait.cv.wait(lock, [&] { return wait.done; });
    if (wait.code != 0)
        return {};
    cv::Mat out(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.ptr(y), output.data() + (h - 1 - y) * stride, size_t(w) * 3);
    return out;
}

int BandThreads(const Case& c, int processors)
{
    return EdfBandThreadCount(c.frames, c.width, c.height, EdfPaddedSize(c.width),
                              EdfPaddedSize(c.height), processors);
}

struct Stats {
    std::vector<double> seconds;
    std::vector<double> peakMiB;
    double psnr = 0;
    int threads = 0;
    bool failed = false;
    size_t reported = 0;
};
std::map<std::string, std::map<std::string, Stats>>& Summary()
{
    static std::map<std::string, std::map<std::string, Stats>> s;
    return s;
}
std::vector<std::string>& CaseOrder()
{
    static std::vector<std::string> order;
    return order;
}

// Confines the engine's worker, and so the band threads it starts for the next
// job, to the first n of the processors the process started with; 0 gives them
// all back. The engine keeps running, as it does in the program, so what a job
// leaves for the next (its kept planes) carries over between rounds as it does
// between a user's jobs; the peer's threads stay free.
void ConfineEngineTo(int processors)
{
    static const cpu_set_t all = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof set, &set);
        return set;
    }();
    cpu_set_t some = all;
    if (processors > 0) {
        CPU_ZERO(&some);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < processors; ++cpu) {
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &some);
                ++taken;
            }
        }
    }
    bool found = false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name != "edf-worker")
            continue;
        const pid_t tid = pid_t(std::strtol(entry.path().filename().c_str(), nullptr, 10));
        found = sched_setaffinity(tid, sizeof some, &some) == 0 || found;
    }
    if (!found) {
        std::fprintf(stderr, "the engine's worker thread was not found\n");
        std::exit(1);
    }
}

cv::Mat Fuse(Prepared& p, Impl impl)
{
    switch (impl) {
    case Impl::Selection:
        return RunEngine(p, EdfMethodWord(EdfMethodSelection, EdfAlignShiftScale),
                         EdfDefaultPyramidParams);
    case Impl::PyramidStack:
        return RunEngine(p, EdfMethodWord(EdfMethodPyramidStack, EdfAlignShiftScale),
                         EdfDefaultStackParams);
    case Impl::PyramidStackPlain: {
        // The pyramid stack without its final high boost and contrast stretch:
        // the depth composition alone.
        EdfParams plain = EdfDefaultStackParams;
        plain.value[EdfHighpass] = 1000;
        plain.value[EdfContrast] = 0;
        return RunEngine(p, EdfMethodWord(EdfMethodPyramidStack, EdfAlignShiftScale), plain);
    }
    case Impl::Pyramid:
        return RunEngine(p, EdfMethodWord(EdfMethodPyramid, EdfAlignShiftScale),
                         EdfDefaultPyramidParams);
    default:
        return EdfReferenceFuse(p.stack.frames, true);
    }
}

// Writes the 4000x3000x20 stack as lossless PNG files into a folder, so the program's EDF of a
// folder can be timed on the very frames the engine is timed on here.
int WriteStack(const char* folder)
{
    const Case c{4000, 3000, 20};
    const EdfSyntheticStack stack =
        EdfMakeSyntheticStack(c.width, c.height, c.frames, kMaxShift, 1234);
    for (size_t i = 0; i < stack.frames.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%02zu.png", i);
        if (!cv::imwrite(std::string(folder) + name, stack.frames[i])) {
            std::fprintf(stderr, "cannot write %s%s\n", folder, name);
            return 1;
        }
    }
    return 0;
}

// Child mode: one fusion of a case, printing how far the resident size rose.
int PeakChild(const std::string& spec)
{
    Case c{};
    int impl = 0, threads = 1;
    if (std::sscanf(spec.c_str(), "%dx%dx%d,%d,%d", &c.width, &c.height, &c.frames, &impl,
                    &threads) != 5)
        return 1;
    Prepared& p = Prepare(c);
    EdfEngineStart();
    cv::setNumThreads(threads);
    EdfBenchPeakReset();
    const cv::Mat fused = Fuse(p, Impl(impl));
    const uint64_t rise = EdfBenchPeakRise();
    EdfEngineShutdown();
    if (fused.empty())
        return 1;
    std::printf("%llu\n", static_cast<unsigned long long>(rise));
    return 0;
}

// The group a case is reported under: the case alone, or with the processors
// the engine was confined to.
std::string GroupName(const Case& c, int processors)
{
    return processors > 0 ? "threads" + std::to_string(processors) + "/" + c.name() : c.name();
}

// Confines the engine to `processors` (0: all of them) and gives the peer the
// band threads the engine would start there; the thread count is returned.
int UseProcessors(const Case& c, int processors)
{
    const int threads =
        std::max(1, BandThreads(c, processors > 0 ? processors : EdfProcessorCount()));
    if (processors > 0)
        ConfineEngineTo(processors);
    cv::setNumThreads(threads);
    return threads;
}

// Runs every implementation of a case in turn, round after round, and in each
// round under every processor count of the list, so that a change in the
// machine's load falls on all of them alike (the scaling from one processor
// to several compares runs of the same moments); each benchmark entry then
// reports its own rounds.
void MeasureGroups(const Case& c, const std::vector<Impl>& impls,
                   const std::vector<int>& processorCounts)
{
    Prepared& p = Prepare(c);
    const int margin = kMaxShift + 16;
    const cv::Rect inner(margin, margin, c.width - 2 * margin, c.height - 2 * margin);
    for (const int processors : processorCounts) {
        const std::string group = GroupName(c, processors);
        const int threads = UseProcessors(c, processors);
        CaseOrder().push_back(group);
        for (const Impl impl : impls) {
            Stats& stats = Summary()[group][ImplName(impl)];
            stats.threads = threads;
            // Peak memory in a fresh process (it does not depend on the thread count).
            if (processors == 0) {
                const std::string spec = "--edf_peak=" + c.name() + "," +
                                         std::to_string(int(impl)) + "," + std::to_string(threads);
                stats.peakMiB.push_back(double(EdfBenchRunChild({spec})) / double(1 << 20));
            }
            // One run first, untimed: FFTW plans a size once per process.
            const cv::Mat warm = Fuse(p, impl);
            stats.failed = warm.empty();
            if (!stats.failed)
                stats.psnr = cv::PSNR(warm(inner), p.stack.sharp(inner));
        }
    }
    for (int round = 0; round < kRepetitions; ++round) {
        for (const int processors : processorCounts) {
            const std::string group = GroupName(c, processors);
            if (processorCounts.size() > 1)
                UseProcessors(c, processors);
            for (const Impl impl : impls) {
                Stats& stats = Summary()[group][ImplName(impl)];
                if (stats.failed)
                    continue;
                const auto t0 = std::chrono::steady_clock::now();
                const cv::Mat fused = Fuse(p, impl);
                stats.seconds.push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
                stats.failed = fused.empty();
            }
        }
    }
    if (processorCounts.back() > 0)
        ConfineEngineTo(0);
}

void Measure(benchmark::State& state, const Case& c, const std::vector<Impl>& impls, Impl impl,
             const std::vector<int>& processorCounts, const std::string& group)
{
    if (std::find(CaseOrder().begin(), CaseOrder().end(), group) == CaseOrder().end())
        MeasureGroups(c, impls, processorCounts);
    Stats& stats = Summary()[group][ImplName(impl)];
    for (auto _ : state) {
        if (stats.failed || stats.reported >= stats.seconds.size()) {
            state.SkipWithError("fusion failed");
            break;
        }
        state.SetIterationTime(stats.seconds[stats.reported++]);
        state.counters["psnr"] = stats.psnr;
        state.counters["threads"] = stats.threads;
    }
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void PrintSummary()
{
    std::printf("\nMedians of %d runs; ratios are engine / OpenCV peer (time and memory: lower "
                "is better).\n",
                kRepetitions);
    std::printf("%-28s %-22s %3s %9s %7s %9s %7s %7s %7s\n", "case", "implementation", "thr",
                "time ms", "ratio", "peak MiB", "ratio", "PSNR", "dPSNR");
    for (const std::string& group : CaseOrder()) {
        const auto& impls = Summary()[group];
        const auto ref = impls.find(ImplName(Impl::Reference));
        for (const auto& [name, s] : impls) {
            const double t = Median(s.seconds) * 1000, m = Median(s.peakMiB);
            double tr = 0, mr = 0, dp = 0;
            if (ref != impls.end() && !ref->second.seconds.empty()) {
                tr = t / (Median(ref->second.seconds) * 1000);
                mr = m / std::max(1.0, Median(ref->second.peakMiB));
                dp = s.psnr - ref->second.psnr;
            }
            if (m > 0)
                std::printf("%-28s %-22s %3d %9.1f %7.2f %9.1f %7.2f %7.2f %+7.2f\n", group.c_str(),
                            name.c_str(), s.threads, t, tr, m, mr, s.psnr, dp);
            else
                std::printf("%-28s %-22s %3d %9.1f %7.2f %9s %7s %7.2f %+7.2f\n", group.c_str(),
                            name.c_str(), s.threads, t, tr, "-", "-", s.psnr, dp);
        }
    }
    // Speed-up of every processor count over one, from the rounds measured together.
    const auto one = Summary().find("threads1/" + Case{1920, 1080, 20}.name());
    if (one == Summary().end())
        return;
    std::printf("\nSpeed-up over one processor (median time with one / with n).\n");
    for (const std::string& group : CaseOrder()) {
        if (group.rfind("threads", 0) != 0 || group == one->first)
            continue;
        for (const auto& [name, s] : Summary()[group]) {
            const auto base = one->second.find(name);
            if (base == one->second.end() || s.seconds.empty() || base->second.seconds.empty())
                continue;
            std::printf("%-28s %-22s %7.2f\n", group.c_str(), name.c_str(),
                        Median(base->second.seconds) / Median(s.seconds));
        }
    }
}

// Registers the groups of a case, one per processor count, measured together.
void Register(const Case& c, const std::vector<Impl>& impls,
              const std::vector<int>& processorCounts)
{
    for (const int processors : processorCounts)
        for (const Impl impl : impls) {
            const std::string group = GroupName(c, processors);
            const std::string name = group + "/" + ImplName(impl);
            benchmark::RegisterBenchmark(
                name.c_str(),
                [=](benchmark::State& s) { Measure(s, c, impls, impl, processorCounts, group); })
                ->Iterations(1)
                ->Repetitions(kRepetitions)
                ->ReportAggregatesOnly(true)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
}

} // namespace

int main(int argc, char** argv)
{
    bool large = false;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--edf_large") == 0)
            large = true;
        else if (std::strncmp(argv[i], "--edf_peak=", 11) == 0)
            return PeakChild(argv[i] + 11);
        else if (std::strncmp(argv[i], "--edf_write=", 12) == 0)
            return WriteStack(argv[i] + 12);
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    EdfEngineStart();

    std::vector<Case> cases = {{1920, 1080, 5}, {1920, 1080, 20}};
    if (large) {
        cases.push_back({1920, 1080, 50});
        cases.push_back({4000, 3000, 5});
        cases.push_back({4000, 3000, 20});
        cases.push_back({4000, 3000, 50});
    }
    for (const Case& c : cases)
        Register(c,
                 {Impl::Selection, Impl::PyramidStack, Impl::PyramidStackPlain, Impl::Pyramid,
                  Impl::Reference},
                 {0});
    // Scaling with band threads: the same stack with the engine confined to 1, 2 and 4
    // processors, the three measured in alternating rounds.
    Register(Case{1920, 1080, 20}, {Impl::Selection, Impl::Reference}, {1, 2, 4});

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EdfEngineShutdown();
    PrintSummary();
    return 0;
}
