// put_Option and get_Option on emulated cameras: ranges, S_FALSE for values in force, options
// that need a stopped camera, restarting options and the binning mode kept across a restart.
#include "CameraRig.h"

#include <atomic>

using namespace pelmora;
using namespace pelmora::camera_test;

namespace {

// Drives put_Option and get_Option through the exported calls on emulated cameras, checking the
// result codes as well as the values read back. The first test runs a table in order on a stopped
// camera; the others set options around or during a stream, because acceptance also depends on
// whether the camera runs and on which thread asks. Every test builds its own rig and camera, so
// nothing carries over between tests. The one file-level variable, g_fromCallback, is reset by its
// test before streaming starts.
struct Put {
    uint32_t option;
    int32_t value;
    HRESULT expected;
};

// Row order carries meaning here. Option 23 = 0x42 is refused with HrNotImpl at first, is accepted
// once {4, 1} has run, and still reads back as 0x42 after {4, 0}. Moving or inserting a row can
// change the results below it and the reads after the table.
TEST(CameraOptions, RangesAndValuesInForce)
{
    CameraRig rig("A");
    Camera h(rig.Open(0));
    ASSERT_NE(h.get(), nullptr);
    // In order on one camera: later rows see what earlier rows set.
    const Put puts[] = {
        {1, 499, HrInvalidArg},
        {1, 2, HrInvalidArg},
        {1, -1, HrInvalidArg},
        {1, 500, HrOk},
        {1, 500, HrFalse},
        {1, 1, HrOk},
        {2, 2, HrOk},
        {2, 2, HrFalse},
        {2, 4, HrInvalidArg},
        {12, 4, HrNotImpl},
        {12, 3, HrNotImpl},
        {12, 6, HrInvalidArg},
        {12, -1, HrInvalidArg},
        {12, 1, HrOk},
        {12, 0, HrOk},
        {23, 0x22, HrInvalidArg},
        {23, 0x42, HrNotImpl},
        {23, 0x01, HrFalse},
        {23, 0x09, HrInvalidArg},
        {23, 0x82, HrOk},
        {23, 0x82, HrFalse},
        {23, 0x02, HrOk},
        {4, 1, HrOk},
        {23, 0x42, HrOk},
        {4, 0, HrOk},
        {49, 1, HrInvalidArg},
        {49, 1025, HrInvalidArg},
        {49, 6, HrOk},
        {65, 1, HrInvalidArg},
        {65, 5, HrOk},
        {48, 1, HrOk},
        {48, 1, HrFalse},
        {24, 45, HrInvalidArg},
        {24, 180, HrOk},
        {17, 64, HrInvalidArg},
        {17, 10, HrOk},
        {41, 1, HrInvalidArg},
        {41, 8, HrOk},
        {16, 4, HrInvalidArg},
        {3, 0, HrInvalidArg},
        {54, 0, HrInvalidArg},
        {59, 0, HrInvalidArg},
        {62, 0, HrInvalidArg},
        {84, 0, HrInvalidArg},
        {85, 0, HrInvalidArg},
        {72, 0, HrNotImpl},
        {32, 0, HrNotImpl},
        {7, 1, HrNotImpl},
        {21, 1, HrNotImpl},
        {0x5000000, 0, HrInvalidArg},
        {0x1000001, 1000, HrNotImpl},
        {0x4000000, 1, HrNotImpl},
    };
    // EXPECT lets the loop go on after a mismatch, so a row that fails can make later rows fail as
    // well; start from the first one reported.
    for (const Put& p : puts)
        EXPECT_EQ(Pelmora_put_Option(h, p.option, p.value), p.expected)
            << "option " << p.option << " = " << p.value;
    int32_t v = -1;
    // The reads expect the last accepted row, not the last one tried: option 1 refused 499, 2 and
    // -1, took 500 and then 1.
    EXPECT_EQ(Pelmora_get_Option(h, 1, &v), HrOk);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(Pelmora_get_Option(h, 48, &v), HrOk);
    EXPECT_EQ(v, 1);
    // Option 65 took 5 in the table, yet cannot be read: put and get accept different sets of
    // options. Option 59 below is the opposite case, refused by put and readable by get.
    EXPECT_EQ(Pelmora_get_Option(h, 65, &v), HrInvalidArg);
    EXPECT_EQ(Pelmora_get_Option(h, 61, &v), HrInvalidArg);
    EXPECT_EQ(Pelmora_get_Option(h, 24, &v), HrOk);
    EXPECT_EQ(v, 180);
    EXPECT_EQ(Pelmora_get_Option(h, 23, &v), HrOk);
    EXPECT_EQ(v, 0x42);
    EXPECT_EQ(Pelmora_get_Option(h, 1, nullptr), HrPointer);
    EXPECT_EQ(Pelmora_get_Option(h, 31, &v), HrNotImpl);
    EXPECT_EQ(Pelmora_get_Option(h, 59, &v), HrOk);
    EXPECT_EQ(v, HrOk) << "the device opened";
    // The demosaic methods write one byte.
    uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(Pelmora_put_Option(h, 19, 2), HrOk);
    // The 0xEE fill shows how far the write reaches: a four-byte write of 2 would leave 0 in
    // bytes[1]. A caller passing an int32_t has to clear it first, or its other three bytes keep
    // their old content.
    EXPECT_EQ(Pelmora_get_Option(h, 19, reinterpret_cast<int32_t*>(bytes)), HrOk);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[1], 0xEE);
    EXPECT_EQ(Pelmora_get_Option(h, 18, reinterpret_cast<int32_t*>(bytes)), HrInvalidArg)
        << "video and still methods differ";
}

