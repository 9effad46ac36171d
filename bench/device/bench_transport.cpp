// Frames per second through the USB transport (emulated link, model C and G) beside a memcpy of the
// same bytes.
#include "sdk/device/ModelTable.h"
#include "sdk/device/models/UsbCameraModels.h"
#include "sdk/platform/DeviceDirectory.h"
#include "sdk/platform/emulator/EmulatedBackend.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace pelmora;

namespace {

// Ends the whole process, so a failed check leaves no plausible figure behind. std::exit does not
// unwind the stack, so a Rig alive in the caller is not destroyed.
void Fail(const char* what)
{
    std::fprintf(stderr, "output check failed: %s\n", what);
    std::exit(1);
}

// One emulated camera of the model, free-running as fast as it is read, the
// picture drawn once: what is measured is the link and the frame read.
struct Rig {
    std::shared_ptr<emu::EmulatedBackend> backend;
    std::unique_ptr<UsbCameraModel> model;
    std::vector<uint8_t> buffer;

    Rig(char letter, bool deep)
    {
        Devices().SetBusBackend(nullptr);
        backend = emu::InstallEmulatedCameras(std::string(1, letter));
        emu::EmulatorOptions o;
        o.pacing = false;
        o.timeScale = 0;
        o.staticScene = true;
        // Set before the model is made and started, so the first frame already streams under these
        // options.
        backend->Camera(0)->SetOptions(o);
        const uint16_t pid = backend->Camera(0)->ProductId();
        model = MakeUsbCameraModel(Models().GetModel(kCameraVendorId, pid),
                                   FormatDeviceId(kFirstEmulatedIndex, pid), nullptr);
        // The chain stops at the first failure: the null test must come first because the later
        // terms dereference model, and the pixel depth is set before the camera and its stream
        // start.
        if (!model || Failed(model->InitDevice()) || Failed(model->Device().SetPixelDepth(deep)) ||
            Failed(model->StartCamera(0)) || Failed(model->Device().bLegacyInit(3)) ||
            Failed(model->Device().StartStream()))
            Fail("camera start");
        buffer.resize(model->Profile().largestFrameBuffer);
    }
    ~Rig()
    {
        // The model goes while the emulated backend is still installed; the backend member itself
        // is released only after this body.
        model.reset();
        Devices().SetEmulatedBackend(nullptr);
    }
};

void BM_Transport(benchmark::State& state, char letter, bool deep)
{
    Rig rig(letter, deep);
    GrabbedFrame f;
    // An untimed first grab keeps start-up cost out of the loop and fills f, whose width and
    // height are needed next.
    if (rig.model->GrabOneFrame(rig.buffer.data(), rig.buffer.size(), nullptr, 0, &f) != 1)
        Fail("first frame");
    const uint32_t expected = f.width * f.height * (deep ? 2 : 1);
    uint64_t frames = 0;
    for (auto _ : state) {
        if (rig.model->GrabOneFrame(rig.buffer.data(), rig.buffer.size(), nullptr, 0, &f) != 1)
            Fail("frame");
        benchmark::DoNotOptimize(rig.buffer.data());
        ++frames;
    }
    // Checked once after the loop: f describes only the last frame. The size is a lower bound, as
    // a frame may carry bytes beyond its pixels.
    if (f.bytes < expected || rig.model->Device().BadPackets() != 0)
        Fail("frame size or bad blocks");
    // Multiplies by the last frame's size, so the total relies on frames of equal length.
    state.SetBytesProcessed(static_cast<int64_t>(frames) * f.bytes);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

// The physical ceiling: copying the same bytes once, buffer to buffer.
void BM_Memcpy(benchmark::State& state, uint32_t width, uint32_t height, uint32_t bpp,
               uint32_t trailer)
{
    // Widened to size_t before multiplying. For 5440 x 3648 at 1 byte plus 60 this gives
    // 19,845,180 bytes.
    const size_t bytes = size_t{width} * height * bpp + trailer;
    std::vector<uint8_t> src(bytes, 0x5A), dst(bytes);
    uint64_t frames = 0;
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        ++frames;
    }
    // dst starts zeroed, so its last byte matches only if the copy reached the end.
    if (dst[bytes - 1] != 0x5A)
        Fail("memcpy");
    state.SetBytesProcessed(static_cast<int64_t>(frames * bytes));
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

} // namespace

// Wall time, so waiting for a frame counts in the rates too. Each transport run is paired with a
// memcpy run of the same suffix.
BENCHMARK_CAPTURE(BM_Transport, C_5440x3648_8bit, 'C', false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memcpy, C_5440x3648_8bit, 5440, 3648, 1, 60)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transport, C_5440x3648_16bit, 'C', true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memcpy, C_5440x3648_16bit, 5440, 3648, 2, 60)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transport, G_3840x2160_8bit, 'G', false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Memcpy, G_3840x2160_8bit, 3840, 2160, 1, 68)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transport, G_3840x2160_16bit, 'G', true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// 3840 x 2160 x 2 + 68 = 16,588,868 bytes per copy.
BENCHMARK_CAPTURE(BM_Memcpy, G_3840x2160_16bit, 3840, 2160, 2, 68)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
