// Frame delivery: the push callback styles, the callback thread and message mode, stills from the
// stream and on the still path, raw output, rotation, the no-frame time-out and a camera that
// leaves the bus.
#include "CameraRig.h"

#include <atomic>

using namespace pelmora;
using namespace pelmora::camera_test;

namespace {

// What a push callback saw, written on the stream's side and read by the test thread, so the
// fields are touched under the mutex while a stream runs. Only PushV1 fills bits and sizeImage, as
// it alone receives a bitmap header.
struct PushLog {
    std::mutex mutex;
    std::condition_variable cond;
    int frames = 0;
    int nulls = 0;
    int stills = 0;
    uint32_t width = 0, height = 0;
    uint16_t bits = 0;
    uint32_t sizeImage = 0;

    // A call without data counts as a null and leaves the last frame's size in place. The lock
    // ends before the notification, so a woken waiter does not run straight into a held mutex.
    void Note(const void* data, uint32_t w, uint32_t h, bool snap)
    {
        {
            std::lock_guard lock(mutex);
            if (data == nullptr) {
                ++nulls;
            } else {
                ++frames;
                // A still is counted in frames as well, so frames is the total of video and
                // stills.
                stills += snap ? 1 : 0;
                width = w;
                height = h;
            }
        }
        cond.notify_all();
    }
    // The count runs from the log's creation, so frames noted before the call count too. The
    // result is false if n frames have not come within ms milliseconds.
    bool WaitFrames(int n, int ms = kFrameWaitMs)
    {
        std::unique_lock lock(mutex);
        return cond.wait_for(lock, std::chrono::milliseconds(ms), [&] { return frames >= n; });
    }
    bool WaitNull(int ms = kFrameWaitMs)
    {
        std::unique_lock lock(mutex);
        return cond.wait_for(lock, std::chrono::milliseconds(ms), [&] { return nulls > 0; });
    }
};

void PushV1(const void* data, const PelmoraBitmapInfoHeader* h, int32_t snap, void* ctx)
{
    auto* log = static_cast<PushLog*>(ctx);
    if (h != nullptr) {
        // This lock must end with the block: Note takes the same mutex, which is not recursive.
        std::lock_guard lock(log->mutex);
        log->bits = h->biBitCount;
        log->sizeImage = h->biSizeImage;
    }
    log->Note(data, h ? static_cast<uint32_t>(h->biWidth) : 0,
              h ? static_cast<uint32_t>(h->biHeight) : 0, snap != 0);
}
// Serves styles 2 and 3 alike, since both hand over the same frame record and style 3 only adds an
// event callback.
void PushV2(const void* data, const PelmoraFrameInfoV2* info, int32_t snap, void* ctx)
{
    static_cast<PushLog*>(ctx)->Note(data, info ? info->width : 0, info ? info->height : 0,
                                     snap != 0);
}
void PushV4(const void* data, const PelmoraFrameInfo* info, int32_t snap, void* ctx)
{
    static_cast<PushLog*>(ctx)->Note(data, info ? info->width : 0, info ? info->height : 0,
                                     snap != 0);
}

TEST(CameraDelivery, PushStyles)
{
    CameraRig rig("A");
    Camera h(rig.Open(0));
    ASSERT_EQ(Pelmora_put_eSize(h, 1), HrOk);
    EXPECT_EQ(Pelmora_StartPushMode(h, nullptr, nullptr), HrInvalidArg);
    // One handle goes through all four styles, so each round also checks that the camera starts
    // again after a stop.
    for (int style = 1; style <= 4; ++style) {
        PushLog log;
        EventLog events;
        HRESULT hr = HrFail;
        if (style == 1)
            hr = Pelmora_StartPushMode(h, PushV1, &log);
        else if (style == 2)
            hr = Pelmora_StartPushModeV2(h, PushV2, &log);
        else if (style == 3)
            hr = Pelmora_StartPushModeV3(h, PushV2, &log, &EventLog::Callback, &events);
        else
            hr = Pelmora_StartPushModeV4(h, PushV4, &log, &EventLog::Callback, &events);
        ASSERT_EQ(hr, HrOk) << style;
        EXPECT_TRUE(log.WaitFrames(3)) << style;
        // The log and the event log outlive this round's stream: it stops before they go.
        EXPECT_EQ(Pelmora_Snap(h, 0xFFFFFFFFu), HrOk);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameWaitMs);
        // The mutex is held only for the look at stills, never during the sleep, so the callback
        // can get in to count one. Running out of time is not an error here; the check of
        // log.stills below reports it.
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard lock(log.mutex);
                if (log.stills > 0)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The stop comes before the lock, because a callback still inside Note needs this mutex to
        // finish.
        Pelmora_Stop(h);
        std::lock_guard lock(log.mutex);
        EXPECT_EQ(log.width, 1536u) << style;
        EXPECT_EQ(log.height, 1024u) << style;
        EXPECT_GE(log.stills, 1) << style;
        // The event log is connected only in styles 3 and 4; in the other two its count stays zero
        // anyway.
        EXPECT_EQ(events.Count(4), 0u) << "no pull events in push mode";
        if (style == 1) {
            EXPECT_EQ(log.bits, 24);
            // A row is 1536 * 3 = 4608 bytes, already a multiple of four, so no padding is added
            // and the image is 4608 * 1024 = 4718592 bytes.
            EXPECT_EQ(log.sizeImage, 1536u * 3 * 1024);
        }
    }
}

