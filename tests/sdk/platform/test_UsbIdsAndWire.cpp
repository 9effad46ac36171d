// Camera id texts, the device descriptor, the setup packet, libusb result translation and events.
#include "sdk/platform/Event.h"
#include "sdk/platform/LibusbApi.h"
#include "sdk/platform/UsbDeviceId.h"
#include "sdk/platform/UsbWire.h"

#include <gtest/gtest.h>

#include <thread>

using namespace pelmora;

// Pins the small translations between USB data and the types of the device layer: id texts to
// index and ids, raw descriptor bytes to fields, a request to its eight setup bytes, and libusb
// codes to system errors. These are plain functions checked against fixed values, with an empty
// optional standing for refused input. The last test covers the events instead, where the waits
// share state that lasts from one check to the next.
TEST(UsbDeviceId, ReadsTheTwoFormsAndNothingElse)
{
    const struct {
        const char16_t* text;
        bool ok;
        uint32_t index;
        uint16_t vid, pid;
        bool path;
    } cases[] = {
        {u"0-4000", true, 0, 0, 0x4000, false},
        {u"12-12f6", true, 12, 0, 0x12F6, false},
        {u"3-12F6", true, 3, 0, 0x12F6, false},
        {u"1-1399;opt=1", true, 1, 0, 0x1399, false}, // text after the id is ignored
        {u"0-12345", true, 0, 0, 0x1234, false},      // four hex digits at most
        {u"\\\\?\\usb#vid_0547&pid_4000#6&1a{05476310}", true, 0, 0x0547, 0x4000, true},
        {u"\\\\?\\USB#VID_0547&PID_12F6", true, 0, 0x0547, 0x12F6, true},
        {u"\\\\?\\usb#vid_0000&pid_4000", false, 0, 0, 0, false},
        {u"\\\\?\\usb#VID_0547&pid_4000", false, 0, 0, 0, false},
        {u"-4000", false, 0, 0, 0, false},
        {u"0-", false, 0, 0, 0, false},
        {u"0_4000", false, 0, 0, 0, false},
        {u"99999999999-4000", false, 0, 0, 0, false},
        {u"", false, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        const auto id = ParseDeviceId(c.text);
        // Must be an assertion that ends the test, because the lines below read through the
        // optional.
        ASSERT_EQ(id.has_value(), c.ok) << NarrowId(c.text);
        if (!c.ok)
            continue;
        EXPECT_EQ(id->index, c.index) << NarrowId(c.text);
        EXPECT_EQ(id->vendorId, c.vid) << NarrowId(c.text);
        EXPECT_EQ(id->productId, c.pid) << NarrowId(c.text);
        EXPECT_EQ(id->devicePath, c.path) << NarrowId(c.text);
    }
    EXPECT_EQ(FormatDeviceId(0, 0x4000), u"0-4000");
    EXPECT_EQ(FormatDeviceId(10, 0x12F6), u"10-12f6");
    // The product id is padded to four lower-case hex digits, while the index stays plain decimal.
    EXPECT_EQ(FormatDeviceId(1, 0x0A), u"1-000a");
}

TEST(UsbWire, DeviceDescriptorFields)
{
    // Two-byte fields are stored low byte first: 0x47, 0x05 at offsets 8 and 9 read as vendor id
    // 0x0547.
    const uint8_t d[18] = {18,   1,    0x20, 0x03, 0xFF, 0, 0, 9, 0x47,
                           0x05, 0xF6, 0x12, 0x10, 0x01, 1, 2, 3, 1};
    const auto f = ParseDeviceDescriptor(d);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bcdUsb, 0x0320);
    EXPECT_EQ(f->maxPacketSize0, 9);
    EXPECT_EQ(f->idVendor, 0x0547);
    EXPECT_EQ(f->idProduct, 0x12F6);
    EXPECT_EQ(f->bcdDevice, 0x0110);
    EXPECT_EQ(f->numConfigurations, 1);
    EXPECT_FALSE(ParseDeviceDescriptor(std::span<const uint8_t>(d, 17)));
    uint8_t wrongType[18];
    std::copy(std::begin(d), std::end(d), wrongType);
    // Byte 1 is the descriptor type; 1 means device and 2 means configuration, so a full-length
    // block is still refused.
    wrongType[1] = 2;
    EXPECT_FALSE(ParseDeviceDescriptor(wrongType));
}

