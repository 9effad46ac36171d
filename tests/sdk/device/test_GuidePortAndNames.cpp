// The stand-alone guide port (HID accessory) and camera names kept in an emulated camera's EEPROM.
#include "EmulatedRig.h"

#include "sdk/device/CameraName.h"
#include "sdk/device/GuidePort.h"

#include <gtest/gtest.h>

#include <string>

using namespace pelmora;
using namespace pelmora::testing_rig;

namespace {

// A guide accessory that keeps the reports it was sent and answers a pulse state.
struct FakeAccessory : HidReportDevice {
    std::vector<std::vector<uint8_t>>* sent;
    uint8_t pulse = 0;
    bool answers = true;
    bool SetOutputReport(std::span<const uint8_t> r) override
    {
        sent->emplace_back(r.begin(), r.end());
        return true;
    }
    bool GetInputReport(std::span<uint8_t> r) override
    {
        if (!answers || r.size() < 2 || r[0] != 5)
            return false;
        r[1] = pulse;
        return true;
    }
};

class GuidePortTest : public ::testing::Test {
protected:
    GuidePortTest()
    {
        SetGuideAccessoryOpener([this]() -> std::unique_ptr<HidReportDevice> {
            ++opens;
            if (!present)
                return nullptr;
            auto a = std::make_unique<FakeAccessory>();
            a->sent = &sent;
            accessory = a.get();
            return a;
        });
    }
    ~GuidePortTest() override
    {
        GuidePortConnect(0);
        SetGuideAccessoryOpener(nullptr);
    }

    // Cameras present, but no model of the table has an ST4 port of its own.
    EmulatedRig rig{"AG"};
    std::vector<std::vector<uint8_t>> sent;
    FakeAccessory* accessory = nullptr;
    bool present = true;
    int opens = 0;
};

} // namespace

TEST_F(GuidePortTest, AccessoryTakesThePulsesAndAnswersTheState)
{
    EXPECT_EQ(GuidePortPulse(0, 500), 0); // no port yet
    EXPECT_EQ(GuidePortState(), 0);
    ASSERT_EQ(GuidePortConnect(1), 1);
    EXPECT_EQ(GuidePortConnect(1), 1); // connected: no new search
    EXPECT_EQ(opens, 1);

    EXPECT_EQ(GuidePortPulse(0, 500), 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{0x03, 0x82, 0xF4, 0x01}));
    EXPECT_EQ(GuidePortState(), 0);
    accessory->pulse = 2;
    EXPECT_EQ(GuidePortState(), 1);
    accessory->answers = false;
    EXPECT_EQ(GuidePortState(), 0);

    EXPECT_EQ(GuidePortConnect(0), 1);
    EXPECT_EQ(GuidePortPulse(1, 10), 0);
}

TEST_F(GuidePortTest, NothingToConnectTo)
{
    present = false;
    EXPECT_EQ(GuidePortConnect(1), 0);
    EXPECT_EQ(GuidePortPulse(0, 100), 0);
}

TEST(CameraNames, StoredInTheCameraAndReadBack)
{
    EmulatedRig rig("AA");
    const std::u16string first = rig.IdOf(0), second = rig.IdOf(1);
    char name[64] = {};
    EXPECT_EQ(ReadCameraName(first, name), HrFalse); // fresh camera: empty name

    const std::string name63(63, 'q');
    EXPECT_EQ(WriteCameraName(u"@" + first, name63.c_str()), HrOk); // the prefix is skipped
    EXPECT_EQ(ReadCameraName(first, name), HrOk);
    EXPECT_EQ(std::string(name), name63);
    EXPECT_EQ(ReadCameraName(second, name), HrFalse); // the other camera keeps its own

    EXPECT_EQ(WriteCameraName(first, std::string(64, 'q').c_str()), HrInvalidArg);
    EXPECT_EQ(WriteCameraName(first, nullptr), HrPointer);
    EXPECT_EQ(ReadCameraName(u"19-4000", name), HResultFromWin32(2)); // nobody there
    EXPECT_EQ(ReadCameraName(u"nonsense", name), HrFail);

    // A camera open elsewhere refuses the name objects (the link is exclusive).
    auto open = rig.Open(0);
    EXPECT_EQ(ReadCameraName(first, name), HResultFromWin32(170));
}

TEST(CameraNames, ForeignEepromIsNoNameBlock)
{
    EmulatedRig rig("B");
    auto m = rig.Open(0);
    ASSERT_TRUE(m);
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(m->Device().WriteEeprom(0, junk, 8), 8);
    m.reset();
    char name[64];
    EXPECT_EQ(ReadCameraName(rig.IdOf(0), name), HrUnexpected);
}

TEST(Replug, TouchesOnlyTheNamedCamera)
{
    EmulatedRig rig("GG");
    auto first = rig.Open(0);
    auto second = rig.Open(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Devices().Replug(rig.IdOf(1), kCameraVendorId), HrOk);
    EXPECT_FALSE(first->Device().IsDeviceLost(UsbError::GenFailure));
    EXPECT_TRUE(second->Device().IsDeviceLost(UsbError::GenFailure));
    EXPECT_EQ(first->Device().DeviceReset(), HrOk);
    EXPECT_EQ(second->Device().DeviceReset(), HrDeviceLost);
    EXPECT_EQ(Devices().Replug(u"17-12f6", kCameraVendorId), HrInvalidArg);
    EXPECT_EQ(Devices().Replug(u"", kCameraVendorId), HrInvalidArg);
}
