// Tests of the flash sequence of a firmware update against a recording transport that emulates
// flash.
#include "sdk/device/FirmwareUpdate.h"

#include "UpdateFileBuilder.h"
#include "sdk/platform/RecordingTransport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pelmora;
using pelmora::testing_support::BuildUpdateFile;
using pelmora::testing_support::Pattern;
using Kind = TransportCall::Kind;

namespace {

// Emulates the camera's flash behind the recording transport: writes land in a 1 MiB array that
// starts as 0xFF, reads come from it, and busy and erase answer ready at once. Queued answers come
// ahead of this responder, which is how tests inject failures.
class FlashTest : public testing::Test {
protected:
    FlashTest() : flash(1 << 20, 0xFF) {
        t.SetResponder([this](const TransportCall& c) -> std::optional<ScriptedAnswer> {
            if (c.kind != Kind::VenReq)
                return std::nullopt;
            // The index counts units of 256 bytes, so index 16 addresses byte 4096.
            const size_t at = size_t{c.req.index} * 256;
            switch (c.req.request) {
            case kReqFlashWrite:
                std::copy(c.sent.begin(), c.sent.end(), flash.begin() + at);
                return ScriptedAnswer{};
            case kReqFlashRead: {
                ScriptedAnswer a{HrOk, {flash.begin() + at, flash.begin() + at + c.length}};
                // Flips one bit in the answer and leaves the array intact, so the write looks
                // successful and only the comparison can notice.
                if (corruptReadBack)
                    a.data[7] ^= 1;
                return a;
            }
            case kReqFlashBusy:
            // An erase is acknowledged but does not touch the array, so bytes from an earlier
            // write stay until they are overwritten.
            case kReqFlashErase:
                return ScriptedAnswer{HrOk, {0}};
            default:
                return std::nullopt;
            }
        });
    }

    // Builds and parses a real update file, so the tests run on what the parser delivers. If
    // parsing fails, the failure is recorded and an empty file is returned, which avoids reading
    // an empty optional.
    UpdateFile File(const std::string& header, const std::vector<uint8_t>& payload) {
        auto f = ParseUpdateFile(BuildUpdateFile(header, payload));
        EXPECT_TRUE(f.has_value());
        return f.value_or(UpdateFile{});
    }

    std::vector<TransportCall> Requests(uint8_t request) const {
        std::vector<TransportCall> out;
        for (const TransportCall& c : t.VendorCalls())
            if (c.req.request == request)
                out.push_back(c);
        return out;
    }

    // The update takes a plain function pointer, so the list to append to comes through ctx, which
    // must point to a vector of int.
    static void OnProgress(int percent, void* ctx) {
        static_cast<std::vector<int>*>(ctx)->push_back(percent);
    }

    RecordingTransport t;
    std::vector<uint8_t> flash;
    bool corruptReadBack = false;
    std::vector<int> progress;
};

} // namespace