TEST(UsbWire, VendorSetupPackets)
{
    const auto in = VendorSetup({kDeviceToHost, 0x0A, 0x1234, 0xABCD}, 2);
    ASSERT_TRUE(in);
    // Value and index go out low byte first, 0x1234 as 34 12, and the last two bytes carry the
    // length.
    EXPECT_EQ(EncodeSetup(*in), (std::array<uint8_t, 8>{0xC0, 0x0A, 0x34, 0x12, 0xCD, 0xAB, 2, 0}));
    const auto out = VendorSetup({kHostToDevice, 0xDA, 0, 0}, 68);
    ASSERT_TRUE(out);
    EXPECT_EQ(EncodeSetup(*out), (std::array<uint8_t, 8>{0x40, 0xDA, 0, 0, 0, 0, 68, 0}));
    // The length field has 16 bits, so 0x10000 is the first size that cannot be encoded.
    EXPECT_FALSE(VendorSetup({kHostToDevice, 1, 0, 0}, 0x10000));
}

TEST(UsbWire, LibusbResultsAsSystemErrors)
{
    EXPECT_EQ(UsbErrorFromLibusb(LIBUSB_ERROR_TIMEOUT), UsbError::SemTimeout);
    EXPECT_EQ(UsbErrorFromLibusb(LIBUSB_ERROR_NO_DEVICE), UsbError::GenFailure);
    EXPECT_EQ(UsbErrorFromLibusb(LIBUSB_ERROR_PIPE), UsbError::GenFailure);
    EXPECT_EQ(UsbErrorFromLibusb(LIBUSB_ERROR_BUSY), UsbError::Busy);
    EXPECT_EQ(UsbErrorFromLibusb(LIBUSB_ERROR_ACCESS), UsbError::AccessDenied);
    EXPECT_EQ(UsbErrorFromTransferStatus(LIBUSB_TRANSFER_COMPLETED), UsbError::None);
    EXPECT_EQ(UsbErrorFromTransferStatus(LIBUSB_TRANSFER_CANCELLED), UsbError::OperationAborted);
    EXPECT_EQ(UsbErrorFromTransferStatus(LIBUSB_TRANSFER_NO_DEVICE), UsbError::GenFailure);
    // A halted pipe is not a lost device: the frame read resets it.
    EXPECT_EQ(UsbErrorFromTransferStatus(LIBUSB_TRANSFER_STALL), UsbError::IoDevice);
    EXPECT_EQ(UsbErrorFromTransferStatus(LIBUSB_TRANSFER_OVERFLOW), UsbError::IoDevice);
}

TEST(Event, WaitAnyGivesTheFirstSetAndWaitAllNeedsEvery)
{
    Event a, b, c;
    Event* list[] = {&a, &b, &c};
    EXPECT_EQ(WaitAny(list, 0), kWaitTimedOut);
    c.Set();
    b.Set();
    // Position in the list decides, not the order of setting: c was set before b, yet index 1 is
    // returned.
    EXPECT_EQ(WaitAny(list, 0), 1);
    EXPECT_FALSE(WaitAll(list, 10));
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        a.Set();
    });
    // Only a is set in the meantime, so this passes only if the earlier waits left b and c set.
    EXPECT_TRUE(WaitAll(list, 5000));
    setter.join();
    b.Reset();
    // The span covers b alone; a and c are still set and would otherwise satisfy the wait.
    EXPECT_EQ(WaitAny(std::span<Event* const>(list + 1, 1), 0), kWaitTimedOut);
    EXPECT_TRUE(WaitFor(a, 0));
}