TEST(CameraDelivery, CallbackThreadDeliversInOrderOffTheWorkers)
{
    CameraRig rig("A");
    EventLog events;
    Camera h(rig.Open(0));
    ASSERT_EQ(Pelmora_put_eSize(h, 1), HrOk);
    // The callback thread is chosen before the start. With the option at 1, all events must carry
    // one thread id, and not that of the test.
    ASSERT_EQ(Pelmora_put_Option(h, 48, 1), HrOk);
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
    EXPECT_TRUE(events.Wait(4, 3));
    Pelmora_Stop(h);
    const auto threads = events.Threads();
    // This has to be fatal, since front() on an empty list is undefined.
    ASSERT_FALSE(threads.empty());
    for (const auto& t : threads)
        EXPECT_EQ(t, threads.front()) << "every event on the one callback thread";
    EXPECT_NE(threads.front(), std::this_thread::get_id());
}

// Collects posted messages. The two vectors grow together under the mutex, so entry i of threads
// is the thread that posted entry i of posted.
struct Messages {
    std::mutex mutex;
    std::vector<std::pair<uint32_t, uint64_t>> posted;
    std::vector<std::thread::id> threads;
    // A static function fits the poster's plain function pointer, and the object comes back
    // through ctx. The first value, w, carries the event number and the second is expected to be
    // zero in every post.
    static void Post(void* ctx, uint32_t message, uint64_t w, int64_t l)
    {
        auto* self = static_cast<Messages*>(ctx);
        std::lock_guard lock(self->mutex);
        self->posted.emplace_back(message, w);
        self->threads.push_back(std::this_thread::get_id());
        EXPECT_EQ(l, 0);
    }
};