TEST_F(FlashTest, FirmwareOf4097BytesIsTwoPagesInOneBlock) {
    // One byte more than a 4096-byte page, which forces a second page holding a single image byte.
    const std::vector<uint8_t> image = Pattern(4097, 9);
    const UpdateFile file = File("MODEL Zeplo-A\nFIRMWARE 1.0.0.2 0 4097\n", image);
    // The "(USB2.0)" suffix must not keep the name from matching the file's MODEL line.
    UsbUpdateDevice dev(t, HrOk, "Zeplo-A(USB2.0)");
    ASSERT_EQ(RunFirmwareUpdate(dev, file, &FlashTest::OnProgress, &progress), HrOk);

    const auto target = Requests(kReqFlashTarget);
    ASSERT_EQ(target.size(), 1u);
    EXPECT_EQ(target[0].req.index, 0);
    // The erase: block 0 asked before the loop and once in it.
    const auto erase = Requests(kReqFlashErase);
    ASSERT_EQ(erase.size(), 2u);
    // The erase request is a 1-byte read: the same transfer that asks for the erase brings back
    // its state.
    EXPECT_EQ(erase[0].req.direction, kDeviceToHost);
    EXPECT_EQ(erase[0].length, 1u);

    const auto writes = Requests(kReqFlashWrite);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].req.index, 0);
    EXPECT_EQ(writes[1].req.index, 16); // 4096 bytes in 256-byte units
    // The last page is sent at full size, with its 4095 unused bytes as 0xFF, the value the
    // emulated flash starts with.
    ASSERT_EQ(writes[1].sent.size(), 4096u);
    EXPECT_EQ(writes[1].sent[0], image[4096]);
    EXPECT_TRUE(std::all_of(writes[1].sent.begin() + 1, writes[1].sent.end(),
                            [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(Requests(kReqFlashRead).size(), 2u);
    EXPECT_EQ(Requests(kReqDeviceReset).size(), 1u);

    // LED blinks at 500 ms while writing and is off at the end.
    const auto led = Requests(kReqLedState);
    ASSERT_GE(led.size(), 2u);
    EXPECT_EQ(led.front().req.value, 500);
    EXPECT_EQ(led.front().req.index, 2);
    EXPECT_EQ(led.back().req.index, 0);
    // Switching the LED off is the very last request, after the device reset.
    EXPECT_EQ(t.VendorCalls().back().req.request, kReqLedState);

    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
    // A small image overruns 100 % (each erased block counts 64 KiB): limited to 100.
    EXPECT_LE(*std::max_element(progress.begin(), progress.end()), 100);
}

TEST_F(FlashTest, FailingReadBackIsRetriedOnceThenReported) {
    corruptReadBack = true;
    const UpdateFile file = File("MODEL Zeplo-A\nFIRMWARE 1.0.0.2 0 5000\n", Pattern(5000, 1));
    UsbUpdateDevice dev(t, HrOk, "Zeplo-A");
    EXPECT_EQ(RunFirmwareUpdate(dev, file, nullptr, nullptr), HrCrcMismatch);
    EXPECT_EQ(Requests(kReqFlashTarget).size(), 2u); // erased and written again
    // 5000 bytes take two pages, and two attempts make 4 writes. Both pages are therefore written
    // before the read-back fails an attempt.
    EXPECT_EQ(Requests(kReqFlashWrite).size(), 4u);
    EXPECT_EQ(Requests(kReqDeviceReset).size(), 0u);
    const auto& calls = t.Calls();
    // The single pause of 5 seconds lies between the two attempts. None follows the second, whose
    // error is returned.
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const TransportCall& c) {
                                return c.kind == Kind::Pause && c.milliseconds == 5000;
                            }),
              1);
    const TransportCall last = t.VendorCalls().back();
    EXPECT_EQ(last.req.request, kReqLedState);
    EXPECT_EQ(last.req.index, 0);
}

TEST_F(FlashTest, FailedRequestsAreCheckedAndRetried) {
    struct Case {
        uint8_t request;
        HRESULT hr;
    };
    const Case cases[] = {{kReqFlashWrite, HrDeviceLost},
                          {kReqFlashErase, HrDeviceLost},
                          {kReqFlashTarget, HrFail},
                          {kReqFlashRead, HrDeviceLost}};
    // The cases share one transport, so the recorded calls are cleared first and the counts below
    // belong to one case.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.request));
        t.ClearCalls();
        const UpdateFile file = File("MODEL Zeplo-A\nFIRMWARE 1.0.0.2 0 300\n", Pattern(300, 4));
        UsbUpdateDevice dev(t, HrOk, "Zeplo-A");
        // The first attempt fails on this request, the second goes through.
        t.Queue(c.request, {c.hr, {}});
        EXPECT_EQ(RunFirmwareUpdate(dev, file, nullptr, nullptr), HrOk);
        // Every attempt starts over by selecting the target, so two selections mean two attempts.
        // The reset is sent once, after the good one.
        EXPECT_EQ(Requests(kReqFlashTarget).size(), 2u);
        EXPECT_EQ(Requests(kReqDeviceReset).size(), 1u);
    }
    // Failing on both attempts ends with the request's own error.
    t.ClearCalls();
    // Each attempt uses up one queued error, so it takes two to make the whole update fail.
    t.Queue(kReqFlashWrite, {HrDeviceLost, {}});
    t.Queue(kReqFlashWrite, {HrDeviceLost, {}});
    UsbUpdateDevice dev(t, HrOk, "Zeplo-A");
    EXPECT_EQ(RunFirmwareUpdate(dev, File("MODEL Zeplo-A\nFIRMWARE 1.0.0.2 0 10\n", Pattern(10, 0)),
                                nullptr, nullptr),
              HrDeviceLost);
}

