// Frames per second of an emulated 20 MP camera (model C, 5440 x 3648) through the full pull
// road (grab, pipeline, pull copy) beside the raw transport rate of the same camera in the same
// run: free-running (the link is a memory copy, the road's own ceiling shows) and at the
// camera's own frame rate (does the road keep up with the camera?).
#include "sdk/api/PelmoraExports.h"
#include "sdk/device/ModelTable.h"
#include "sdk/device/models/UsbCameraModels.h"
#include "sdk/platform/DeviceDirectory.h"
#include "sdk/platform/emulator/EmulatedBackend.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

using namespace pelmora;

namespace {

void Fail(const char* what)
{
    std::fprintf(stderr, "output check failed: %s\n", what);
    std::exit(1);
}

// One emulated model C, the picture drawn once; paced: at its own frame rate, else as fast as
// it is read.
std::shared_ptr<emu::EmulatedBackend> InstallCamera(bool paced)
{
    Devices().SetBusBackend(nullptr);
    auto backend = emu::InstallEmulatedCameras("C");
    emu::EmulatorOptions o;
    o.pacing = paced;
    o.timeScale = 0;
    o.staticScene = true;
    backend->Camera(0)->SetOptions(o);
    return backend;
}

// The transport alone: the device class reading frames into one buffer.
void BM_Transport(benchmark::State& state)
{
    const bool paced = state.range(0) != 0;
    auto backend = InstallCamera(paced);
    const uint16_t pid = backend->Camera(0)->ProductId();
    auto model = MakeUsbCameraModel(Models().GetModel(kCameraVendorId, pid),
                                    FormatDeviceId(kFirstEmulatedIndex, pid), nullptr);
    if (!model || Failed(model->InitDevice()) || Failed(model->StartCamera(0)) ||
        Failed(model->Device().bLegacyInit(3)) || Failed(model->Device().StartStream()) ||
        Failed(model->Device().WriteExposure(10000)))
        Fail("camera start");
    std::vector<uint8_t> buffer(model->Profile().largestFrameBuffer);
    GrabbedFrame f;
    uint64_t frames = 0;
    for (auto _ : state) {
        if (model->GrabOneFrame(buffer.data(), buffer.size(), nullptr, 0, &f) != 1)
            Fail("frame");
        benchmark::DoNotOptimize(buffer.data());
        ++frames;
    }
    if (f.width != 5440 || f.height != 3648)
        Fail("frame size");
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    model.reset();
    Devices().SetEmulatedBackend(nullptr);
}

struct ImageEvents {
    std::mutex mutex;
    std::condition_variable cond;
    uint64_t queued = 0;
    static void Callback(uint32_t id, void* ctx)
    {
        auto* self = static_cast<ImageEvents*>(ctx);
        if (id != 4)
            return;
        {
            std::lock_guard lock(self->mutex);
            ++self->queued;
        }
        self->cond.notify_one();
    }
};

// The whole pull road with default settings: the camera object's grab and fill threads, the
// pipeline's bands, and the caller's copy of each frame as 24-bit RGB.
void BM_PullRoad(benchmark::State& state)
{
    const bool paced = state.range(0) != 0;
    auto backend = InstallCamera(paced);
    const std::u16string id = FormatDeviceId(kFirstEmulatedIndex, backend->Camera(0)->ProductId());
    IPelmora* h = Pelmora_Open(id.c_str());
    if (h == nullptr)
        Fail("open");
    // A fixed exposure, so that the paced camera keeps its rate.
    if (Pelmora_put_AutoExpoEnable(h, 0) != HrOk || Pelmora_put_ExpoTime(h, 10000) != HrOk)
        Fail("exposure");
    ImageEvents events;
    if (Pelmora_StartPullModeWithCallback(h, &ImageEvents::Callback, &events) != HrOk)
        Fail("start");
    std::vector<uint8_t> image(size_t{5440} * 3648 * 3);
    PelmoraFrameInfo info{};
    uint64_t frames = 0;
    for (auto _ : state) {
        for (;;) {
            const HRESULT hr = Pelmora_PullImageV3(h, image.data(), 0, 24, 0, &info);
            if (hr == HrOk)
                break;
            if (hr != HrPending)
                Fail("pull");
            std::unique_lock lock(events.mutex);
            events.cond.wait_for(lock, std::chrono::milliseconds(100));
        }
        benchmark::DoNotOptimize(image.data());
        ++frames;
    }
    if (info.width != 5440 || info.height != 3648)
        Fail("pulled size");
    uint32_t grabbed = 0, ms = 0, total = 0;
    Pelmora_get_FrameRate(h, &grabbed, &ms, &total);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["grabbed"] = static_cast<double>(total);
    Pelmora_Stop(h);
    Pelmora_Close(h);
    Devices().SetEmulatedBackend(nullptr);
}

} // namespace

BENCHMARK(BM_Transport)
    ->Name("C_5440x3648_8bit/Transport")
    ->ArgName("paced")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PullRoad)
    ->Name("C_5440x3648_8bit/PullRoad")
    ->ArgName("paced")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
