// SER frame reading against plain read(), browser thumbnail passes against OpenCV's reduced
// decode, and FITS reading (with its checks of compressed files) against the FITS library alone.
#include "browser/BrowseLayout.h"
#include "browser/ThumbnailService.h"
#include "browser/files/FitsFile.h"
#include "video/BayerPattern.h"
#include "video/SerFile.h"

#include <fitsio.h>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSerWidth = 3840, kSerHeight = 2160, kSerFrames = 8;
int g_imageCount = 1000;
fs::path g_root;

fs::path SerPath()
{
    return g_root / "movie_4k_16bit.ser";
}
fs::path ImageFolder()
{
    return g_root / "images";
}

void MakeSerFile()
{
    SerHeader h{};
    std::memcpy(h.fileId, "LUCAM-RECORDER", 14);
    h.colorId = 0;
    h.imageWidth = kSerWidth;
    h.imageHeight = kSerHeight;
    h.pixelDepthPerPlane = 16;
    h.frameCount = kSerFrames;
    std::ofstream out(SerPath(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    std::vector<uint16_t> frame(size_t(kSerWidth) * kSerHeight);
    for (int f = 0; f < kSerFrames; ++f) {
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = uint16_t(i * 7 + f);
        out.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size() * 2));
    }
}

constexpr int kFitsWidth = 4000, kFitsHeight = 3000;

fs::path FitsPath(bool gzip)
{
    return g_root / (gzip ? "mono16_gzip.fits" : "mono16.fits");
}

// A 12 MP 16-bit mono frame with smooth gradients and some noise, as the
// program saves raw captures, plain and GZIP tile-compressed.
void MakeFitsFiles()
{
    const size_t samples = size_t(kFitsWidth) * kFitsHeight;
    std::vector<uint8_t> block(40 + 2 * samples);
    BitmapInfoHeader h{};
    h.biSize = 40;
    h.biWidth = kFitsWidth;
    h.biHeight = kFitsHeight;
    h.biPlanes = 1;
    h.biBitCount = 16;
    h.biCompression = FourccMono;
    std::memcpy(block.data(), &h, 40);
    uint32_t seed = 1;
    for (size_t i = 0; i < samples; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const uint16_t v = uint16_t((i % kFitsWidth) * 8 + (i / kFitsWidth) * 4 + (seed >> 28));
        std::memcpy(block.data() + 40 + 2 * i, &v, 2);
    }
    const auto* raw = reinterpret_cast<const RawFrame*>(block.data());
    for (bool gzip : {false, true})
        SaveFitsBayer(FitsPath(gzip).u16string(), raw, false, {}, gzip ? FitsGzip : 0, false);
}

void BM_FitsRead(benchmark::State& state, bool gzip)
{
    for (auto _ : state) {
        PackedDibPtr image = ReadFitsImage(FitsPath(gzip).u16string());
        if (!image || image->header.biWidth != kFitsWidth)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(image.get());
    }
}

// The FITS library alone: open, find the image, read every sample.
void BM_CfitsioRead(benchmark::State& state, bool gzip)
{
    std::vector<uint16_t> samples(size_t(kFitsWidth) * kFitsHeight);
    for (auto _ : state) {
        fitsfile* f = nullptr;
        int status = 0;
        int type = 0;
        fits_open_diskfile(&f, FitsPath(gzip).c_str(), READONLY, &status);
        if (gzip)
            fits_movabs_hdu(f, 2, &type, &status);
        fits_read_img(f, TUSHORT, 1, LONGLONG(samples.size()), nullptr, samples.data(), nullptr,
                      &status);
        fits_close_file(f, &status);
        if (status != 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(samples.data());
    }
}

void MakeImages()
{
    fs::create_directories(ImageFolder());
    for (int i = 0; i < g_imageCount; ++i) {
        cv::Mat m(768, 1024, CV_8UC3);
        cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(255));
        cv::rectangle(m, {i % 500, 100, 300, 200}, cv::Scalar(i % 255, 80, 160), cv::FILLED);
        char name[32];
        std::snprintf(name, sizeof name, "img%04d.%s", i, i % 2 ? "tif" : "jpg");
        cv::imwrite((ImageFolder() / name).string(), m);
    }
}

