// The libusb backend over a fake bus: listing in bus order, exclusive open, control transfers,
// frame reads.
#include "FakeLibusb.h"

#include "sdk/device/Authentication.h"
#include "sdk/device/CUsb.h"
#include "sdk/device/DeviceKeys.h"
#include "sdk/platform/DeviceDirectory.h"
#include "sdk/platform/LibusbBackend.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pelmora;
using namespace pelmora::testing_fake;

namespace {

// Each test drives the real directory and backend over one fake bus. The backend works on the
// fixture's bus itself, so a test may change devices or the control handler after construction and
// the next call sees it. The bus is declared before the directory and therefore outlives it.
class LibusbBackendTest : public ::testing::Test {
protected:
    // Each row is bus number, port path, vendor, product and revision.
    LibusbBackendTest()
    {
        // Listed out of bus order, with another vendor's device among them.
        bus.devices = {
            {2, {1}, 0x0547, 0x4000, 0x0110},
            {1, {3}, 0x0547, 0x4000, 0x00FF},
            {1, {2}, 0x1234, 0x4000, 0x0100},
            {1, {1, 2}, 0x0547, 0x12F6, 0x0120},
        };
        dir.SetBusBackend(std::make_shared<LibusbBackend>(bus));
    }

    // Answers the open exchange as the camera firmware does.
    void AnswerLikeACamera()
    {
        // The handler returns the number of bytes moved, or a negative libusb error. It must be
        // installed before bOpenUSB, which runs this exchange.
        bus.control = [this](const ControlCall& c, unsigned char* data) -> int {
            const bool in = (c.requestType & 0x80) != 0;
            if (in && c.request == keys::kReqSelfCheck) {
                data[0] = 0xA5;
                data[1] = 0x5A;
                return 2;
            }
            // A 16-byte write is taken as the challenge and kept, since the answer is computed
            // from it in a later read.
            if (!in && c.length == 16) {
                std::memcpy(challenge.data(), c.sent.data(), 16);
                return 16;
            }
            if (in && c.request >= keys::kAnswerFirst && c.request <= keys::kAnswerLast) {
                const Challenge a = ChallengeAnswer(challenge);
                std::memcpy(data, a.data(), 16);
                return 16;
            }
            // Other reads return no data and other writes count as sent in full.
            return in ? 0 : c.length;
        };
    }

    std::unique_ptr<CUsb> OpenCamera(const char16_t* id, uint32_t bufferSize = 1024)
    {
        // Only builds the object; the device is looked up through the directory when the test
        // calls bOpenUSB.
        auto d = std::make_unique<CUsb>(nullptr, bufferSize, 1, nullptr, nullptr, id, 4, false);
        d->SetTransportOpener([this](std::u16string_view i, HRESULT* hr) {
            return dir.Open(i, kCameraVendorId, hr);
        });
        return d;
    }

    static constexpr uint16_t kCameraVendorId = 0x0547;
    FakeLibusb bus;
    DeviceDirectory dir;
    Challenge challenge{};
};

} // namespace

TEST_F(LibusbBackendTest, ListsTheVendorsDevicesInBusOrder)
{
    const auto found = dir.Enumerate(kCameraVendorId);
    ASSERT_EQ(found.size(), 3u);
    // The number before the dash counts devices of the same product in bus order, hence two ids
    // starting with 0. The other vendor's 0x4000 device at bus 1, port 2 is not counted, or it
    // would push the one at port 3 to index 1.
    EXPECT_EQ(found[0].id, u"0-12f6"); // bus 1, ports 1.2
    EXPECT_EQ(found[1].id, u"0-4000"); // bus 1, port 3
    EXPECT_EQ(found[1].revision, 0x00FF);
    EXPECT_EQ(found[2].id, u"1-4000"); // bus 2, port 1
    EXPECT_EQ(found[2].revision, 0x0110);
    for (const auto& d : found)
        EXPECT_FALSE(d.emulated);
}

