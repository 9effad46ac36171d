// The frames a window is given after a recording began are the frames of the file: a SER
// recording of an emulated colour camera, which takes the camera's raw frames as the camera
// processes them, started while one picture is on its way through the capture thread and
// another waits in the camera. Triggered frames make the order of events fixed.
#include "platform/tesvik/CaptureSource.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/tesvik/TesvikSource.h"
#include "tests/RealTimeSlack.h"
#include "tests/platform/tesvik/FileBytes.h"
#include "tests/platform/tesvik/SdkTestParams.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace {

void RecordedFramesIgnorePost(uint64_t, uint32_t, uint64_t, int64_t) {}

// The capture thread's pre-processing hook holds each frame until the gate opens, and counts
// the frames that went through it.
struct Gate {
    std::mutex mutex;
    std::condition_variable cond;
    bool open = true;
    std::atomic<int> entered{0};
    std::atomic<int> passed{0};

    static void Hook(void* context, TesvikFrame*)
    {
        auto* g = static_cast<Gate*>(context);
        g->entered.fetch_add(1);
        std::unique_lock lock(g->mutex);
        g->cond.wait(lock, [g] { return g->open; });
        g->passed.fetch_add(1);
    }
    void Set(bool isOpen)
    {
        {
            std::lock_guard lock(mutex);
            open = isOpen;
        }
        cond.notify_all();
    }
};

} // namespace

#ifdef PELMORA_LIBRARY_PATH
TEST(RecordedFrames, FramesOnTheirWayWhenARecordingBeginsAreNotShownAsPartOfIt)
{
    const auto home = std::filesystem::temp_directory_path() / "tesvik-recorded-frames-test";
    void* sdk = LoadEmulatedSdk(home, "G");
    ASSERT_NE(sdk, nullptr) << dlerror();
    using PutOption = int32_t (*)(void*, uint32_t, int32_t);
    using Trigger = int32_t (*)(void*, uint16_t);
    using Pull = int32_t (*)(void*, void*, int32_t, int32_t, int32_t, void*);
    const auto putOption = reinterpret_cast<PutOption>(dlsym(sdk, "Pelmora_put_Option"));
    const auto trigger = reinterpret_cast<Trigger>(dlsym(sdk, "Pelmora_Trigger"));
    const auto pull = reinterpret_cast<Pull>(dlsym(sdk, "Pelmora_PullImageV3"));
    ASSERT_TRUE(putOption && trigger && pull);

    TesvikInitParams params = SdkTestParams();
    tesvik_put_poster(&RecordedFramesIgnorePost);
    ASSERT_EQ(tesvik_init(&params), 0);
    CaptureDevice* list = tesvik_enum_device();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list[0].id, nullptr);
    const TesvikHandle h = tesvik_device(0, 77, &list[0]);
    tesvik_free_dsvi(list);
    ASSERT_NE(h, 0u);
    Gate gate;
    std::unique_ptr<void, std::function<void(void*)>> closer(
        reinterpret_cast<void*>(h), [&gate](void* p) {
            gate.Set(true);
            tesvik_free(TesvikHandle(reinterpret_cast<uintptr_t>(p)));
            tesvik_fini();
        });
    ASSERT_GE(tesvik_start(h, nullptr), 0);
    auto source = TesvikFindSource(h);
    ASSERT_TRUE(source);
    void* camera = source->Interface();
    ASSERT_NE(camera, nullptr);
    ASSERT_GE(putOption(camera, 11, 1), 0) << "software trigger mode";
    ASSERT_EQ(tesvik_frame_pre(h, 1, &Gate::Hook, &gate), 0);

    // One triggered frame through, so the stream of the free-running camera has ended.
    const auto fire = [&] { return trigger(camera, 1) >= 0; };
    const auto through = [&](int n) {
        return TesvikTestWait([&] { return gate.passed.load() >= n; });
    };
    int base = gate.passed.load();
    ASSERT_TRUE(fire());
    ASSERT_TRUE(through(base + 1));
    ASSERT_TRUE(TesvikTestWait([&] { return gate.passed.load() == gate.entered.load(); }));
    base = gate.passed.load();

    // Frame A waits in the capture thread, frame B in the camera, when the recording begins.
    gate.Set(false);
    ASSERT_TRUE(fire());
    ASSERT_TRUE(TesvikTestWait([&] { return gate.entered.load() > base; }));
    ASSERT_TRUE(fire());
    ASSERT_TRUE(TesvikTestWait([&] {
        // Peeked, not taken: the picture is ready for the capture thread.
        uint8_t info[40] = {};
        return pull(camera, nullptr, 0, 24, 0, info) == 0;
    }));
    const auto file = home / "recorded.ser";
    ASSERT_EQ(tesvik_start_capture_astro(h, file.u16string().c_str(), 0, 0), 0);
    const uint64_t shownBefore = tesvik_frame_counts(h).delivered;
    gate.Set(true);
    const auto shown = [&] { return tesvik_frame_counts(h).delivered - shownBefore; };

    // Two frames taken while the file is written.
    const int afterA = base + 1;
    ASSERT_TRUE(TesvikTestWait([&] { return gate.passed.load() >= afterA; }));
    ASSERT_TRUE(fire());
    ASSERT_TRUE(TesvikTestWait([&] { return tesvik_record_stats(h).taken >= 1; }));
    ASSERT_TRUE(fire());
    ASSERT_TRUE(TesvikTestWait([&] { return tesvik_record_stats(h).taken >= 2; }));
    ASSERT_TRUE(TesvikTestWait([&] { return shown() >= tesvik_record_stats(h).taken; }));
    const uint64_t shownWhileRecording = shown();
    tesvik_stop_capture(h);

    const std::vector<uint8_t> header = ReadFileBytes(file);
    ASSERT_GE(header.size(), 178u) << "the recording kept its frames";
    int32_t frames = 0;
    std::memcpy(&frames, header.data() + 38, 4);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(uint64_t(frames), shownWhileRecording)
        << "every frame shown while recording is one of the file";
}
#endif
