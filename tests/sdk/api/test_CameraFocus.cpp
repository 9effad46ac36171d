// The focus options and autofocus record of the emulated models: model C's autofocus lens (modes,
// zones, feedback), model F's plain focus motor, and the models without either.
#include "CameraRig.h"

#include <chrono>
#include <cstring>

using namespace pelmora;
using namespace pelmora::camera_test;

namespace {

constexpr uint32_t kFocusPos = 36, kAfMode = 37, kAfZone = 38, kAfFeedback = 39;

struct AfRecord {
    int32_t maximum, minimum, defaultValue, maximumMicrons, minimumMicrons, columns, rows;
};

AfRecord ReadAf(IPelmora* h, HRESULT* hr)
{
    PelmoraAfParam p{};
    *hr = Pelmora_get_AfParam(h, &p);
    AfRecord r{};
    std::memcpy(&r, p.bytes, sizeof r);
    return r;
}

int32_t Get(IPelmora* h, uint32_t option, HRESULT expected = HrOk)
{
    int32_t v = -99;
    EXPECT_EQ(Pelmora_get_Option(h, option, &v), expected) << option;
    return v;
}

TEST(CameraFocus, AutofocusLensOfModelC)
{
    CameraRig rig("C");
    Camera h(rig.Open(0));
    ASSERT_NE(h.get(), nullptr);
    HRESULT hr = HrFail;
    const AfRecord af = ReadAf(h, &hr);
    ASSERT_EQ(hr, HrOk);
    EXPECT_EQ(af.maximum, 1000);
    EXPECT_EQ(af.minimum, 0);
    EXPECT_EQ(af.defaultValue, 500);
    EXPECT_EQ(af.maximumMicrons, 2000);
    EXPECT_EQ(af.minimumMicrons, -2000);
    EXPECT_EQ(af.columns, 3);
    EXPECT_EQ(af.rows, 3);
    EXPECT_EQ(Pelmora_get_AfParam(h, nullptr), HrPointer);

    EXPECT_EQ(Get(h, kFocusPos), 500);
    EXPECT_EQ(Get(h, kAfMode), 0);
    // The emulated clock has no pauses here: the motor arrives as soon as it is sent.
    EXPECT_EQ(Pelmora_put_Option(h, kFocusPos, 820), HrOk);
    EXPECT_EQ(Get(h, kFocusPos), 820);
    EXPECT_EQ(rig.Camera(0).FocusPosition(), 820);
    EXPECT_EQ(Pelmora_put_Option(h, kFocusPos, 1001), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_Option(h, kFocusPos, -1), HrInvalidArg);
    EXPECT_EQ(Get(h, kFocusPos), 820);
    EXPECT_EQ(Get(h, kAfFeedback), 0);

    // Automatic focus runs to the parfocal position and reports it is in focus.
    EXPECT_EQ(Pelmora_put_Option(h, kAfMode, 1), HrOk);
    EXPECT_EQ(Get(h, kAfMode), 1);
    EXPECT_EQ(Get(h, kFocusPos), 500);
    EXPECT_EQ(Get(h, kAfFeedback), 2);
    // A one-shot run hands back to manual once it arrived.
    EXPECT_EQ(Pelmora_put_Option(h, kAfMode, 0), HrOk);
    EXPECT_EQ(Pelmora_put_Option(h, kFocusPos, 120), HrOk);
    EXPECT_EQ(Pelmora_put_Option(h, kAfMode, 2), HrOk);
    EXPECT_EQ(Get(h, kAfMode), 0);
    EXPECT_EQ(Get(h, kFocusPos), 500);
    EXPECT_EQ(Pelmora_put_Option(h, kAfMode, 4), HrInvalidArg);

    // Zones of the 3 x 3 grid.
    EXPECT_EQ(Pelmora_put_Option(h, kAfZone, 4), HrOk);
    EXPECT_EQ(Get(h, kAfZone), 4);
    EXPECT_EQ(Pelmora_put_Option(h, kAfZone, 9), HrInvalidArg);
    EXPECT_EQ(Get(h, kAfZone), 4);
}

// The lens reports on its event pipe when the motor comes to rest, and the camera turns that into
// its focus event (0x84) once the position changed; stopping ends the pipe's waiting read.
TEST(CameraFocus, TheAutofocusLensTellsWhenItsMotorStopped)
{
    constexpr uint32_t kEventHardware = 0x4000000, kFocusEvent = 0x84;
    CameraRig rig("C");
    Camera h(rig.Open(0));
    ASSERT_NE(h.get(), nullptr);
    ASSERT_EQ(Pelmora_put_Option(h, kEventHardware, 1), HrOk);
    EventLog events;
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
    EXPECT_EQ(Pelmora_put_Option(h, kFocusPos, 820), HrOk);
    ASSERT_TRUE(events.Wait(kFocusEvent, 1)) << "a move by hand";
    // An automatic run drives the motor back to the parfocal position by itself.
    EXPECT_EQ(Pelmora_put_Option(h, kAfMode, 1), HrOk);
    ASSERT_TRUE(events.Wait(kFocusEvent, 2)) << "the automatic run";
    EXPECT_EQ(Get(h, kFocusPos), 500);
    // A move to where the motor already stands changes nothing, and tells nothing.
    EXPECT_EQ(Pelmora_put_Option(h, kAfMode, 0), HrOk);
    EXPECT_EQ(Pelmora_put_Option(h, kFocusPos, 500), HrOk);
    EXPECT_FALSE(events.Wait(kFocusEvent, 3, 300));
    // A read left waiting would hold the stop for the pipe's whole time-out; a woken one ends
    // at once (with the sanitized build's slack on a busy machine).
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Pelmora_Stop(h), HrOk);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::seconds(2) * ORB_REAL_TIME_SLACK);
}

TEST(CameraFocus, FocusMotorOfModelFHasNoModes)
{
    CameraRig rig("F");
    Camera h(rig.Open(0));
    ASSERT_NE(h.get(), nullptr);
    HRESULT hr = HrFail;
    const AfRecord af = ReadAf(h, &hr);
    ASSERT_EQ(hr, HrOk);
    EXPECT_EQ(af.maximum, 600);
    EXPECT_EQ(af.minimum, 0);
    EXPECT_EQ(af.defaultValue, 300);
    EXPECT_EQ(af.maximumMicrons, 1500);
    EXPECT_EQ(af.minimumMicrons, -1500);
    EXPECT_EQ(af.columns, 0);
    EXPECT_EQ(af.rows, 0);
    EXPECT_EQ(Get(h, kFocusPos), 300);
    EXPECT_EQ(Pelmora_put_Option(h, kFocusPos, 290), HrOk);
    EXPECT_EQ(Get(h, kFocusPos), 290);
    // The application tells the motor panel from the autofocus panel by this answer.
    Get(h, kAfMode, HrNotImpl);
    EXPECT_EQ(Pelmora_put_Option(h, kAfMode, 1), HrNotImpl);
}

TEST(CameraFocus, ModelsWithoutFocusRefuseIt)
{
    CameraRig rig("ABDEG");
    for (size_t i = 0; i < 5; ++i) {
        Camera h(rig.Open(i));
        ASSERT_NE(h.get(), nullptr) << i;
        HRESULT hr = HrOk;
        ReadAf(h, &hr);
        EXPECT_EQ(hr, HrNotImpl) << i;
        Get(h, kFocusPos, HrNotImpl);
        EXPECT_EQ(Pelmora_put_Option(h, kFocusPos, 1), HrNotImpl) << i;
    }
}

} // namespace
