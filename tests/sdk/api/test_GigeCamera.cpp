// The GigE camera object through the exports: IO-line checks, their persisted settings restored
// at the next open, and UART through the IO object, on an emulated GigE camera.
#include "../device/gige/GigeRig.h"
#include "CameraRig.h"
#include "TempDir.h"

#include "sdk/api/CameraOpen.h"
#include "sdk/api/camera/ImplGam.h"
#include "sdk/device/gige/GCam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace pelmora;
using namespace pelmora::camera_test;
using namespace pelmora::testing_rig;
using namespace std::chrono_literals;

namespace {

struct GigeCamera : ::testing::Test {
    TempDir dir;
    ScopedConfigHome home{dir.path()};
    GigeRig rig{{SmallCamera(7)}};
    emu::EmulatedGigeCamera& camera = rig.Server().Camera(0);
    std::u16string id;

    void SetUp() override
    {
        InstallGigeCameraSource();
        ASSERT_TRUE(rig.Find(0));
        const std::string text = "~" + rig.IdOf(0);
        id.assign(text.begin(), text.end());
    }
    void TearDown() override { SetCameraSource({}); }

    // Whether the camera received block command `cmd` with these values, among the commands
    // from the from-th on.
    bool ReceivedBlock(uint32_t cmd, gige::BlockPayload values, size_t from = 0)
    {
        return WaitUntil(
            [&] {
                const auto all = camera.Commands();
                return std::any_of(all.begin() + std::min(from, all.size()), all.end(),
                                   [&](const auto& c) { return c.id == cmd && c.block == values; });
            },
            2s);
    }
};

TEST_F(GigeCamera, IoControlIsCheckedBeforeItReachesTheCamera)
{
    Camera h(Pelmora_Open(id.c_str()));
    ASSERT_NE(h.get(), nullptr);
    int32_t v = 0;
    const struct {
        uint32_t line, type;
        int32_t value;
        int32_t* out;
        HRESULT want;
    } cases[] = {
        {4, 6, 1, nullptr, HrInvalidArg},  // four lines: 0 to 3
        {0, 6, 6, nullptr, HrInvalidArg},  // 0..5
        {0, 18, 0, nullptr, HrInvalidArg}, // 1..65535
        {0, 7, 0, nullptr, HrPointer},     // a read needs somewhere to put it
        {0, 14, 5, nullptr, HrInvalidArg}, // trigger source outside trigger mode
        {0, 42, 1, nullptr, HrNotImpl},    // the camera does not consent to 41..46
        {1, 6, 3, nullptr, HrOk},          {1, 5, 0, &v, HrOk},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pelmora_IoControl(h, c.line, c.type, c.value, c.out), c.want)
            << "line " << c.line << ", type " << c.type << ", value " << c.value;
    EXPECT_EQ(v, 3);
}

// What the IO page shows when it opens: each line's direction, and a counter value that the page
// accepts again on Apply (1..1023). Each odd type reads back the setting one above it.
TEST_F(GigeCamera, IoLinesReadAsTheIoPageExpects)
{
    Camera h(Pelmora_Open(id.c_str()));
    ASSERT_NE(h.get(), nullptr);
    // A read waits at most 150 ms for the camera's answer; on a busy machine it is asked again.
    const auto read = [&](uint32_t line, uint32_t type) {
        int32_t v = -1;
        HRESULT hr = HrFail;
        for (int attempt = 0; attempt < 10; ++attempt)
            if ((hr = Pelmora_IoControl(h, line, type, 0, &v)) != gige::HrRpcTimeout)
                break;
        EXPECT_EQ(hr, HrOk) << line << ", " << type;
        return v;
    };
    // Abilities: bit 0 input, bit 1 output.
    EXPECT_EQ(read(0, 1), 1) << "the isolated input";
    EXPECT_EQ(read(1, 1), 2) << "the isolated output";
    EXPECT_EQ(read(2, 1), 3) << "GPIO 0 works either way";
    EXPECT_EQ(read(3, 1), 3) << "GPIO 1 works either way";
    EXPECT_EQ(read(0, 3), 0);
    EXPECT_EQ(read(1, 3), 1);
    const int32_t counter = read(0, 21);
    EXPECT_GE(counter, 1);
    EXPECT_LE(counter, 1023);
    const struct {
        uint32_t line, set, get;
        int32_t value;
    } settings[] = {
        {0, 22, 21, 37},  // counter value
        {0, 20, 19, 2},   // counter source
        {0, 30, 29, 1},   // PWM source
        {2, 4, 3, 1},     // GPIO 0 as an output
        {2, 32, 31, 3},   // output mode
        {0, 38, 37, 500}, // strobe duration
    };
    for (const auto& s : settings) {
        EXPECT_EQ(Pelmora_IoControl(h, s.line, s.set, s.value, nullptr), HrOk) << s.set;
        EXPECT_EQ(read(s.line, s.get), s.value) << "type " << s.get;
    }
    // The counter source is a setting of its own, not the frame count of a trigger.
    EXPECT_EQ(Pelmora_IoControl(h, 0, 18, 9, nullptr), HrOk);
    EXPECT_EQ(read(0, 19), 2);
    // The isolated lines keep their direction.
    EXPECT_EQ(Pelmora_IoControl(h, 0, 4, 1, nullptr), HrOk);
    EXPECT_EQ(read(0, 3), 0);
}

TEST_F(GigeCamera, IoSettingsComeBackAtTheNextOpen)
{
    // Settings are kept in a file of their own, written when the camera stops.
    const std::string ini = dir.file("camera.ini");
    const std::u16string withStore = id + u";ini=" + std::u16string(ini.begin(), ini.end());
    {
        Camera h(Pelmora_Open(withStore.c_str()));
        ASSERT_NE(h.get(), nullptr);
        EXPECT_EQ(Pelmora_IoControl(h, 1, 6, 3, nullptr), HrOk);
        // A setting of the whole camera is kept under line 0, whatever line it was given for.
        EXPECT_EQ(Pelmora_IoControl(h, 1, 18, 7, nullptr), HrOk);
        EXPECT_TRUE(ReceivedBlock(54, {0, 18, 7, 0}));
        ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, nullptr, nullptr), HrOk);
        EXPECT_EQ(Pelmora_Stop(h), HrOk);
    }
    const size_t mark = camera.Commands().size();
    Camera h(Pelmora_Open(withStore.c_str()));
    ASSERT_NE(h.get(), nullptr);
    EXPECT_TRUE(ReceivedBlock(54, {1, 6, 3, 0}, mark));
    EXPECT_TRUE(ReceivedBlock(54, {0, 18, 7, 0}, mark));
    EXPECT_TRUE(ReceivedBlock(54, {0, 14, 5, 0}, mark)) << "the trigger source, by default 5";
    EXPECT_TRUE(ReceivedBlock(54, {0, 4, 0, 0}, mark)) << "never stored: its minimum";
}

