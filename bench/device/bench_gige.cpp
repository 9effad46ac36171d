// Frames per second and reassembly CPU per frame of a GigE stream at model G's geometry over
// loopback, beside a memcpy of the same frame bytes.
#include "sdk/device/gige/GImpl.h"
#include "sdk/device/gige/GMngr.h"
#include "sdk/platform/emulator/GigeLoopbackServer.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace pelmora;

namespace {

constexpr uint32_t kWidth = 3840;
constexpr uint32_t kHeight = 2160;
constexpr uint64_t kFrameBytes = uint64_t{kWidth} * kHeight * 2; // 12-bit samples in two bytes

void Fail(const char* what)
{
    std::fprintf(stderr, "output check failed: %s\n", what);
    std::exit(1);
}

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// One emulated model-G camera streaming its picture (drawn once) as fast as
// the host acknowledges, 8000-byte payloads, into a GigE device whose front
// buffers come from a small pool, as the camera object's ring lends them:
// taken while a frame arrives, back when it is done or given up.
struct Rig {
    std::unique_ptr<emu::GigeLoopbackServer> server;
    std::unique_ptr<gige::GImpl> device;
    std::vector<uint8_t> buffers[6];
    std::vector<uint8_t*> free;
    std::mutex mutex;
    std::condition_variable cv;
    uint64_t frames = 0;
    uint64_t failed = 0;
    double cpu = 0; // the stream thread's CPU time at the last frame

    explicit Rig(double linkBytesPerSecond)
    {
        emu::GigeCameraSpec spec;
        spec.letter = 'G';
        spec.staticScene = true;
        spec.linkBytesPerSecond = linkBytesPerSecond;
        server = emu::GigeLoopbackServer::Start({spec});
        if (!server)
            Fail("emulated camera");
        gige::SetGigeAdapterOverride(server->Override(9000));
        if (gige::gige_init({}) != HrOk)
            Fail("engine");
        std::shared_ptr<gige::GCam> cam;
        for (int i = 0; i < 300 && !cam; ++i) {
            cam = gige::gige_find(server->Description(0).id);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!cam || cam->PayloadSize() != 8000)
            Fail("discovery");
        device = std::make_unique<gige::GImpl>(cam, nullptr);
        for (auto& b : buffers) {
            b.assign(device->Values().maxRawFrameBytes, 0);
            free.push_back(b.data());
        }
        device->Open(
            [this](gige::GigeFrameBuffer& b) {
                std::lock_guard lock(mutex);
                if (free.empty())
                    return false;
                b.data = free.back();
                free.pop_back();
                b.capacity = buffers[0].size();
                b.pixelFormat = 2;
                return true;
            },
            [this](bool ok, gige::GigeFrameBuffer& b) {
                std::lock_guard lock(mutex);
                ok ? ++frames : ++failed;
                free.push_back(b.data);
                cpu = ThreadCpuSeconds();
                cv.notify_all();
            },
            [this](gige::GigeFrameBuffer& b) {
                std::lock_guard lock(mutex);
                free.push_back(b.data);
            });
        if (device->StartCamera(0) != HrOk)
            Fail("start");
    }
    ~Rig()
    {
        device->StopCamera();
        device.reset();
        gige::gige_fini();
        gige::SetGigeAdapterOverride(std::nullopt);
    }
    // Waits for the frame after `after`; the count and the stream thread's CPU time.
    std::pair<uint64_t, double> Next(uint64_t after)
    {
        std::unique_lock lock(mutex);
        if (!cv.wait_for(lock, std::chrono::seconds(10), [&] { return frames > after; }))
            Fail("no frame");
        return {frames, cpu};
    }
};

void BM_GigeStream(benchmark::State& state, double linkBytesPerSecond)
{
    Rig rig(linkBytesPerSecond);
    auto [count, cpu0] = rig.Next(0);
    const uint64_t first = count;
    double cpu = cpu0;
    for (auto _ : state)
        std::tie(count, cpu) = rig.Next(count);
    const uint64_t frames = count - first;
    if (rig.failed != 0)
        Fail("frames of the wrong length");
    gige::GigeStreamStatistics s;
    rig.device->GetTransportStatistics(&s);
    state.SetBytesProcessed(static_cast<int64_t>(frames * kFrameBytes));
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["cpu_ms_per_frame"] = frames ? (cpu - cpu0) * 1e3 / frames : 0;
    state.counters["lost_packets"] = static_cast<double>(s.lost);
}
// As fast as loopback carries the packets (the receiver overruns and resends repair it), and at
// the pace of a 10 Gb/s link.
BENCHMARK_CAPTURE(BM_GigeStream, loopback, 0.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_GigeStream, link10G, 1.2e9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

// The physical ceiling of the host's side: copying the frame once, buffer to buffer.
void BM_MemcpyFrame(benchmark::State& state)
{
    std::vector<uint8_t> from(kFrameBytes + 16, 0x5A), to(kFrameBytes + 16, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    if (to[kFrameBytes / 2] != 0x5A)
        Fail("memcpy");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * from.size()));
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
