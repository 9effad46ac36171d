// Every (state, call) pair of the camera object: created, started and stopped, each call from a
// fresh camera in that state.
#include "CameraRig.h"

#include <functional>

using namespace pelmora;
using namespace pelmora::camera_test;

namespace {

enum class State { Created, Started, Stopped };

const char* Name(State s)
{
    return s == State::Created ? "created" : s == State::Started ? "started" : "stopped";
}

// These empty callbacks give the calls in the table a real function pointer to pass; the table
// test compares return codes and ignores what a callback receives.
void NoteEvent(uint32_t, void*) {}
void TempTintDone(int32_t, int32_t, void*) {}
void BlackDone(const uint16_t*, void*) {}
void Histogram(const float*, const float*, const float*, const float*, int32_t, void*) {}

// One row of the table: the call, the name printed when it fails, and the result expected in each
// state. The three results are positional, so a row's values must stay in the order created,
// started, stopped.
struct Call {
    const char* name;
    std::function<HRESULT(IPelmora*)> call;
    HRESULT created, started, stopped;
};

// A camera of model A in the state, with one frame queued when started.
bool Enter(IPelmora* h, State s, EventLog& events)
{
    if (s == State::Created)
        return true;
    if (Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events) != HrOk)
        return false;
    // Waiting for an event here is what puts a frame in the queue before the call under test.
    // Without it the "pull" row could run too early in the started state and get HrPending instead
    // of HrOk. The stopped state passes through here too, so it means stopped after streaming.
    if (!events.Wait(4, 1))
        return false;
    if (s == State::Stopped)
        return Pelmora_Stop(h) == HrOk;
    return true;
}

TEST(CameraStates, EveryCallInEveryState)
{
    // Short names keep each row's results readable side by side. U marks a call refused because of
    // the state, as in "resolution" with OK, U, OK: the size can change before a start and after a
    // stop, but not while streaming.
    const HRESULT U = HrUnexpected, OK = HrOk, NI = HrNotImpl, P = HrPending;
    // Room for 3072 x 2048 pixels of 3 bytes, 18874368 bytes, matching the 24 bits asked for in
    // the "pull" row. That row's lambda captures the buffer by reference, so it must outlive the
    // table.
    std::vector<uint8_t> frame(3072 * 2048 * 3);
    const Call calls[] = {
        {"start",
         [](IPelmora* h) { return Pelmora_StartPullModeWithCallback(h, NoteEvent, nullptr); }, OK,
         U, OK},
        {"stop", [](IPelmora* h) { return Pelmora_Stop(h); }, OK, OK, OK},
        {"pause", [](IPelmora* h) { return Pelmora_Pause(h, 1); }, U, OK, U},
        {"snap", [](IPelmora* h) { return Pelmora_Snap(h, 0xFFFFFFFFu); }, U, OK, U},
        {"trigger outside trigger mode", [](IPelmora* h) { return Pelmora_Trigger(h, 1); }, U, U,
         U},
        {"resolution", [](IPelmora* h) { return Pelmora_put_eSize(h, 1); }, OK, U, OK},
        {"output format", [](IPelmora* h) { return Pelmora_put_Option(h, 12, 2); }, OK, U, OK},
        {"raw output", [](IPelmora* h) { return Pelmora_put_Option(h, 4, 1); }, OK, U, OK},
        {"front buffers", [](IPelmora* h) { return Pelmora_put_Option(h, 49, 8); }, OK, U, OK},
        {"callback thread", [](IPelmora* h) { return Pelmora_put_Option(h, 48, 1); }, OK, U, OK},
        {"flat field once", [](IPelmora* h) { return Pelmora_FfcOnce(h); }, U, OK, U},
        {"dark field once", [](IPelmora* h) { return Pelmora_DfcOnce(h); }, U, OK, U},
        {"white balance once",
         [](IPelmora* h) { return Pelmora_AwbOnce(h, TempTintDone, nullptr); }, U, OK, U},
        {"black balance once", [](IPelmora* h) { return Pelmora_AbbOnce(h, BlackDone, nullptr); },
         U, OK, U},
        {"level range auto", [](IPelmora* h) { return Pelmora_LevelRangeAuto(h); }, U, OK, U},
        {"histogram", [](IPelmora* h) { return Pelmora_GetHistogram(h, Histogram, nullptr); }, U,
         OK, U},
        {"pull",
         [&frame](IPelmora* h) { return Pelmora_PullImageV3(h, frame.data(), 0, 24, 0, nullptr); },
         P, OK, P},
        {"region", [](IPelmora* h) { return Pelmora_put_Roi(h, 0, 0, 640, 480); }, OK, OK, OK},
        {"exposure", [](IPelmora* h) { return Pelmora_put_ExpoTime(h, 20000); }, OK, OK, OK},
        {"trigger mode", [](IPelmora* h) { return Pelmora_put_Option(h, 11, 1); }, OK, OK, OK},
        {"temperature",
         [](IPelmora* h) {
             int16_t t;
             return Pelmora_get_Temperature(h, &t);
         },
         NI, NI, NI},
        {"settings dump without a backend",
         [](IPelmora* h) { return h->vtbl->DumpSettings(h, "x.ini"); }, NI, NI, NI},
    };
    CameraRig rig("A");
    for (State s : {State::Created, State::Started, State::Stopped}) {
        for (const Call& c : calls) {
            // Declared before the camera so that it is destroyed after it: Enter hands the address
            // of this log to the camera's callback.
            EventLog events;
            // Opened anew for each row because calls such as "start", "stop" or "trigger mode"
            // change the camera, and the next row would then start from the wrong state.
            Camera h(rig.Open(0));
            ASSERT_NE(h.get(), nullptr);
            ASSERT_TRUE(Enter(h, s, events)) << Name(s);
            const HRESULT expected = s == State::Created   ? c.created
                                     : s == State::Started ? c.started
                                                           : c.stopped;
            EXPECT_EQ(c.call(h), expected) << c.name << " when " << Name(s);
        }
    }
}

TEST(CameraStates, StartAndStopAgainAndAgain)
{
    CameraRig rig("A");
    EventLog events;
    Camera h(rig.Open(0));
    ASSERT_NE(h.get(), nullptr);
    std::vector<uint8_t> frame(3072 * 2048 * 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
        PelmoraFrameInfo info{};
        // A failed pull does not end the test here, so the stop below still runs. The next round
        // needs it, because a start on a started camera returns HrUnexpected.
        EXPECT_TRUE(PullFrame(h, frame, &info)) << i;
        EXPECT_EQ(Pelmora_Stop(h), HrOk);
        EXPECT_EQ(Pelmora_Stop(h), HrOk) << "a second stop does nothing";
    }
}

} // namespace