TEST_F(GigeCamera, UartGoesThroughTheIoObject)
{
    Camera h(Pelmora_Open(id.c_str()));
    ASSERT_NE(h.get(), nullptr);
    const uint8_t out[] = {'A', 'T', '\r'};
    EXPECT_EQ(Pelmora_write_UART(h, out, 3), HrOk);
    ASSERT_TRUE(WaitUntil([&] { return camera.Bytes(59).size() >= 3; }, 2s));
    std::vector<uint8_t> answer(20);
    for (size_t i = 0; i < answer.size(); ++i)
        answer[i] = static_cast<uint8_t>('a' + i);
    camera.QueueUart(answer);
    uint8_t in[8] = {};
    EXPECT_EQ(Pelmora_read_UART(h, in, sizeof in), 20) << "the count the camera answered with";
    EXPECT_EQ(std::memcmp(in, answer.data(), sizeof in), 0);
}

// A GigE camera that describes a light source: the model has flag bit 43, option 66 gives its
// steps, and a level set with option 67 reaches the camera as its light-source command.
TEST(GigeLightSource, LevelsReachTheCamera)
{
    TempDir dir;
    ScopedConfigHome home{dir.path()};
    emu::GigeCameraSpec spec = SmallCamera(9);
    spec.lightSourceSteps = 4;
    GigeRig rig{{spec}};
    InstallGigeCameraSource();
    ASSERT_TRUE(rig.Find(0));
    const std::string text = "~" + rig.IdOf(0);
    const std::u16string id(text.begin(), text.end());
    Camera h(Pelmora_Open(id.c_str()));
    ASSERT_NE(h.get(), nullptr);
    int32_t steps = 0;
    EXPECT_EQ(Pelmora_get_Option(h, 66, &steps), HrOk);
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(Pelmora_put_Option(h, 67, 3), HrOk);
    EXPECT_TRUE(WaitUntil([&] { return rig.Server().Camera(0).Value(33) == 3; }, 2s));
    EXPECT_EQ(Pelmora_put_Option(h, 67, 5), HrInvalidArg) << "beyond the camera's steps";
    SetCameraSource({});
}

} // namespace