TEST_F(LibusbBackendTest, OpensTheIndexedDeviceExclusively)
{
    HRESULT hr = HrOk;
    auto link = dir.Open(u"1-4000", kCameraVendorId, &hr);
    ASSERT_TRUE(link);
    EXPECT_EQ(hr, HrOk);
    EXPECT_EQ(link->Revision(), 0x0110); // the bus-2 device
    link.reset();

    // This index follows the order of the fixture's list, not the bus: entry 1 is bus 1, port 3,
    // which the directory calls 0-4000.
    bus.devices[1].claimResult = LIBUSB_ERROR_BUSY; // open in another program
    EXPECT_FALSE(dir.Open(u"0-4000", kCameraVendorId, &hr));
    // The failed claim arrives as Win32 error 170 (0xAA), busy; an index beyond the two 0x4000
    // cameras gives error 2, not found.
    EXPECT_EQ(hr, static_cast<HRESULT>(0x800700AA));
    EXPECT_FALSE(dir.Open(u"2-4000", kCameraVendorId, &hr));
    EXPECT_EQ(hr, static_cast<HRESULT>(0x80070002));
    EXPECT_FALSE(dir.Open(u"10-4000", kCameraVendorId, &hr)); // no emulated cameras here
    EXPECT_FALSE(dir.Open(u"junk", kCameraVendorId, &hr));
    EXPECT_EQ(hr, HrFail);
}

TEST_F(LibusbBackendTest, ControlTransfersCarryTheSetupAndTheTimeOut)
{
    HRESULT hr = HrOk;
    auto link = dir.Open(u"0-12f6", kCameraVendorId, &hr);
    ASSERT_TRUE(link);
    bus.control = [](const ControlCall&, unsigned char* data) {
        data[0] = 0x12;
        data[1] = 0x34;
        return 2;
    };
    uint8_t in[2] = {};
    uint32_t got = 0;
    EXPECT_EQ(link->VenReq({kDeviceToHost, 0x0A, 0x1111, 0x2222}, in, 2, &got, true), HrOk);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(in[1], 0x34);
    // Takes the latest call, so control transfers made while opening do not matter.
    const ControlCall c = bus.Controls().back();
    // 0x80 for device to host plus 0x40 for a vendor request.
    EXPECT_EQ(c.requestType, 0xC0);
    EXPECT_EQ(c.request, 0x0A);
    EXPECT_EQ(c.value, 0x1111);
    EXPECT_EQ(c.index, 0x2222);
    EXPECT_EQ(c.length, 2);
    EXPECT_EQ(c.timeoutMs, 1000u);

    // At this level a time-out is only a failed request, and the link stays usable; only the bus
    // reporting no device marks it as gone.
    bus.control = [](const ControlCall&, unsigned char*) { return LIBUSB_ERROR_TIMEOUT; };
    EXPECT_EQ(link->VenReq({kHostToDevice, 0x30, 0, 0}, nullptr, 0, nullptr, true),
              HResultFromWin32(121));
    EXPECT_FALSE(link->DeviceGone());
    bus.control = [](const ControlCall&, unsigned char*) { return LIBUSB_ERROR_NO_DEVICE; };
    EXPECT_EQ(link->VenReq({kHostToDevice, 0x30, 0, 0}, nullptr, 0, nullptr, true),
              HResultFromWin32(31));
    EXPECT_TRUE(link->DeviceGone());
}

// The device class is stricter than the link: the same time-out that leaves DeviceGone false there
// is returned here as a lost device, with one event to the sink.
TEST_F(LibusbBackendTest, TimedOutRequestThroughTheDeviceClassIsALostDevice)
{
    AnswerLikeACamera();
    auto cam = OpenCamera(u"0-4000");
    ASSERT_EQ(cam->bOpenUSB(true), HrOk);
    struct Sink {
        int lost = 0;
        static void On(void* ctx, const DeviceEventRecord& r)
        {
            static_cast<Sink*>(ctx)->lost += r.id == kEventDeviceLost;
        }
    } sink;
    cam->eventSink = {&Sink::On, &sink};
    // Swapped in only after the open, which needs the camera's answers to succeed.
    bus.control = [](const ControlCall&, unsigned char*) { return LIBUSB_ERROR_TIMEOUT; };
    EXPECT_EQ(cam->DeviceReset(), HrDeviceLost);
    EXPECT_EQ(sink.lost, 1);
    // The sink is declared after the camera and so is destroyed first; detaching it keeps the
    // camera's destructor from reaching a dead object.
    cam->eventSink = {};
}