TEST_F(FlashTest, BusyPagesArePolledUntilReady) {
    t.Queue(kReqFlashBusy, {HrOk, {1}});
    t.Queue(kReqFlashBusy, {HrOk, {1}});
    const UpdateFile file = File("MODEL Zeplo-A\nFIRMWARE 1.0.0.2 0 10\n", Pattern(10, 0));
    UsbUpdateDevice dev(t, HrOk, "Zeplo-A");
    ASSERT_EQ(RunFirmwareUpdate(dev, file, nullptr, nullptr), HrOk);
    // The 10 bytes fit one page: two busy answers from the queue, then the responder's 0 ends the
    // polling on the third.
    EXPECT_EQ(Requests(kReqFlashBusy).size(), 3u);
}

// A failed open returns its own error and a foreign model HrInvalidArg. Both are decided before
// the transport is touched, so not even an LED request is recorded.
TEST_F(FlashTest, CameraChecksComeBeforeAnyRequest) {
    const UpdateFile file = File("MODEL Zeplo-A\nFIRMWARE 1.0.0.2 0 10\n", Pattern(10, 0));
    UsbUpdateDevice failedOpen(t, HrDeviceLost, "Zeplo-A");
    EXPECT_EQ(RunFirmwareUpdate(failedOpen, file, nullptr, nullptr), HrDeviceLost);
    UsbUpdateDevice foreign(t, HrOk, "Zeplo-B");
    EXPECT_EQ(RunFirmwareUpdate(foreign, file, nullptr, nullptr), HrInvalidArg);
    EXPECT_TRUE(t.Calls().empty());
}

TEST_F(FlashTest, FpgaFlashSelectsItsTargetAndFinishes) {
    // 70000 bytes span two 64 KiB blocks and, at 4096 bytes a page, 18 pages (17 * 4096 = 69632).
    const std::vector<uint8_t> fpga = Pattern(70000, 5);
    const UpdateFile file = File("MODEL Zeplo-A\nFPGA 2.1 0 70000\n", fpga);
    UsbUpdateDevice dev(t, HrOk, "Zeplo-A");
    ASSERT_EQ(RunFirmwareUpdate(dev, file, nullptr, nullptr), HrOk);

    const auto target = Requests(kReqFlashTarget);
    ASSERT_EQ(target.size(), 2u);
    // Index 1 selects the FPGA flash, and the second request puts the target back to 0 once the
    // writing is over.
    EXPECT_EQ(target[0].req.index, 1);
    EXPECT_EQ(target[1].req.index, 0);
    EXPECT_EQ(Requests(kReqFlashErase).size(), 3u); // block 0 first, then blocks 0 and 1
    EXPECT_EQ(Requests(kReqFlashWrite).size(), 18u);
    EXPECT_EQ(Requests(kReqFlashFinish).size(), 1u);
    EXPECT_EQ(Requests(kReqDeviceReset).size(), 0u); // no firmware written
    EXPECT_EQ(Requests(kReqLedState).front().req.value, 1500);
    // Compares the image's own length and leaves out the padding of the last page.
    EXPECT_TRUE(std::equal(fpga.begin(), fpga.end(), flash.begin()));
}

TEST_F(FlashTest, JtagFpgaFailureEndsAtOnce) {
    // The bridge answers no valid device, so the load fails; no second attempt.
    const UpdateFile file = File("MPFSPI 1\nMODEL Zeplo-A\nFPGA 2.1 0 100\n", Pattern(100, 5));
    UsbUpdateDevice dev(t, HrOk, "Zeplo-A");
    // The load error is returned as it is, and no erase is sent on this path.
    EXPECT_EQ(RunFirmwareUpdate(dev, file, nullptr, nullptr), HrFail);
    const auto target = Requests(kReqFlashTarget);
    ASSERT_EQ(target.size(), 2u); // JTAG select and deselect
    EXPECT_EQ(target[0].req.index, 1);
    EXPECT_EQ(target[1].req.index, 0);
    EXPECT_TRUE(Requests(kReqFlashErase).empty());
    // The failure path still ends with an LED request, after the target has been set back.
    EXPECT_EQ(t.VendorCalls().back().req.request, kReqLedState);
}
