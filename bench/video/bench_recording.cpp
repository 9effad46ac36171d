// Recording an emulated 3840 x 2160 camera (model G) to SER and to MP4 (H.264, a fast
// preset): frames written per second beside the SDK's pull rate in the same run, frames
// dropped, and the SER write path (mosaic, frames, time stamps, header) beside a plain write()
// of the same bytes, both back to back; medians of the repetitions. Each run checks its file: the
// SER header's frame count equals the frames written.
#include "platform/tesvik/RecordFileWriter.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/tesvik/TesvikSource.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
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
    fs::path folder;  // the recordings
    fs::path scratch; // the write-path comparison
};

Camera& TheCamera()
{
    static Camera camera;
    return camera;
}

// The plain write of one frame's bytes: the same size, the same kind of file, same disk.
double PlainWriteSeconds(size_t bytes, int frames, const fs::path& folder, bool durable)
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
    if (durable && ::fdatasync(fd) != 0)
        Fail("plain sync");
    ::close(fd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The SER write path on its own: `frames` pictures back to back through the recording's SER
// writer, from the first write until the file is complete.
double SerWriteSeconds(const TesvikFrame& frame, int frames, const fs::path& folder, bool durable)
{
    const fs::path file = folder / "path.ser";
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<RecordFileWriter> writer =
        OpenSerWriter(file.string(), frame.width, frame.height);
    if (!writer)
        Fail("SER writer");
    for (int i = 0; i < frames; ++i)
        if (!writer->Write(frame, 0))
            Fail("SER write");
    if (!writer->Finish())
        Fail("SER finish");
    writer.reset();
    if (durable) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 || ::fdatasync(fd) != 0)
            Fail("SER sync");
        ::close(fd);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Waits until the camera has delivered `frames` more frames; false after `limit`.
bool WaitForFrames(TesvikHandle handle, uint64_t frames, std::chrono::seconds limit)
{
    const uint64_t start = tesvik_frame_counts(handle).delivered;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (tesvik_frame_counts(handle).delivered - start < frames) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// A recording lasts at least this long and until the camera delivered this many frames to it:
// on a loaded machine the emulated camera slows down, and a fixed short window could close
// before its first frame.
constexpr auto MinRecordTime = std::chrono::seconds(3);
constexpr uint32_t MinRecordFrames = 10;
constexpr auto MaxRecordTime = std::chrono::seconds(120);

void Record(benchmark::State& state, const char* extension)
{
    Camera& cam = TheCamera();
    int32_t w = 0, h = 0;
    if (!tesvik_video_size(cam.handle, &w, &h) || w != 3840 || h != 2160)
        Fail("frame size");
    const bool ser = std::string(extension) == "ser";
    std::vector<double> pullFps, writtenShare, writerFps, vsPlain, vsPlainMemory;
    double dropped = 0;
    int run = 0;
    for (auto _ : state) {
        const fs::path file = cam.folder / ("run" + std::to_string(run++) + "." + extension);
        const std::u16string path = file.u16string();
        const uint64_t d0 = tesvik_frame_counts(cam.handle).delivered;
        const auto t0 = std::chrono::steady_clock::now();
        if (tesvik_start_capture_astro(cam.handle, path.c_str(), 0, 0) < 0)
            Fail("start");
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const auto elapsed = std::chrono::steady_clock::now() - t0;
            const TesvikRecordStats now = tesvik_record_stats(cam.handle);
            if (elapsed >= MinRecordTime && now.taken + now.dropped >= MinRecordFrames)
                break;
            if (elapsed >= MaxRecordTime)
                Fail("the camera delivered too few frames to the recording");
        }
        const uint64_t d1 = tesvik_frame_counts(cam.handle).delivered;
        const double dt =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The stop waits for the writer to finish the frames it took.
        tesvik_stop_capture(cam.handle);
        const TesvikRecordStats stats = tesvik_record_stats(cam.handle);
        if (stats.written == 0)
            Fail("nothing written");
        // Every frame the camera delivered to the recording: written, or dropped when the
        // writer was too far behind.
        const double offered = double(stats.taken + stats.dropped);
        const double writeSeconds = double(stats.writeNanoseconds) / 1e9;
        pullFps.push_back(double(d1 - d0) / dt);
        writtenShare.push_back(offered > 0 ? double(stats.written) / offered : 0);
        writerFps.push_back(writeSeconds > 0 ? double(stats.written) / writeSeconds : 0);
        dropped += double(stats.dropped);
        if (ser) {
            std::ifstream in(file, std::ios::binary);
            char header[42] = {};
            in.read(header, sizeof header);
            int32_t count = 0;
            std::memcpy(&count, header + 38, 4);
            if (uint32_t(count) != stats.written)
                Fail("SER frame count");
            if (fs::file_size(file) != 178 + uint64_t(count) * (size_t(w) * h + 8))
                Fail("SER size");
            // The write path beside a plain write() of the same bytes, back to back, two turns
            // in either order: on the recordings' disk until the data is there (both wait for
            // the disk), and into memory-backed files (the cost of the path itself).
            const TesvikFramePtr frame = tesvik_take_frame(cam.handle);
            if (!frame)
                Fail("no frame");
            const int frames = std::max<int>(int(stats.written), 20);
            for (const bool durable : {true, false}) {
                const fs::path& where = durable ? cam.folder : cam.scratch;
                double path = 0, plain = 0;
                for (int turn = 0; turn < 2; ++turn) {
                    if (turn == 0) {
                        plain += PlainWriteSeconds(size_t(w) * h, frames, where, durable);
                        path += SerWriteSeconds(*frame, frames, where, durable);
                    } else {
                        path += SerWriteSeconds(*frame, frames, where, durable);
                        plain += PlainWriteSeconds(size_t(w) * h, frames, where, durable);
                    }
                    fs::remove(where / "path.ser");
                    fs::remove(where / "plain.bin");
                }
                (durable ? vsPlain : vsPlainMemory).push_back(plain > 0 ? path / plain : 0);
            }
        }
        fs::remove(file);
        state.SetIterationTime(dt);
    }
    // Medians of the repetitions.
    state.counters["sdk_pull_fps"] = Median(pullFps);
    state.counters["written_vs_pulled"] = Median(writtenShare);
    state.counters["writer_fps"] = Median(writerFps);
    state.counters["dropped"] = dropped;
    if (!vsPlain.empty())
        state.counters["write_vs_plain"] = Median(vsPlain);
    if (!vsPlainMemory.empty())
        state.counters["write_vs_plain_mem"] = Median(vsPlainMemory);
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
    std::error_code ec;
    const fs::path shm = fs::path("/dev/shm") / ("bench-recording-" + std::to_string(getpid()));
    cam.scratch = fs::create_directories(shm, ec) ? shm : home;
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
    // The camera runs before anything is measured, however slowly a loaded machine lets it.
    if (!WaitForFrames(cam.handle, 3, std::chrono::seconds(60)))
        Fail("the camera delivers no frames");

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
    if (cam.scratch != home)
        fs::remove_all(cam.scratch);
    return 0;
}
