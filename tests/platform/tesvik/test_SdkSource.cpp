// SDK cameras as capture sources: the emulated cameras of the real SDK through the library's
// calls, and a scripted SDK for the event and binding faults.
#include "platform/tesvik/SdkSource.h"
#include "platform/tesvik/SdkStillCalls.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikSource.h"
#include "tests/RealTimeSlack.h"
#include "tests/platform/tesvik/SdkTestParams.h"

#include <gtest/gtest.h>

#include <memory>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct SdkPosted {
    uint64_t window;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
};

struct SdkInbox {
    std::mutex mutex;
    std::condition_variable cond;
    std::deque<SdkPosted> messages;

    void Clear()
    {
        std::lock_guard lock(mutex);
        messages.clear();
    }
    void Push(SdkPosted p)
    {
        {
            std::lock_guard lock(mutex);
            messages.push_back(p);
        }
        cond.notify_all();
    }
    // The first message of that number (removed with everything before it); false at the
    // deadline.
    bool WaitFor(uint32_t message, SdkPosted* out, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex);
        const auto end = std::chrono::steady_clock::now() + limit * ORB_REAL_TIME_SLACK;
        for (;;) {
            while (!messages.empty()) {
                const SdkPosted p = messages.front();
                messages.pop_front();
                if (p.message == message) {
                    if (out)
                        *out = p;
                    return true;
                }
            }
            if (cond.wait_until(lock, end) == std::cv_status::timeout && messages.empty())
                return false;
        }
    }
};

SdkInbox& TheSdkInbox()
{
    static SdkInbox inbox;
    return inbox;
}

void SdkRecordPost(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    TheSdkInbox().Push(SdkPosted{window, message, wParam, lParam});
}