TEST_F(LibusbBackendTest, FrameReadsKeepTransfersInFlightAndReuseThem)
{
    AnswerLikeACamera();
    auto cam = OpenCamera(u"0-4000");
    ASSERT_EQ(cam->bOpenUSB(false), HrOk);
    // Taken after opening, when the pool is already filled, as the baseline for the check after
    // the three frames.
    const size_t pooled = bus.Allocated();
    EXPECT_EQ(pooled, 5u); // four frame reads and the single pipe read

    std::vector<uint8_t> frame(4096);
    for (int f = 0; f < 3; ++f) {
        // A frame of 2500 bytes in reads of 1024 takes three transfers: 1024 + 1024 + 452. The
        // first is filled with the frame's number and the last with 8, so the two byte checks show
        // that new data arrived and that the pieces were joined in order up to byte 2499.
        bus.QueueTransfer({LIBUSB_TRANSFER_COMPLETED, std::vector<uint8_t>(1024, uint8_t(f)), 0});
        bus.QueueTransfer({LIBUSB_TRANSFER_COMPLETED, std::vector<uint8_t>(1024, 9), 0});
        bus.QueueTransfer({LIBUSB_TRANSFER_COMPLETED, std::vector<uint8_t>(452, 8), 0});
        ASSERT_EQ(cam->UsbGrabFrame(frame.data(), frame.size(), nullptr, 1024, 2500, 2000),
                  Grab::Frame);
        EXPECT_EQ(frame[0], f);
        EXPECT_EQ(frame[2499], 8);
    }
    // Three frames of three reads each; no extra read is submitted beyond a frame's end.
    EXPECT_EQ(bus.Submitted(), 9u);
    EXPECT_EQ(bus.Allocated(), pooled); // nothing allocated per frame
}

TEST_F(LibusbBackendTest, StallClearsTheHaltAndNoDeviceIsLost)
{
    AnswerLikeACamera();
    auto cam = OpenCamera(u"0-4000");
    ASSERT_EQ(cam->bOpenUSB(false), HrOk);
    std::vector<uint8_t> frame(4096);

    // A stall: the other reads are cancelled, the halt cleared, nothing lost.
    bus.QueueTransfer({LIBUSB_TRANSFER_STALL, {}, 0});
    EXPECT_EQ(cam->UsbGrabFrame(frame.data(), frame.size(), nullptr, 1024, 2500, 2000), Grab::None);
    // 0x81 is IN endpoint 1, cleared exactly once.
    EXPECT_EQ(bus.ClearedHalts(), std::vector<unsigned char>{0x81});
    EXPECT_GE(bus.Cancelled(), 1u);
    // No read may remain in flight after a failed grab, or it could take the data queued for the
    // next one.
    EXPECT_EQ(bus.PendingTransfers(), 0u);

    // The device leaving the bus: reported lost.
    bus.QueueTransfer({LIBUSB_TRANSFER_NO_DEVICE, {}, 0});
    EXPECT_EQ(cam->UsbGrabFrame(frame.data(), frame.size(), nullptr, 1024, 2500, 2000),
              Grab::DeviceLost);
    EXPECT_EQ(bus.PendingTransfers(), 0u);
}

TEST_F(LibusbBackendTest, ReplugResetsOnlyTheNamedDevice)
{
    EXPECT_EQ(dir.Replug(u"1-4000", kCameraVendorId), HrOk);
    EXPECT_EQ(bus.Resets(), 1u);
    // There is no eighth 0x4000 camera, so the call is refused before any reset and the count
    // stays at 1.
    EXPECT_EQ(dir.Replug(u"7-4000", kCameraVendorId), HrInvalidArg);
    EXPECT_EQ(bus.Resets(), 1u);
}