TEST(CameraDelivery, MessageModePostsThroughTheHook)
{
    // Both settings of option 48 must behave alike: message mode posts from a single thread other
    // than the caller's, even when the option is 0.
    for (int callbackThread : {0, 1}) {
        CameraRig rig("A");
        Messages m;
        Camera h(rig.Open(0));
        ASSERT_EQ(Pelmora_put_eSize(h, 1), HrOk);
        // On a newly opened camera, setting 0 is expected to answer HrFalse and setting 1 HrOk.
        ASSERT_EQ(Pelmora_put_Option(h, 48, callbackThread), callbackThread ? HrOk : HrFalse);
        PelmoraMessagePoster poster{&Messages::Post, &m};
        PelmoraMessagePoster empty{nullptr, nullptr};
        // A message number of 0 and a poster without a function are both refused, and neither
        // refusal may spoil the valid start that follows.
        EXPECT_EQ(Pelmora_StartPullModeWithWndMsg(h, &poster, 0), HrInvalidArg);
        EXPECT_EQ(Pelmora_StartPullModeWithWndMsg(h, &empty, 0x400), HrInvalidArg);
        ASSERT_EQ(Pelmora_StartPullModeWithWndMsg(h, &poster, 0x400), HrOk);
        std::vector<uint8_t> frame(1536 * 1024 * 3);
        PelmoraFrameInfo info{};
        EXPECT_TRUE(PullFrame(h, frame, &info));
        // The frame is queued before its event is posted from the callback thread: wait for
        // the post before stopping.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameWaitMs);
        for (;;) {
            {
                std::lock_guard lock(m.mutex);
                const bool seen = std::any_of(m.posted.begin(), m.posted.end(),
                                              [](const auto& p) { return p.second == 4; });
                // The deadline is tested together with the search, so the loop ends either way; if
                // event 4 never came, the check of image below fails.
                if (seen || std::chrono::steady_clock::now() > deadline)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Pelmora_Stop(h);
        std::lock_guard lock(m.mutex);
        ASSERT_FALSE(m.posted.empty());
        bool image = false;
        for (const auto& [message, id] : m.posted) {
            EXPECT_EQ(message, 0x400u);
            // Other events may be posted too, so it is enough that one of them is the image event,
            // 4.
            image = image || id == 4;
        }
        EXPECT_TRUE(image);
        for (const auto& t : m.threads) {
            EXPECT_NE(t, std::this_thread::get_id()) << "never posted from the caller's thread";
            EXPECT_EQ(t, m.threads.front()) << "always from the one callback thread";
        }
    }
}

TEST(CameraDelivery, StillsFromTheStreamAndTheStillPath)
{
    CameraRig rig("A");
    EventLog events;
    Camera h(rig.Open(0));
    ASSERT_EQ(Pelmora_put_eSize(h, 1), HrOk);
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
    // Sized for a full-resolution still of 3072 * 2048 * 3 = 18874368 bytes, so the same buffer
    // also takes the smaller 1536 x 1024 video frames.
    std::vector<uint8_t> frame(3072 * 2048 * 3);
    PelmoraFrameInfo info{};
    // A request for zero stills and one for resolution index 7 are refused before any valid
    // request is made, so they must not add to the still count used below.
    EXPECT_EQ(Pelmora_SnapN(h, 0xFFFFFFFFu, 0), HrInvalidArg);
    EXPECT_EQ(Pelmora_Snap(h, 7), HrInvalidArg);
    // Video frames that came before a request hold back-end records until pulled, and the
    // stream waits for free records: a wait for stills keeps pulling them.
    const auto waitStills = [&](unsigned n) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameWaitMs);
        // The loop pulls with the still argument at 0, which takes video frames only and leaves
        // the stills queued for the checks. It sleeps only when there was nothing to pull.
        while (events.Count(5) < n && std::chrono::steady_clock::now() < deadline) {
            if (Pelmora_PullImageV3(h, frame.data(), 0, 24, 0, &info) != HrOk)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return events.Count(5) >= n;
    };
    // Three from the stream.
    ASSERT_EQ(Pelmora_SnapN(h, 0xFFFFFFFFu, 3), HrOk);
    // The event count is never reset, so the targets add up over the test: 3 from the stream, then
    // 3 + 2 = 5, then 5 + 1 = 6 with the raw still.
    ASSERT_TRUE(waitStills(3));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PullFrame(h, frame, &info, 24, kFrameWaitMs, true)) << i;
        EXPECT_EQ(info.width, 1536u);
        EXPECT_NE(info.flag & 0x8000, 0u);
    }
    // Two at the full resolution on the still path, then the stream goes on.
    ASSERT_EQ(Pelmora_SnapN(h, 0, 2), HrOk);
    ASSERT_TRUE(waitStills(5));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PullFrame(h, frame, &info, 24, kFrameWaitMs, true)) << i;
        EXPECT_EQ(info.width, 3072u);
        EXPECT_EQ(info.height, 2048u);
    }
    // A raw still: the samples of the full frame, 8 bits each.
    ASSERT_EQ(Pelmora_SnapR(h, 0, 1), HrOk);
    ASSERT_TRUE(waitStills(6));
    // The still argument is 1 and the bit count 0, as the frame is raw and not converted to 24
    // bits.
    ASSERT_EQ(Pelmora_PullImageV3(h, frame.data(), 1, 0, 0, &info), HrOk);
    EXPECT_EQ(info.width, 3072u);
    Pelmora_Flush(h);
    ASSERT_TRUE(PullFrame(h, frame, &info));
    EXPECT_EQ(info.width, 1536u);
    // All six stills were pulled above, so none may be pending, even though the video is still
    // running.
    EXPECT_EQ(Pelmora_PullImageV3(h, frame.data(), 1, 24, 0, &info), HrPending);
}