// The values 4 = 1 and 48 = 1 are accepted by the stopped camera of the test above; here the
// running stream turns them into HrUnexpected.
TEST(CameraOptions, StoppedOnlyOptionsWhileStreaming)
{
    CameraRig rig("A");
    // Declared before h so that it is destroyed after it: the callback gets a raw pointer to the
    // log, and the test does not stop the stream itself.
    EventLog events;
    Camera h(rig.Open(0));
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
    EXPECT_EQ(Pelmora_put_Option(h, 12, 2), HrUnexpected);
    EXPECT_EQ(Pelmora_put_Option(h, 4, 1), HrUnexpected);
    EXPECT_EQ(Pelmora_put_Option(h, 48, 1), HrUnexpected);
    EXPECT_EQ(Pelmora_put_Option(h, 49, 8), HrUnexpected);
    EXPECT_EQ(Pelmora_put_Option(h, 35, 0), HrUnexpected);
    EXPECT_EQ(Pelmora_put_Option(h, 22, 0), HrUnexpected);
    // Option 12 answers HrUnexpected to 2 but HrFalse to 0 in the same state, so the comparison
    // with the value in force takes precedence over the check for a running stream.
    EXPECT_EQ(Pelmora_put_Option(h, 12, 0), HrFalse) << "the value in force is no change";
}

