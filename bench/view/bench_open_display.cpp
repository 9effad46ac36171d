// Opening an image window and its first paint, beside a plain cv::imread of the same file.
#include "platform/i18n/NumberText.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QPixmap>

#include <sys/resource.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A camera-like picture: smooth gradients with fine noise, so the JPEG is not trivial.
cv::Mat CameraPicture(int w, int h, int depth)
{
    cv::Mat m(h, w, CV_16UC3);
    // The fixed seed gives the same noise each time, so files made on different runs hold the same
    // picture.
    cv::RNG rng(7);
    for (int y = 0; y < h; ++y) {
        auto* row = m.ptr<cv::Vec3w>(y);
        // Multiplying before dividing keeps the gradient in integers: x = 3000 of 6000 gives 30000
        // plus noise. The largest sum stays below 62000, within 16 bits, and the product fits an
        // int for the 12500-pixel width used below.
        for (int x = 0; x < w; ++x)
            row[x] = cv::Vec3w(uint16_t(x * 60000 / w + rng.uniform(0, 2000)),
                               uint16_t(y * 60000 / h + rng.uniform(0, 2000)),
                               uint16_t(((x / 300 + y / 300) % 2) * 30000 + rng.uniform(0, 2000)));
    }
    if (depth == CV_8U) {
        cv::Mat eight;
        // 65535 / 257 is exactly 255, so this scale maps the full 16-bit range onto 8 bits.
        m.convertTo(eight, CV_8U, 1.0 / 257.0);
        return eight;
    }
    return m;
}

// The benchmark's files, made once per run in the temporary folder.
std::string File(const char* name, int w, int h, int depth)
{
    const fs::path p = fs::temp_directory_path() / "orb_bench_open" / name;
    // An existing file is reused by name alone, even from an earlier run. After changing the size,
    // depth or picture, use a new name or delete the old file.
    if (!fs::exists(p)) {
        fs::create_directories(p.parent_path());
        // The extension selects the format, so the name and depth must agree: TIFF keeps the
        // 16-bit samples, while the JPEG is given 8-bit ones.
        cv::imwrite(p.string(), CameraPicture(w, h, depth));
    }
    return p.string();
}

std::string Tiff24()
{
    return File("24mp16.tif", 6000, 4000, CV_16U);
}
std::string Jpeg24()
{
    return File("24mp.jpg", 6000, 4000, CV_8U);
}

void PeerImread(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        // Without IMREAD_ANYDEPTH the 16-bit TIFF would be reduced to 8 bits, and the peer would
        // deliver less than the file holds.
        cv::Mat m = cv::imread(path, cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR);
        if (m.empty())
            state.SkipWithError("imread failed");
        benchmark::DoNotOptimize(m.data);
    }
}

// A new image window loads the file and paints its first picture.
void OursOpenAndPaint(benchmark::State& state, const std::string& path)
{
    // The fit is computed for 1280 by 800, the size given to the frame below; change both
    // together.
    TheViewServices().fitZoom = [](int32_t w, int32_t h) {
        return ComputeFitZoom(FitArea{1280, 800, 0, 0, 28, 0}, w, h, true);
    };
    const QString file = QString::fromStdString(path);
    for (auto _ : state) {
        // The frame is built and destroyed inside the loop, so window creation and teardown are
        // part of the measured time.
        CScopeFrame frame(ViewStill);
        frame.resize(1280, 800);
        if (frame.view()->LoadFile(file) != 1)
            state.SkipWithError("open failed");
        // grab() renders the viewport synchronously without the window being shown, which puts the
        // first paint inside the timing.
        const QPixmap first = frame.view()->viewport()->grab();
        benchmark::DoNotOptimize(first.cacheKey());
    }
}

void Imread_Tiff16_24MP(benchmark::State& s)
{
    // The path is an argument, so a file that must first be made is written before the timed loop
    // starts.
    PeerImread(s, Tiff24());
}
void Ours_Tiff16_24MP(benchmark::State& s)
{
    OursOpenAndPaint(s, Tiff24());
}
void Imread_Jpeg_24MP(benchmark::State& s)
{
    PeerImread(s, Jpeg24());
}
void Ours_Jpeg_24MP(benchmark::State& s)
{
    OursOpenAndPaint(s, Jpeg24());
}

// Wall-clock time also covers work done on other threads, which the main thread's CPU time would
// miss.
BENCHMARK(Imread_Tiff16_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_Tiff16_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Imread_Jpeg_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ours_Jpeg_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// Scrolling a 24 MP image at 100 %: a repaint after a small scroll, beside copying the
// visible part alone.
void Ours_ScrollRepaint_24MP(benchmark::State& state)
{
    const QString file = QString::fromStdString(Jpeg24());
    CScopeFrame frame(ViewStill);
    frame.resize(1280, 800);
    frame.view()->LoadFile(file);
    frame.view()->SetZoom({3, 2});
    int step = 0;
    for (auto _ : state) {
        // Steps alternate between -40 and 40, so the position does not drift across the image
        // however many iterations run.
        frame.view()->ScrollBy({(step++ % 2) ? 40 : -40, 0});
        const QPixmap shot = frame.view()->viewport()->grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
    // Read after the loop, this describes the state left by the final repaint, not a sum over all
    // of them.
    state.counters["converted px"] = double(frame.view()->displayCache().lastConvertedPixels());
}
BENCHMARK(Ours_ScrollRepaint_24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 100 MP 16-bit image: the peak memory of the open beside the image's own size.
void Ours_Open100MP16(benchmark::State& state)
{
    const std::string path = File("100mp16.tif", 12500, 8000, CV_16U);
    const QString file = QString::fromStdString(path);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        CScopeFrame frame(ViewStill);
        frame.resize(1280, 800);
        if (frame.view()->LoadFile(file) != 1)
            state.SkipWithError("open failed");
        const QPixmap first = frame.view()->viewport()->grab();
        benchmark::DoNotOptimize(first.cacheKey());
        // The counter is set inside the loop because the frame and its cache are gone once the
        // iteration ends.
        state.counters["cache MiB"] =
            double(frame.view()->displayCache().cachedBytes()) / (1 << 20);
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // Three 16-bit channels take 6 bytes a pixel: 600,000,000 bytes, about 572 MiB.
    state.counters["image MiB"] = 12500.0 * 8000 * 6 / (1 << 20);
    // Linux reports ru_maxrss in KiB, as the highest value of the whole process. Benchmarks run
    // earlier, and making the TIFF when it is absent, count towards it too.
    state.counters["peak RSS MiB"] = double(after.ru_maxrss) / 1024.0;
}
BENCHMARK(Ours_Open100MP16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // On Unix QApplication adopts the environment's locale, so this call has to follow it.
    KeepCNumericLocale();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
