// A firmware update and an FPGA check through an emulated camera's flash and JTAG bridge.
#include "EmulatedRig.h"
#include "UpdateFileBuilder.h"

#include "sdk/device/FirmwareUpdate.h"
#include "sdk/device/JtagLoader.h"
#include "sdk/device/UpdateDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pelmora;
using namespace pelmora::testing_rig;
using namespace pelmora::testing_support;

TEST(FlashOverEmulator, UpdateWritesAndVerifiesTheFirmware)
{
    EmulatedRig rig("G");
    auto m = rig.Open(0);
    ASSERT_TRUE(m);
    const std::vector<uint8_t> image = Pattern(4097, 3);
    const auto file =
        ParseUpdateFile(BuildUpdateFile("MODEL Zeplo-G\nFIRMWARE 1.2.3.4 0 4097\n", image));
    ASSERT_TRUE(file);
    UsbUpdateDevice device(m->Device().Channel(), m->Device().hrOpen, "Zeplo-G(USB2.0)");
    int last = -1;
    ASSERT_EQ(RunFirmwareUpdate(
                  device, *file, [](int p, void* ctx) { *static_cast<int*>(ctx) = p; }, &last),
              HrOk);
    EXPECT_EQ(last, 100);
    // The image in the first pages, erased bytes after its last byte.
    const std::vector<uint8_t> flash = rig.Camera(0).FlashContents(0);
    ASSERT_GE(flash.size(), 8192u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    EXPECT_EQ(flash[4097], 0xFF);
    EXPECT_EQ(flash[8191], 0xFF);
    EXPECT_EQ(rig.Camera(0).LedState(0), 0); // the LED is off again
}

TEST(FlashOverEmulator, JtagBridgeAnswersTheFpgasIdcode)
{
    EmulatedRig rig("C");
    auto m = rig.Open(0);
    ASSERT_TRUE(m);
    // Data without a known signature: the IDCODE passes, the data check fails,
    // and the target is deselected again.
    std::vector<uint8_t> junk(64, 0);
    EXPECT_EQ(JtagLoadFpga(m->Device().Channel(), 4, junk.data(), 64, nullptr, nullptr), HrFail);
    EXPECT_EQ(m->Device().DeviceReset(), HrOk); // the camera still answers
}