// The camera pane sets averaging once; a restart of the stream must not turn it into a sum.
TEST(CameraOptions, BinningKeepsItsModeAcrossARestart)
{
    CameraRig rig("A");
    EventLog events;
    Camera h(rig.Open(0));
    ASSERT_EQ(Pelmora_put_eSize(h, 1), HrOk);
    ASSERT_EQ(Pelmora_put_Option(h, 23, 0x82), HrOk);
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
    // Room for the unbinned 1536 x 1024 frame of size index 1; binning by 2 brings the pulled
    // frames down to 768 x 512.
    std::vector<uint8_t> frame(1536 * 1024 * 3);
    PelmoraFrameInfo info{};
    ASSERT_TRUE(PullFrame(h, frame, &info));
    EXPECT_EQ(info.width, 768u);
    EXPECT_EQ(info.height, 512u);
    // A restarting option while streaming.
    ASSERT_EQ(Pelmora_put_Option(h, 42, 0), HrOk);
    int32_t v = 0;
    EXPECT_EQ(Pelmora_get_Option(h, 23, &v), HrOk);
    // The frame size cannot prove this: summing (0x02) and averaging (0x82) both give 768 x 512,
    // so a restart that lost the mode would show up in this value alone.
    EXPECT_EQ(v, 0x82);
    Pelmora_Flush(h);
    ASSERT_TRUE(PullFrame(h, frame, &info));
    EXPECT_EQ(info.width, 768u);
    int32_t w = 0, ht = 0;
    EXPECT_EQ(Pelmora_get_FinalSize(h, &w, &ht), HrOk);
    EXPECT_EQ(w, 768);
    EXPECT_EQ(ht, 512);
}

// Written on a camera thread and read by the test thread, hence atomic. HrOk doubles as "no
// refusal yet".
std::atomic<HRESULT> g_fromCallback{HrOk};
void TriggerFromCallback(uint32_t id, void* ctx)
{
    // The first refusal sticks, because later events no longer find HrOk. Were the put accepted,
    // each further event 4 would try again and the test would run into its time limit.
    if (id == 4 && g_fromCallback == HrOk)
        g_fromCallback = Pelmora_put_Option(static_cast<IPelmora*>(ctx), 11, 1);
}

TEST(CameraOptions, RestartingOptionFromACameraThreadIsRefused)
{
    CameraRig rig("A");
    Camera h(rig.Open(0));
    g_fromCallback = HrOk;
    // The handle itself is the callback context, which lets the callback call back into the same
    // camera.
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, TriggerFromCallback, h.get()), HrOk);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameWaitMs);
    while (g_fromCallback == HrOk && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(g_fromCallback, static_cast<HRESULT>(0x8001010Eu));
    // After the refusal the stream must still stop normally from the test's own thread.
    EXPECT_EQ(Pelmora_Stop(h), HrOk);
}

TEST(CameraOptions, SoftwareTriggerReleasesCountedFrames)
{
    CameraRig rig("A");
    EventLog events;
    Camera h(rig.Open(0));
    ASSERT_EQ(Pelmora_put_eSize(h, 1), HrOk);
    ASSERT_EQ(Pelmora_put_Option(h, 11, 1), HrOk);
    int32_t v = 0;
    EXPECT_EQ(Pelmora_get_Option(h, 11, &v), HrOk);
    EXPECT_EQ(v, 1);
    // The refused 2 leaves trigger value 1 in force; the counted triggers below rely on it.
    EXPECT_EQ(Pelmora_put_Option(h, 11, 2), HrNotImpl) << "no external trigger on model A";
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(events.Count(4), 0u) << "no frame before a trigger";
    ASSERT_EQ(Pelmora_Trigger(h, 3), HrOk);
    EXPECT_TRUE(events.Wait(4, 3));
    // Wait proves at least three frames. The extra pause gives a fourth the time to arrive, so
    // that the count of exactly 3 means something.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(events.Count(4), 3u);
    EXPECT_EQ(Pelmora_Snap(h, 0xFFFFFFFFu), HrUnexpected) << "no snap in trigger mode";
    // Pulled, the three queued frames leave room; continuous triggering fills it again.
    std::vector<uint8_t> frame(1536 * 1024 * 3);
    PelmoraFrameInfo info{};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(PullFrame(h, frame, &info)) << i;
    ASSERT_EQ(Pelmora_Trigger(h, 0xFFFF), HrOk);
    int pulled = 0;
    // The loop ends at the first failed pull, so a stalled stream reports how many frames came
    // through.
    while (pulled < 10 && PullFrame(h, frame, &info))
        ++pulled;
    EXPECT_EQ(pulled, 10) << "continuous until the next trigger call";
}

} // namespace