// Digital binning holds for stills as for video: a still at the full resolution comes binned,
// processed and raw, its size that of the resolution divided by the factor (to even), so that a
// file that names the binning holds binned pixels.
TEST(CameraDelivery, StillsOnTheStillPathAreBinnedLikeTheVideo)
{
    CameraRig rig("A");
    EventLog events;
    Camera h(rig.Open(0));
    ASSERT_EQ(Pelmora_put_eSize(h, 1), HrOk);
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
    std::vector<uint8_t> frame(3072 * 2048 * 3);
    PelmoraFrameInfo info{};
    // Waits until n stills have been announced since the start, draining video meanwhile, then
    // pulls one still. The record is cleared first so that the sizes checked belong to the still
    // and not to the last video frame; if the still never came, nothing is pulled.
    const auto stillOf = [&](bool raw, unsigned n) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameWaitMs);
        while (events.Count(5) < n && std::chrono::steady_clock::now() < deadline) {
            if (Pelmora_PullImageV3(h, frame.data(), 0, 24, 0, &info) != HrOk)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        info = {};
        return events.Count(5) >= n &&
               Pelmora_PullImageV3(h, frame.data(), 1, raw ? 0 : 24, 0, &info) == HrOk;
    };
    // The factor is the low four bits of the option value. For 0x83 it is 3: 3072 / 3 = 1024, and
    // 2048 / 3 = 682 after rounding down, which is already even.
    const struct {
        int32_t binning;
        uint32_t width, height; // 3072 x 2048 divided by the factor, rounded down to even
    } cases[] = {{2, 1536, 1024}, {0x83, 1024, 682}, {4, 768, 512}};
    // Counts requests across all cases, because the event count is cumulative: 1 and 2 for the
    // first binning, 3 and 4 for the second, 5 and 6 for the third.
    unsigned stills = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(Pelmora_put_Option(h, 23, c.binning), HrOk) << c.binning;
        ASSERT_TRUE(PullFrame(h, frame, &info)) << c.binning;
        // Integer division followed by / 2 * 2 rounds down to even; the widths are 768, 512 and
        // 384 for the factors 2, 3 and 4.
        EXPECT_EQ(info.width, 1536u / (c.binning & 0xF) / 2 * 2) << "the video is binned";
        ASSERT_EQ(Pelmora_SnapN(h, 0, 1), HrOk);
        ASSERT_TRUE(stillOf(false, ++stills)) << c.binning;
        EXPECT_EQ(info.width, c.width) << c.binning;
        EXPECT_EQ(info.height, c.height) << c.binning;
        ASSERT_EQ(Pelmora_SnapR(h, 0, 1), HrOk);
        ASSERT_TRUE(stillOf(true, ++stills)) << c.binning;
        EXPECT_EQ(info.width, c.width) << "raw, " << c.binning;
        EXPECT_EQ(info.height, c.height) << "raw, " << c.binning;
    }
}