void BM_SerReadFrames(benchmark::State& state)
{
    SerFile ser;
    if (SerOpen(SerPath().u16string(), ser) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    // The viewer hands each frame back once the next one is shown.
    PackedDibPtr dib;
    for (auto _ : state) {
        SerRecycleFrame(ser, std::move(dib));
        dib = SerReadFrame(ser, SerMoveFirst);
        for (int f = 1; f < kSerFrames; ++f) {
            PackedDibPtr next = SerReadFrame(ser, SerMoveNext);
            SerRecycleFrame(ser, std::move(dib));
            dib = std::move(next);
            // Check: the top-left sample of frame f is f (stored in the last row).
            uint16_t v;
            std::memcpy(&v, DibStoredRow(dib.get(), kSerHeight - 1), 2);
            if (!dib || v != f)
                state.SkipWithError("wrong frame");
        }
        benchmark::DoNotOptimize(dib.get());
    }
    state.SetItemsProcessed(state.iterations() * kSerFrames);
}

void BM_PlainReadFrames(benchmark::State& state)
{
    const int fd = ::open(SerPath().c_str(), O_RDONLY);
    const size_t frameBytes = size_t(kSerWidth) * kSerHeight * 2;
    std::vector<uint8_t> buffer(frameBytes);
    for (auto _ : state) {
        for (int f = 0; f < kSerFrames; ++f) {
            if (::pread(fd, buffer.data(), frameBytes, 178 + off_t(f) * off_t(frameBytes)) !=
                ssize_t(frameBytes))
                state.SkipWithError("short read");
            if (buffer[0] != f)
                state.SkipWithError("wrong frame");
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations() * kSerFrames);
}

// The floor a frame read is held to: the read of the file's bytes plus a
// copy of as many bytes as the 48-bit image holds.
void BM_PlainReadCopyFrames(benchmark::State& state)
{
    const int fd = ::open(SerPath().c_str(), O_RDONLY);
    const size_t frameBytes = size_t(kSerWidth) * kSerHeight * 2;
    const size_t imageBytes = size_t(kSerWidth) * kSerHeight * 6;
    std::vector<uint8_t> buffer(frameBytes);
    std::vector<uint8_t> from(imageBytes, 1), to(imageBytes);
    for (auto _ : state) {
        for (int f = 0; f < kSerFrames; ++f) {
            if (::pread(fd, buffer.data(), frameBytes, 178 + off_t(f) * off_t(frameBytes)) !=
                ssize_t(frameBytes))
                state.SkipWithError("short read");
            std::memcpy(to.data(), from.data(), imageBytes);
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::DoNotOptimize(to.data());
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations() * kSerFrames);
}

// The browser window as the program first opens it: the browse view inside the main frame's
// default size (1280 x 800 at 96 dpi) with its default panes, measured in the running program
// (Xvfb, 96 dpi): a viewport of 1000 x 491 pixels beside a 15-pixel vertical scroll bar. The
// first screen is every cell of the large-icon grid (ComputeBrowseLayout) that shows in it,
// the last row partly: 8 columns x 4 rows.
constexpr int32_t kFirstScreenClientWidth = 1000;
constexpr int32_t kFirstScreenClientHeight = 491;
constexpr int32_t kScrollBarWidth = 15;

int64_t FirstScreenCount()
{
    const BrowseGeometry g = MakeBrowseGeometry(true, [](int32_t v) { return v; });
    BrowseLayoutInput in;
    in.count = g_imageCount;
    in.clientWidth = kFirstScreenClientWidth;
    in.clientHeight = kFirstScreenClientHeight;
    in.vScrollWidth = kScrollBarWidth;
    in.vScrollShown = true;
    const BrowseLayout layout = ComputeBrowseLayout(in, g);
    const int64_t visibleRows = (int64_t(kFirstScreenClientHeight) + g.cellHeight - 1) / g.cellHeight;
    return std::min<int64_t>(int64_t(layout.columns) * visibleRows, g_imageCount);
}

// The folder's files in the browser's default order (by name).
std::vector<fs::path> ImageFiles()
{
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(ImageFolder()))
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Cold start for both sides: the files' pages leave the page cache, so every decode reads
// from the disk.
void DropFromPageCache(const std::vector<fs::path>& files)
{
    for (const auto& f : files) {
        const int fd = ::open(f.c_str(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

using Clock = std::chrono::steady_clock;

// Notes when the first `wanted` thumbnails arrived (the loader starts at the top row and goes
// in list order) and when the pass completed.
class PassView : public BrowseViewSink {
public:
    explicit PassView(int64_t wanted = 0) : wanted_(wanted) {}
    void InvalidateBrowseItem(const CellRect&) override
    {
        if (++made_ == wanted_)
            firstScreen_ = Clock::now();
    }
    void PostPassComplete() override
    {
        std::lock_guard<std::mutex> g(m);
        done = true;
        cv.notify_all();
    }
    int32_t FirstVisibleIndex() override { return 0; }
    void LayOut() override {}
    void MarkNeedsSort() override {}
    void RepaintAll() override {}
    void Wait()
    {
        std::unique_lock<std::mutex> g(m);
        cv.wait_for(g, std::chrono::minutes(10), [&] { return done; });
    }
    Clock::time_point FirstScreen() const { return firstScreen_; }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;

private:
    int64_t wanted_;
    std::atomic<int64_t> made_{0};
    Clock::time_point firstScreen_{};
};

struct PassTimes {
    size_t made = 0;          // items with a large thumbnail of the expected size
    double firstScreen = 0.0; // seconds from the folder load to the first screen's thumbnails
    double whole = 0.0;       // seconds from the folder load to the pass's end
};

// One full loader pass over the folder, timed from the folder load (the service is running
// already, as it is from the program's start).
PassTimes ThumbnailPass(const fs::path& cache, int64_t firstScreen = 0)
{
    PassView view(firstScreen);
    ThumbnailService service;
    ThumbnailServiceConfig config;
    config.cacheFolder = cache;
    config.extensionEnabled = [](const std::u16string& e) { return e == u"jpg" || e == u"tif"; };
    // Measured at normal priority: on a shared, busy machine an idle-priority
    // loader would mostly measure the other work.
    config.idlePriority = false;
    service.InitThumbnailService(config);
    service.SetBrowseView(&view);
    service.SetBrowseFolder(ImageFolder().u16string());
    const Clock::time_point start = Clock::now();
    service.LoadBrowseFolder();
    view.Wait();
    PassTimes t;
    t.whole = std::chrono::duration<double>(Clock::now() - start).count();
    if (firstScreen > 0)
        t.firstScreen = std::chrono::duration<double>(view.FirstScreen() - start).count();
    std::lock_guard<std::recursive_mutex> g(service.BrowseLock());
    for (const auto& item : service.Items())
        t.made += item->largePixels && item->largeWidth == 96 && item->largeHeight == 72;
    return t;
}

void BM_ThumbnailPassCold(benchmark::State& state)
{
    const fs::path cache = g_root / "cache";
    const std::vector<fs::path> files = ImageFiles();
    for (auto _ : state) {
        fs::remove_all(cache);
        DropFromPageCache(files);
        const PassTimes t = ThumbnailPass(cache);
        if (t.made != size_t(g_imageCount))
            state.SkipWithError("missing thumbnails");
        state.SetIterationTime(t.whole);
    }
    state.SetItemsProcessed(state.iterations() * g_imageCount);
}

// The time until the thumbnails of the default window's first screen are there.
void BM_ThumbnailFirstScreenCold(benchmark::State& state)
{
    const fs::path cache = g_root / "cache";
    const std::vector<fs::path> files = ImageFiles();
    const int64_t n = FirstScreenCount();
    for (auto _ : state) {
        fs::remove_all(cache);
        DropFromPageCache(files);
        const PassTimes t = ThumbnailPass(cache, n);
        if (t.made != size_t(g_imageCount) || t.firstScreen <= 0.0)
            state.SkipWithError("missing thumbnails");
        state.SetIterationTime(t.firstScreen);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ThumbnailPassWarm(benchmark::State& state)
{
    const fs::path cache = g_root / "cache";
    ThumbnailPass(cache); // fills the cache
    for (auto _ : state) {
        if (ThumbnailPass(cache).made != size_t(g_imageCount))
            state.SkipWithError("missing thumbnails");
    }
    state.SetItemsProcessed(state.iterations() * g_imageCount);
}

// The peer on one thread, as our loader: OpenCV's reduced decode of the first `count` files
// in the browser's order, from a cold page cache. OpenCV's own worker threads (its resize
// runs on them) are off, so both sides use one thread.
void ImreadReduced8(benchmark::State& state, int64_t count, bool cold)
{
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    std::vector<fs::path> all = ImageFiles();
    const std::vector<fs::path> files(all.begin(), all.begin() + std::min<int64_t>(count, int64_t(all.size())));
    for (auto _ : state) {
        if (cold)
            DropFromPageCache(all);
        const Clock::time_point start = Clock::now();
        for (const auto& f : files) {
            const cv::Mat m = cv::imread(f.string(), cv::IMREAD_REDUCED_COLOR_8);
            if (m.cols != 128)
                state.SkipWithError("decode failed");
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    cv::setNumThreads(threads);
    state.SetItemsProcessed(state.iterations() * int64_t(files.size()));
}

void BM_ImreadReduced8(benchmark::State& state)
{
    ImreadReduced8(state, g_imageCount, true);
}

void BM_ImreadReduced8FirstScreen(benchmark::State& state)
{
    ImreadReduced8(state, FirstScreenCount(), true);
}

void BM_ImreadReduced8Warm(benchmark::State& state)
{
    ImreadReduced8(state, g_imageCount, false);
}

// Keeps each benchmark's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    if (const char* n = std::getenv("ORB_BENCH_IMAGES"))
        g_imageCount = std::max(1, std::atoi(n));
    g_root = fs::temp_directory_path() / ("orb_bench_files_" + std::to_string(::getpid()));
    fs::create_directories(g_root);
    MakeSerFile();
    MakeImages();
    // Written out once, so dropping the files from the page cache leaves nothing dirty behind.
    ::sync();
    std::printf("first screen: %lld thumbnails\n", static_cast<long long>(FirstScreenCount()));
    MakeFitsFiles();

    benchmark::RegisterBenchmark("SerReadFrames", BM_SerReadFrames)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PlainReadFrames", BM_PlainReadFrames)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PlainReadCopyFrames", BM_PlainReadCopyFrames)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ThumbnailPassCold", BM_ThumbnailPassCold)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("ThumbnailFirstScreenCold", BM_ThumbnailFirstScreenCold)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("ThumbnailPassWarm", BM_ThumbnailPassWarm)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("ImreadReduced8", BM_ImreadReduced8)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("ImreadReduced8FirstScreen", BM_ImreadReduced8FirstScreen)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("ImreadReduced8Warm", BM_ImreadReduced8Warm)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(2);
    benchmark::RegisterBenchmark("FitsRead", BM_FitsRead, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CfitsioRead", BM_CfitsioRead, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FitsReadGzip", BM_FitsRead, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CfitsioReadGzip", BM_CfitsioRead, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto find = [&](const std::string& prefix) {
        // With repetitions, the median of them. The names carry the iteration count before the
        // aggregate's suffix ("…/iterations:2_median"), and the mean, deviation and variation
        // sort before the median: only a median or a plain run is a time.
        const auto ends = [](const std::string& s, const std::string& tail) {
            return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
        };
        double plain = 0.0;
        for (const auto& [name, t] : reporter.seconds) {
            if (name.rfind(prefix, 0) != 0 || (name.size() > prefix.size() && name[prefix.size()] != '/'))
                continue;
            if (ends(name, "_median"))
                return t;
            if (!ends(name, "_mean") && !ends(name, "_stddev") && !ends(name, "_cv"))
                plain = t;
        }
        return plain;
    };
    auto ratio = [&](const char* a, const char* b) {
        const double x = find(a), y = find(b);
        std::printf("%-24s / %-25s = %.3g\n", a, b, y > 0 ? x / y : 0.0);
    };
    ratio("SerReadFrames", "PlainReadFrames");
    ratio("SerReadFrames", "PlainReadCopyFrames");
    ratio("ThumbnailFirstScreenCold", "ImreadReduced8FirstScreen");
    ratio("ThumbnailPassCold", "ImreadReduced8");
    ratio("ThumbnailPassWarm", "ImreadReduced8Warm");
    ratio("FitsRead", "CfitsioRead");
    ratio("FitsReadGzip", "CfitsioReadGzip");
    fs::remove_all(g_root);
    return 0;
}