#ifdef PELMORA_LIBRARY_PATH
TEST(SdkSource, EmulatedCameraStreamsFramesAndDeliversAStill)
{
    // A fresh home each run: the camera keeps its settings there between opens.
    const auto home = std::filesystem::temp_directory_path() / "tesvik-sdk-test";
    void* sdk = LoadEmulatedSdk(home, "A");
    ASSERT_NE(sdk, nullptr) << dlerror();

    TesvikInitParams params = SdkTestParams();
    tesvik_put_poster(&SdkRecordPost);
    ASSERT_EQ(tesvik_init(&params), 0);

    CaptureDevice* list = tesvik_enum_device();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list[0].id, nullptr);
    EXPECT_EQ(list[0].kind, 1);
    const uint64_t view = 77;
    const TesvikHandle h = tesvik_device(0, view, &list[0]);
    tesvik_free_dsvi(list);
    ASSERT_NE(h, 0u);
    // Closed on every way out of the test, a failed check included: a source left open is
    // closed only at the program's exit, after the inbox it posts to has gone.
    std::unique_ptr<void, void (*)(void*)> closer(reinterpret_cast<void*>(h), [](void* p) {
        tesvik_free(TesvikHandle(reinterpret_cast<uintptr_t>(p)));
    });
    EXPECT_EQ(tesvik_get_state(h), 3); // open, not yet started
    ASSERT_GE(tesvik_start(h, nullptr), 0);
    EXPECT_EQ(tesvik_get_state(h), 1);
    EXPECT_EQ(tesvik_fpreviewing(h), 1);

    SdkPosted p{};
    ASSERT_TRUE(TheSdkInbox().WaitFor(2124, &p, std::chrono::seconds(10)));
    EXPECT_EQ(p.window, view);
    int32_t w = 0, hgt = 0;
    ASSERT_NE(tesvik_video_size(h, &w, &hgt), 0);
    const TesvikFramePtr frame = tesvik_take_frame(h);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, w);
    EXPECT_EQ(frame->height, hgt);
    EXPECT_EQ(frame->stride % 4, 0);
    // The scene's colour bars fill 84 % .. 96 % of the height in eight columns; bar 5 is red
    // and bar 6 blue. The frame's rows are blue, green, red.
    {
        const int32_t fromTop = hgt * 90 / 100;
        const uint8_t* row = frame->row(frame->topDown ? fromTop : hgt - 1 - fromTop);
        const uint8_t* red = row + 3 * (w * 11 / 16);
        const uint8_t* blue = row + 3 * (w * 13 / 16);
        EXPECT_GT(red[2], red[0] + 100) << int(red[0]) << " " << int(red[1]) << " " << int(red[2]);
        EXPECT_GT(blue[0], blue[2] + 100)
            << int(blue[0]) << " " << int(blue[1]) << " " << int(blue[2]);
    }

    // The grab: a bitmap header and bottom-up rows whose first stored row is the frame's last.
    const size_t stride = size_t(frame->stride);
    std::vector<uint8_t> buffer(40 + stride * size_t(hgt));
    uint8_t info[40] = {};
    ASSERT_NE(tesvik_grab(h, buffer.data(), info, uint32_t(buffer.size()), 0, 0, 0, 0, 0, 0), 0);
    int32_t bw = 0, bh = 0;
    uint16_t bits = 0;
    std::memcpy(&bw, buffer.data() + 4, 4);
    std::memcpy(&bh, buffer.data() + 8, 4);
    std::memcpy(&bits, buffer.data() + 14, 2);
    EXPECT_EQ(bw, w);
    EXPECT_EQ(bh, hgt);
    EXPECT_EQ(bits, 24);
    // Too small a buffer is refused rather than overrun.
    EXPECT_EQ(tesvik_grab(h, buffer.data(), info, uint32_t(buffer.size() - 1), 0, 0, 0, 0, 0, 0),
              0);

    if (tesvik_can_grab_still(h)) {
        ASSERT_NE(tesvik_grab_still(h, 0, 2), 0);
        EXPECT_EQ(tesvik_grab_still(h, 0, 2), 0); // one still at a time
        ASSERT_TRUE(TheSdkInbox().WaitFor(2125, &p, std::chrono::seconds(10)));
        EXPECT_EQ(p.lParam, 2); // the mode comes back
        int32_t sw = 0, sh = 0;
        ASSERT_NE(tesvik_still_size(h, &sw, &sh), 0);
        std::vector<uint8_t> still(40 + size_t(((sw * 24 + 31) / 32) * 4) * size_t(sh));
        EXPECT_NE(tesvik_grab(h, still.data(), info, uint32_t(still.size()), 0, 1, 0, 0, 0, 0), 0);
        uint32_t flag = 0;
        std::memcpy(&flag, info + 8, 4);
        EXPECT_NE(flag & 0x8000, 0u);
    }

    // A resolution switch on the running camera: the second of Zeplo-A's two preview
    // resolutions, 1536 x 1024, reported to the view and delivered in frames.
    TheSdkInbox().Clear();
    ASSERT_NE(tesvik_put_esize(h, 1, 0, nullptr), 0);
    EXPECT_EQ(tesvik_get_state(h), 1);
    ASSERT_TRUE(TheSdkInbox().WaitFor(1131, &p, std::chrono::seconds(10)));
    EXPECT_EQ(p.wParam, 1536u);
    EXPECT_EQ(p.lParam, 1024);
    // Frames of the old size may still be in the mailbox; the new size follows them.
    TesvikFramePtr small;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < end;) {
        TesvikFramePtr f = tesvik_take_frame(h);
        if (f && f->width != 3072) {
            small = std::move(f);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, 1536);
    EXPECT_EQ(small->height, 1024);
    EXPECT_EQ(tesvik_put_esize(h, 9, 0, nullptr), 0); // no such resolution
    EXPECT_EQ(tesvik_get_state(h), 1);                // and the camera goes on

    // The camera was opened with a settings store, so its settings can be written out (the
    // camera object's slot 180); the store holds the size just chosen.
    {
        void* camera = tesvik_get_interface(h, 0);
        ASSERT_NE(camera, nullptr);
        using DumpFn = int32_t (*)(void*, const char*);
        const auto dump =
            reinterpret_cast<DumpFn>((*static_cast<void* const* const*>(camera))[180]);
        const std::string ini = (home / "exported.ini").string();
        EXPECT_EQ(dump(camera, ini.c_str()), 0);
        std::ifstream in(ini);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(text.find("PreviewSize=1"), std::string::npos) << text;
    }
    // Capture formats. RGB48 keeps 48-bit frames of the camera's bit depth beside the 24-bit
    // picture, which is their top eight bits; RAW keeps the mosaic with its code; RGB24 again
    // keeps neither.
    {
        void* cam = tesvik_get_interface(h, 0);
        using PutOption = int32_t (*)(void*, uint32_t, int32_t);
        using RawFormat = int32_t (*)(void*, uint32_t*, uint32_t*);
        const auto putOption = reinterpret_cast<PutOption>(dlsym(sdk, "Pelmora_put_Option"));
        const auto rawFormat = reinterpret_cast<RawFormat>(dlsym(sdk, "Pelmora_get_RawFormat"));
        ASSERT_TRUE(putOption && rawFormat);
        ASSERT_GE(putOption(cam, 6, 1), 0); // the camera's deepest bit depth
        uint32_t fourcc = 0, depth = 0;
        ASSERT_GE(rawFormat(cam, &fourcc, &depth), 0);
        ASSERT_EQ(depth, 14u); // model A
        const uint16_t top = uint16_t((1u << depth) - 1);
        auto waitGrab = [&](int32_t format) {
            for (int i = 0; i < 500 && !tesvik_can_grab(h, format); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return tesvik_can_grab(h, format) != 0;
        };
        EXPECT_EQ(tesvik_can_grab(h, 2), 0);
        ASSERT_EQ(tesvik_put_capture(h, 2), 0);
        EXPECT_EQ(tesvik_get_state(h), 1);
        ASSERT_TRUE(waitGrab(2));
        ASSERT_NE(tesvik_video_size(h, &w, &hgt), 0);
        const size_t stride48 = size_t(((w * 48 + 31) / 32) * 4);
        std::vector<uint8_t> deep(40 + stride48 * size_t(hgt));
        uint8_t grabInfo[40] = {};
        // The grab and the shown frame of the same pull.
        TesvikFramePtr shown;
        uint32_t sequence = 0;
        for (int i = 0; i < 50; ++i) {
            shown = tesvik_take_frame(h);
            ASSERT_NE(
                tesvik_grab(h, deep.data(), grabInfo, uint32_t(deep.size()), 2, 0, 0, 0, 0, 0), 0);
            std::memcpy(&sequence, grabInfo + 12, 4);
            if (shown && shown->sequence == sequence)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(shown && shown->sequence == sequence);
        uint16_t bitCount = 0;
        std::memcpy(&bitCount, deep.data() + 14, 2);
        EXPECT_EQ(bitCount, 42); // deep colour: 3 x 14 bits
        uint16_t most = 0;
        bool followed = true;
        for (int32_t y = 0; y < hgt; y += 37) {
            // Stored bottom-up; the shown frame top-down.
            const uint8_t* row = deep.data() + 40 + size_t(hgt - 1 - y) * stride48;
            const uint8_t* pic = shown->row(y);
            for (int32_t i = 0; i < w * 3; i += 5) {
                uint16_t v;
                std::memcpy(&v, row + 2 * i, 2);
                most = std::max(most, v);
                followed = followed && pic[i] == uint8_t(std::min(v, top) >> (depth - 8));
            }
        }
        EXPECT_LE(most, top);
        EXPECT_GT(most, 255) << "samples deeper than a byte";
        EXPECT_TRUE(followed) << "the shown picture is the top eight bits";
        EXPECT_EQ(tesvik_grab(h, deep.data(), nullptr, uint32_t(deep.size()), 1, 0, 0, 0, 0, 0), 0)
            << "no RAW frames in RGB48";
        EXPECT_EQ(tesvik_grab(h, deep.data(), nullptr, 100, 2, 0, 0, 0, 0, 0), 0) << "too small";

        ASSERT_EQ(tesvik_put_capture(h, 1), 0);
        ASSERT_TRUE(waitGrab(1));
        std::vector<uint8_t> raw(40 + size_t(w) * size_t(hgt) * 2);
        ASSERT_NE(tesvik_grab(h, raw.data(), nullptr, uint32_t(raw.size()), 1, 0, 0, 0, 0, 0), 0);
        uint32_t code = 0;
        std::memcpy(&bitCount, raw.data() + 14, 2);
        std::memcpy(&code, raw.data() + 16, 4);
        EXPECT_EQ(bitCount, 14);
        // The code names the sites column by column in the rows' order. Model A streams "GRBG"
        // top row first (green, blue on the first row, red, green on the second); the grab's
        // rows are bottom-up and the height even, so its first row is red, green: "RGGB".
        EXPECT_EQ(fourcc, 0x47425247u); // "GRBG"
        EXPECT_EQ(code, 0x42474752u);   // "RGGB"
        most = 0;
        for (size_t i = 40; i + 1 < raw.size(); i += 2 * 7) {
            uint16_t v;
            std::memcpy(&v, raw.data() + i, 2);
            most = std::max(most, v);
        }
        EXPECT_LE(most, top);
        EXPECT_GT(most, 255);
        EXPECT_NE(tesvik_take_frame(h), nullptr) << "the window still gets its picture";

        ASSERT_EQ(tesvik_put_capture(h, 0), 0);
        EXPECT_EQ(tesvik_can_grab(h, 1), 0);
        EXPECT_EQ(tesvik_can_grab(h, 2), 0);
        EXPECT_TRUE(waitGrab(0));
        EXPECT_LT(tesvik_put_capture(h, 3), 0);
        ASSERT_GE(putOption(cam, 6, 0), 0);
        EXPECT_LT(tesvik_put_capture(h, 2), 0) << "8 bits give no RGB48";
    }
    // A still at the larger still resolution while the preview runs at 1536 x 1024: the still
    // arrives in 3072 x 2048.
    void* camera = tesvik_get_interface(h, 0);
    ASSERT_NE(camera, nullptr);
    ASSERT_GE(SdkStillCalls::Count(camera), 2);
    ASSERT_GE(SdkStillCalls::PutIndex(camera, 0), 0);
    {
        int32_t sw = 0, sh = 0;
        ASSERT_NE(tesvik_still_size(h, &sw, &sh), 0);
        EXPECT_EQ(sw, 3072);
        EXPECT_EQ(sh, 2048);
        TheSdkInbox().Clear();
        ASSERT_NE(tesvik_grab_still(h, 0, 0), 0);
        ASSERT_TRUE(TheSdkInbox().WaitFor(2125, &p, std::chrono::seconds(10)));
        std::vector<uint8_t> still(40 + size_t(((sw * 24 + 31) / 32) * 4) * size_t(sh));
        ASSERT_NE(tesvik_grab(h, still.data(), info, uint32_t(still.size()), 0, 1, 0, 0, 0, 0), 0);
        int32_t gw = 0, gh = 0;
        std::memcpy(&gw, still.data() + 4, 4);
        std::memcpy(&gh, still.data() + 8, 4);
        EXPECT_EQ(gw, 3072);
        EXPECT_EQ(gh, 2048);
    }
    // An index past the still resolutions is refused and the choice stays.
    EXPECT_LT(SdkStillCalls::PutIndex(camera, 7), 0);

    EXPECT_EQ(tesvik_stop(h, 0), 0);
    EXPECT_EQ(tesvik_get_state(h), 3);
    (void)closer.release();
    tesvik_free(h);
    EXPECT_EQ(tesvik_get_state(h), 0);
    EXPECT_EQ(tesvik_take_frame(h), nullptr);
    tesvik_fini();
    tesvik_put_poster(nullptr);
    dlclose(sdk);
    unsetenv("PELMORA_EMULATE");
}
#endif

// A scripted SDK camera: it raises the events the test asks for from the callback thread the
// real SDK would use.
struct Script {
    SdkCameraApi::EventCallback callback = nullptr;
    void* ctx = nullptr;
    int opened = 0, closed = 0, stopped = 0;
};
Script TheScript;

SdkCameraApi ScriptedApi()
{
    SdkCameraApi api;
    api.open = [](const char16_t*) -> void* {
        ++TheScript.opened;
        return &TheScript;
    };
    api.close = [](void*) { ++TheScript.closed; };
    api.startPull = [](void*, SdkCameraApi::EventCallback cb, void* ctx) -> int32_t {
        TheScript.callback = cb;
        TheScript.ctx = ctx;
        return 0;
    };
    api.pullImage = [](void*, void*, int32_t, int32_t, int32_t, SdkFrameInfo*) -> int32_t {
        return SdkPending;
    };
    api.stop = [](void*) -> int32_t {
        ++TheScript.stopped;
        return 0;
    };
    api.getSize = [](void*, int32_t* w, int32_t* h) -> int32_t {
        *w = 640;
        *h = 480;
        return 0;
    };
    return api;
}

TEST(SdkSource, DisconnectionIsReportedToTheViewWindow)
{
    TheScript = Script{};
    SdkInbox inbox;
    static SdkInbox* target = nullptr;
    target = &inbox;
    auto source = SdkSource::Open(
        ScriptedApi(), u"10-4000",
        [](uint32_t m, uint64_t w, int64_t l) {
            target->Push(SdkPosted{0, m, w, l});
        },
        TesvikMessages{});
    ASSERT_NE(source, nullptr);
    ASSERT_GE(source->Start(), 0);
    ASSERT_NE(TheScript.callback, nullptr);
    TheScript.callback(0x81, TheScript.ctx);
    SdkPosted p{};
    ASSERT_TRUE(inbox.WaitFor(1128, &p, std::chrono::seconds(2)));
    EXPECT_EQ(int32_t(int64_t(p.wParam)), 0x81);
    source->Stop(0x81);
    EXPECT_EQ(source->State(), 3);
    source.reset();
    EXPECT_EQ(TheScript.closed, 1);
    EXPECT_GE(TheScript.stopped, 1);
}

std::atomic<int> TriggeredFrames{0};

TEST(SdkSource, TriggeredFramesReachTheProgramsCallbackOnlyInTriggerMode)
{
    TheScript = Script{};
    SdkCameraApi api = ScriptedApi();
    // One 4 x 2 frame per image event.
    static std::atomic<int> queued{0};
    queued = 0;
    api.pullImage = [](void*, void* buffer, int32_t, int32_t, int32_t,
                       SdkFrameInfo* info) -> int32_t {
        if (queued.load() == 0)
            return SdkPending;
        info->width = 4;
        info->height = 2;
        if (buffer)
            --queued;
        return SdkOk;
    };
    SdkInbox inbox;
    static SdkInbox* target = nullptr;
    target = &inbox;
    auto source = SdkSource::Open(
        api, u"10-4000",
        [](uint32_t m, uint64_t w, int64_t l) {
            target->Push(SdkPosted{0, m, w, l});
        },
        TesvikMessages{});
    ASSERT_NE(source, nullptr);
    ASSERT_GE(source->Start(), 0);
    TriggeredFrames = 0;
    auto deliver = [&] {
        queued = 1;
        TheScript.callback(0x4, TheScript.ctx);
        ASSERT_TRUE(inbox.WaitFor(2124, nullptr, std::chrono::seconds(2)));
        source->frames().Take();
    };
    source->SetTrigger(0, [] { ++TriggeredFrames; });
    deliver();
    EXPECT_EQ(TriggeredFrames.load(), 0);
    source->SetTrigger(2, [] { ++TriggeredFrames; });
    deliver();
    EXPECT_EQ(TriggeredFrames.load(), 1);
    source->Stop(0);
}

// The scripted camera's still road: a 4 x 2 still can be pulled while stillReady is set, and
// videoEndless makes the video queue never run dry (a camera sending faster than its frames are
// converted), one frame a millisecond.
std::atomic<bool> StillReady{false};
std::atomic<bool> VideoEndless{false};
std::atomic<int32_t> StillPullAnswer{SdkOk};
std::atomic<uint32_t> StillPullWidth{4};

SdkCameraApi ScriptedStillApi()
{
    SdkCameraApi api = ScriptedApi();
    // A camera object without side interfaces (its slot table pointer is null): stills are
    // taken at the preview resolution.
    api.open = [](const char16_t*) -> void* {
        static void* noSlots = nullptr;
        ++TheScript.opened;
        return &noSlots;
    };
    api.snap = [](void*, uint32_t) -> int32_t { return 0; };
    api.pullImage = [](void*, void* buffer, int32_t still, int32_t, int32_t,
                       SdkFrameInfo* info) -> int32_t {
        if (still) {
            if (!StillReady.load())
                return SdkPending;
            info->width = 4;
            info->height = 2;
            if (!buffer)
                return SdkOk;
            StillReady = false;
            info->width = StillPullWidth.load();
            return StillPullAnswer.load();
        }
        if (!VideoEndless.load())
            return SdkPending;
        if (buffer)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        info->width = 4;
        info->height = 2;
        return SdkOk;
    };
    return api;
}

struct ScriptedStillSource {
    SdkInbox inbox;
    std::unique_ptr<SdkSource> source;

    ScriptedStillSource()
    {
        TheScript = Script{};
        StillReady = false;
        VideoEndless = false;
        StillPullAnswer = SdkOk;
        StillPullWidth = 4;
        static SdkInbox* target = nullptr;
        target = &inbox;
        source = SdkSource::Open(
            ScriptedStillApi(), u"10-4000",
            [](uint32_t m, uint64_t w, int64_t l) { target->Push(SdkPosted{0, m, w, l}); },
            TesvikMessages{});
    }
    ~ScriptedStillSource()
    {
        VideoEndless = false;
        if (source)
            source->Stop(0);
    }
    // The camera tells that a still (or a frame) is there.
    void Signal(uint32_t event) { TheScript.callback(event, TheScript.ctx); }
};

// A still the camera signals but cannot hand over ends its request: the window hears the mode
// with the reason, and the source takes the next request. Before, the request stayed open for
// good: no message, and every later still was refused as "one at a time".
TEST(SdkSource, AStillThatCannotBeTakenEndsItsRequestWithTheReason)
{
    struct Case {
        const char* what;
        bool ready;         // the still can be peeked
        int32_t answer;     // what its pull answers
        uint32_t width;     // the width its pull reports
        uint32_t reason;    // the wParam the window gets
    } cases[] = {
        {"nothing to pull", false, SdkOk, 4, 0x8000000Au},
        {"the pull fails", true, int32_t(0x8007000Eu), 4, 0x8007000Eu},
        {"the pull brings another size", true, SdkOk, 6, 0x80004005u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedStillSource s;
        ASSERT_NE(s.source, nullptr);
        ASSERT_GE(s.source->Start(), 0);
        ASSERT_TRUE(s.source->RequestStill(2));
        StillPullAnswer = c.answer;
        StillPullWidth = c.width;
        StillReady = c.ready;
        s.Signal(0x5);
        SdkPosted p{};
        ASSERT_TRUE(s.inbox.WaitFor(2125, &p, std::chrono::seconds(2)));
        EXPECT_EQ(p.wParam, c.reason);
        EXPECT_EQ(p.lParam, 2);
        EXPECT_EQ(s.source->TakeStill(), nullptr);
        // The next still is taken and arrives whole.
        StillPullAnswer = SdkOk;
        StillPullWidth = 4;
        ASSERT_TRUE(s.source->RequestStill(0));
        StillReady = true;
        s.Signal(0x5);
        ASSERT_TRUE(s.inbox.WaitFor(2125, &p, std::chrono::seconds(2)));
        EXPECT_EQ(p.wParam, 0u);
        EXPECT_EQ(p.lParam, 0);
        EXPECT_NE(s.source->TakeStill(), nullptr);
    }
}

// A camera whose video queue never runs dry (it sends faster than its frames are converted):
// the still it signals is still pulled. Before, the source pulled video frames for ever and the
// still waited behind them: no still, and the window waited for it.
TEST(SdkSource, AStillIsPulledWhileVideoFramesKeepComing)
{
    ScriptedStillSource s;
    ASSERT_NE(s.source, nullptr);
    ASSERT_GE(s.source->Start(), 0);
    VideoEndless = true;
    s.Signal(0x4);
    ASSERT_TRUE(s.inbox.WaitFor(2124, nullptr, std::chrono::seconds(2)));
    ASSERT_TRUE(s.source->RequestStill(2));
    StillReady = true;
    s.Signal(0x5);
    SdkPosted p{};
    ASSERT_TRUE(s.inbox.WaitFor(2125, &p, std::chrono::seconds(2)));
    EXPECT_EQ(p.wParam, 0u);
    EXPECT_EQ(p.lParam, 2);
    EXPECT_NE(s.source->TakeStill(), nullptr);
    // The video goes on after the still.
    s.source->frames().Take();
    ASSERT_TRUE(s.inbox.WaitFor(2124, nullptr, std::chrono::seconds(2)));
}

// A still request the window gave up: the still that comes after it is dropped without a
// message, and the next request is taken.
TEST(SdkSource, AGivenUpStillPostsNothingAndTheNextIsTaken)
{
    ScriptedStillSource s;
    ASSERT_NE(s.source, nullptr);
    ASSERT_GE(s.source->Start(), 0);
    EXPECT_FALSE(s.source->CancelStill()) << "nothing asked for yet";
    ASSERT_TRUE(s.source->RequestStill(3));
    EXPECT_TRUE(s.source->CancelStill());
    StillReady = true;
    s.Signal(0x5);
    EXPECT_FALSE(s.inbox.WaitFor(2125, nullptr, std::chrono::milliseconds(500)));
    EXPECT_EQ(s.source->TakeStill(), nullptr);
    ASSERT_TRUE(s.source->RequestStill(1));
    StillReady = true;
    s.Signal(0x5);
    SdkPosted p{};
    ASSERT_TRUE(s.inbox.WaitFor(2125, &p, std::chrono::seconds(2)));
    EXPECT_EQ(p.lParam, 1);
}

TEST(SdkSource, MissingSdkCallsGiveNoSource)
{
    // Each call the source cannot do without, left unbound in turn.
    using Clear = void (*)(SdkCameraApi&);
    const Clear clears[] = {
        [](SdkCameraApi& a) { a.open = nullptr; },
        [](SdkCameraApi& a) { a.close = nullptr; },
        [](SdkCameraApi& a) { a.startPull = nullptr; },
        [](SdkCameraApi& a) { a.pullImage = nullptr; },
        [](SdkCameraApi& a) { a.stop = nullptr; },
        [](SdkCameraApi& a) { a.getSize = nullptr; },
    };
    for (Clear clear : clears) {
        TheScript = Script{};
        SdkCameraApi api = ScriptedApi();
        clear(api);
        EXPECT_EQ(SdkSource::Open(api, u"10-4000", {}, TesvikMessages{}), nullptr);
        EXPECT_EQ(TheScript.opened, 0);
    }
    // Without a still call, a still is refused instead of called through null.
    TheScript = Script{};
    auto source = SdkSource::Open(ScriptedApi(), u"10-4000", {}, TesvikMessages{});
    ASSERT_NE(source, nullptr);
    ASSERT_GE(source->Start(), 0);
    EXPECT_FALSE(source->CanStill());
    EXPECT_FALSE(source->RequestStill(0));
}

} // namespace