TEST(CameraDelivery, RawOutputAndRotation)
{
    CameraRig rig("A");
    EventLog events;
    Camera h(rig.Open(0));
    ASSERT_EQ(Pelmora_put_eSize(h, 1), HrOk);
    ASSERT_EQ(Pelmora_put_Option(h, 4, 1), HrOk);
    uint32_t fourcc = 0, bits = 0;
    ASSERT_EQ(Pelmora_get_RawFormat(h, &fourcc, &bits), HrOk);
    // The code holds its letters from the lowest byte up: 0x47, 0x52, 0x42, 0x47 are G, R, B, G.
    EXPECT_EQ(fourcc, 0x47425247u) << "GRBG, model A's pattern";
    EXPECT_EQ(bits, 8u);
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
    std::vector<uint8_t> frame(1536 * 1024 * 3);
    PelmoraFrameInfo info{};
    ASSERT_TRUE(PullFrame(h, frame, &info, 8));
    EXPECT_EQ(info.width, 1536u);
    // Wait (peeking) until the next frame is queued, then pull it into too narrow a pitch.
    for (int i = 0; i < 1000 && Pelmora_PullImageV3(h, nullptr, 0, 8, 0, &info) == HrPending; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // A raw row takes 1536 bytes at 8 bits a sample, so a pitch of 1 cannot hold it.
    EXPECT_EQ(Pelmora_PullImageV3(h, frame.data(), 0, 8, 1, &info), HrOutOfMemory)
        << "a pitch below the row";
    // Raw output and rotation are changed with the stream stopped, and the next start picks them
    // up.
    Pelmora_Stop(h);
    ASSERT_EQ(Pelmora_put_Option(h, 4, 0), HrOk);
    ASSERT_EQ(Pelmora_put_Option(h, 24, 90), HrOk);
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
    ASSERT_TRUE(PullFrame(h, frame, &info));
    // A quarter turn swaps the sides, 1536 x 1024 becoming 1024 x 1536. The byte count is the
    // same, so the buffer still fits.
    EXPECT_EQ(info.width, 1024u);
    EXPECT_EQ(info.height, 1536u);
}

TEST(CameraDelivery, NoFrameTimeout)
{
    CameraRig rig("A");
    // Declared before the camera handle, so it is destroyed after it and the callback's target
    // outlives the stream, which this test does not stop itself.
    EventLog events;
    Camera h(rig.Open(0));
    ASSERT_EQ(Pelmora_put_eSize(h, 1), HrOk);
    ASSERT_EQ(Pelmora_put_Option(h, 1, 500), HrOk);
    // The camera sends nothing for 3.5 s before its fifth frame: the read gives up after its own
    // time-out of the exposure + 3 s, and by then no frame has come for more than 500 ms.
    rig.Faults(0, {{4, emu::FaultKind::Timeout, 3500}});
    // The fault is set before the start, so its frame number counts from the beginning of this
    // stream.
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
    std::vector<uint8_t> frame(1536 * 1024 * 3);
    PelmoraFrameInfo info{};
    // Three good frames come first, which shows that the time-out is raised by the later gap and
    // not by a stream that never ran.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(PullFrame(h, frame, &info));
    EXPECT_TRUE(events.Wait(0x82, 1)) << "time-out reported";
}

TEST(CameraDelivery, LostCameraEndsTheStreamOnce)
{
    CameraRig rig("A");
    EventLog events;
    Camera h(rig.Open(0));
    ASSERT_EQ(Pelmora_put_eSize(h, 1), HrOk);
    rig.Faults(0, {{5, emu::FaultKind::Disconnect, 0}});
    // Declared after the handle and so destroyed before it, which is why the test has to stop the
    // stream itself at the end.
    PushLog log;
    ASSERT_EQ(Pelmora_StartPushModeV4(h, PushV4, &log, &EventLog::Callback, &events), HrOk);
    EXPECT_TRUE(log.WaitNull()) << "the callback hears of the end once, with no data";
    // Either event is accepted as the report of the loss. The count of 0x80 is looked at only
    // after the wait for 0x81 has failed.
    EXPECT_TRUE(events.Wait(0x81, 1) || events.Count(0x80) == 1);
    // Leaves time for a second null call to arrive, without which the check for exactly one would
    // prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.nulls, 1);
    int16_t t = 0;
    EXPECT_EQ(Pelmora_get_Temperature(h, &t), HrNotImpl);
    // Stopping must still succeed when the camera has already gone.
    EXPECT_EQ(Pelmora_Stop(h), HrOk);
}

} // namespace
