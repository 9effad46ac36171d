// Recording an emulated 3840 x 2160 camera (model G) to SER and to MP4 (H.264, a fast
// preset): frames written per second beside the SDK's pull rate in the same run, frames
// dropped, and for SER the writer's time per frame beside a plain write() of the same bytes.
// Each run checks its file: the SER header's frame count equals the frames written.
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/tesvik/TesvikSource.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Fail(const char* what)
{
    std::fprintf(stderr, "output check failed: %s\n", what);
    std::exit(1);
}

void Ignore(uint64_t, uint32_t, uint64_t, int64_t) {}

struct Camera {
    TesvikHandle handle = 0;
    fs::path folder;
};

Camera& TheCamera()
{
    static Camera camera;
    return camera;
}

// The plain write of one frame's bytes: the same size, the same kind of file, same disk.
double PlainWriteSeconds(size_t bytes, int frames, const fs::path& folder)
{
    std::vector<uint8_t> data(bytes, 0x5A);
    const fs::path file = folder / "plain.bin";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("plain file");
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        size_t left = bytes;
        const uint8_t* p = data.data();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, left);
            if (n <= 0)
                Fail("plain write");
            p += n;
            left -= size_t(n);
        }
    }
    ::close(fd);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fs::remove(file);
    return s;
}

void Record(benchmark::State& state, const char* extension)
{
    Camera& cam = TheCamera();
    int32_t w = 0, h = 0;
    if (!tesvik_video_size(cam.handle, &w, &h) || w != 3840 || h != 2160)
        Fail("frame size");
    double pulled = 0, offered = 0, written = 0, dropped = 0, seconds = 0, writeSeconds = 0,
           plainSeconds = 0;
    int run = 0;
    for (auto _ : state) {
        const fs::path file = cam.folder / ("run" + std::to_string(run++) + "." + extension);
        const std::u16string path = file.u16string();
        const uint64_t d0 = tesvik_frame_counts(cam.handle).delivered;
        const auto t0 = std::chrono::steady_clock::now();
        if (tesvik_start_capture_astro(cam.handle, path.c_str(), 0, 0) < 0)
            Fail("start");
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const uint64_t d1 = tesvik_frame_counts(cam.handle).delivered;
        const double dt =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The stop waits for the writer to finish the frames it took.
        tesvik_stop_capture(cam.handle);
        const TesvikRecordStats stats = tesvik_record_stats(cam.handle);
        // Every frame the camera delivered to the recording: written, or dropped when the
        // writer was too far behind.
        offered += double(stats.taken + stats.dropped);
        pulled += double(d1 - d0);
        written += double(stats.written);
        dropped += double(stats.dropped);
        seconds += dt;
        writeSeconds += double(stats.writeNanoseconds) / 1e9;
        if (stats.written == 0)
            Fail("nothing written");
        if (std::string(extension) == "ser") {
            std::ifstream in(file, std::ios::binary);
            char header[42] = {};
            in.read(header, sizeof header);
            int32_t count = 0;
            std::memcpy(&count, header + 38, 4);
            if (uint32_t(count) != stats.written)
                Fail("SER frame count");
            if (fs::file_size(file) != 178 + uint64_t(count) * (size_t(w) * h + 8))
                Fail("SER size");
            plainSeconds += PlainWriteSeconds(size_t(w) * h, int(stats.written), cam.folder);
        }
        fs::remove(file);
        state.SetIterationTime(dt);
    }
    state.counters["sdk_pull_fps"] = pulled / seconds;
    state.counters["written_vs_pulled"] = offered > 0 ? written / offered : 0;
    state.counters["writer_fps"] = writeSeconds > 0 ? written / writeSeconds : 0;
    state.counters["dropped"] = dropped;
    if (plainSeconds > 0)
        state.counters["write_vs_plain"] = writeSeconds / plainSeconds;
}

void BM_RecordSer(benchmark::State& state)
{
    Record(state, "ser");
}
void BM_RecordMp4(benchmark::State& state)
{
    Record(state, "mp4");
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path home =
        fs::temp_directory_path() / ("bench-recording-" + std::to_string(getpid()));
    fs::create_directories(home);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("PELMORA_SYSTEM_SETTINGS", "/nonexistent/pelmora-bench.key", 1);
    setenv("PELMORA_EMULATE", "G", 1);
    void* sdk = dlopen(PELMORA_LIBRARY_PATH, RTLD_NOW);
    if (!sdk)
        Fail("SDK");
    const std::u16string sdkPath = fs::path(PELMORA_LIBRARY_PATH).u16string();
    TesvikInitParams params{};
    params.sdkLibrary = sdkPath.c_str();
    params.msgCameraEvent = 1128;
    params.msgVideoSize = 1131;
    params.msgCaptureState = 1126;
    params.msgRedraw = 2124;
    params.msgCaptureRequest = 2125;
    tesvik_put_poster(&Ignore);
    tesvik_init(&params);
    CaptureDevice* list = tesvik_enum_device();
    if (!list || !list[0].id)
        Fail("no emulated camera");
    Camera& cam = TheCamera();
    cam.folder = home;
    cam.handle = tesvik_device(1, 1, &list[0]);
    tesvik_free_dsvi(list);
    if (!cam.handle || tesvik_start(cam.handle, nullptr) < 0)
        Fail("camera start");
    // A short fixed exposure, so the camera runs at its full frame rate.
    using PutI32 = int32_t (*)(void*, int32_t);
    using PutU32 = int32_t (*)(void*, uint32_t);
    auto autoExpo = reinterpret_cast<PutI32>(dlsym(sdk, "Pelmora_put_AutoExpoEnable"));
    auto expoTime = reinterpret_cast<PutU32>(dlsym(sdk, "Pelmora_put_ExpoTime"));
    void* camera = tesvik_get_interface(cam.handle, 0);
    if (!autoExpo || !expoTime || !camera || autoExpo(camera, 0) < 0 || expoTime(camera, 10000) < 0)
        Fail("exposure");
    std::this_thread::sleep_for(std::chrono::seconds(1));

    benchmark::RegisterBenchmark("G_3840x2160/RecordSer", BM_RecordSer)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("G_3840x2160/RecordMp4", BM_RecordMp4)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tesvik_free(cam.handle);
    tesvik_fini();
    fs::remove_all(home);
    return 0;
}
