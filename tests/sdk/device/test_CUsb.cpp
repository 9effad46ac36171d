// The USB device class over a recording link: open exchange, loss mapping, blob and name reads,
// small requests.
#include "RecordingRig.h"

#include "sdk/device/NameRecord.h"
#include "sdk/device/VendorRequests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace pelmora;
using namespace pelmora::testing_rig;
using Kind = TransportCall::Kind;

namespace {

// Collects the ids of the events a device reports. The callback is a static function, so the
// receiving object has to come back through ctx, which must point to a Sink.
struct Sink {
    std::vector<uint32_t> ids;
    static void On(void* ctx, const DeviceEventRecord& r)
    {
        static_cast<Sink*>(ctx)->ids.push_back(r.id);
    }
};

// Picks the vendor calls with one request code, in the order they were sent. The result is a copy,
// so it stays as it was when more calls are recorded or the list is cleared.
std::vector<TransportCall> Requests(const RecordingTransport& t, uint8_t request)
{
    std::vector<TransportCall> out;
    for (const TransportCall& c : t.VendorCalls()) {
        if (c.req.request == request)
            out.push_back(c);
    }
    return out;
}

class CUsbTest : public ::testing::Test {
protected:
    CUsbTest() { UseRecording(dev, t); }
    // Opens the handle without the self-check and challenge of bOpenUSB, for tests that need just
    // a usable link.
    void OpenLink() { ASSERT_EQ(dev.OpenInternalHandle(), HrOk); }

    // Declared before dev, so it is destroyed after it and the device has its link for its whole
    // life.
    RecordingTransport t{0x0100};
    CUsb dev{nullptr, 1024, 1, nullptr, nullptr, u"10-4000", 4, false};
};

} // namespace

TEST_F(CUsbTest, OpenRunsSelfCheckChallengeAndLegacyInit)
{
    // The device's side of the exchange has to be scripted before the open, which runs it to the
    // end in one call.
    AnswerOpenExchange(t, false);
    ASSERT_EQ(dev.bOpenUSB(true), HrOk);
    // The part of the id text after the dash is read as hexadecimal: "10-4000" gives 0x4000.
    EXPECT_EQ(dev.ProductId(), 0x4000);
    EXPECT_EQ(dev.get_Revision(), 0x0100);

    const auto check = Requests(t, keys::kReqSelfCheck);
    ASSERT_EQ(check.size(), 1u);
    EXPECT_EQ(check[0].req.value, dev.SessionWord());
    EXPECT_EQ(check[0].length, 2u);

    // One 16-byte challenge out and one 16-byte answer in, codes from their ranges.
    int challenges = 0, answers = 0;
    // The two request codes are picked from ranges and may differ between opens, so calls are
    // recognised by range and counted.
    for (const TransportCall& c : t.VendorCalls()) {
        const uint8_t r = c.req.request;
        if (r >= keys::kChallengeFirst && r <= keys::kChallengeLast) {
            EXPECT_EQ(c.req.direction, kHostToDevice);
            EXPECT_EQ(c.sent.size(), 16u);
            ++challenges;
        }
        if (r >= keys::kAnswerFirst && r <= keys::kAnswerLast) {
            EXPECT_NE(c.req.direction, kHostToDevice);
            EXPECT_EQ(c.length, 16u);
            ++answers;
        }
    }
    EXPECT_EQ(challenges, 1);
    EXPECT_EQ(answers, 1);

    // Revision 0x100 and above: legacy init 1, 0, 1 (index 15).
    std::vector<uint16_t> types;
    for (const TransportCall& c : Requests(t, Req::LegacyInit)) {
        EXPECT_EQ(c.req.index, 15);
        types.push_back(c.req.value);
    }
    EXPECT_EQ(types, (std::vector<uint16_t>{1, 0, 1}));
}

TEST_F(CUsbTest, OlderDevicesGetOneLegacyInit)
{
    // 0x00FF is the last revision below the 0x0100 limit, so together with the test above it pins
    // both sides of the boundary.
    t.SetRevision(0x00FF);
    AnswerOpenExchange(t, false);
    ASSERT_EQ(dev.bOpenUSB(true), HrOk);
    EXPECT_EQ(Requests(t, Req::LegacyInit).size(), 1u);
}

TEST_F(CUsbTest, WrongAnswerOrNoReadyCodeRefusesTheOpen)
{
    AnswerOpenExchange(t, false);
    // The code under which the answer will be read is not known beforehand, so the wrong answer is
    // queued under every code of the range.
    for (uint8_t r = keys::kAnswerFirst; r <= keys::kAnswerLast; ++r)
        t.Queue(r, {HrOk, std::vector<uint8_t>(16, 0x5A)});
    EXPECT_EQ(dev.bOpenUSB(false), HrAccessDenied);

    // A device that never reports ready: 11 polls 200 ms apart, then refused.
    RecordingTransport silent;
    CUsb other(nullptr, 1024, 1, nullptr, nullptr, u"0-4000", 4, false);
    UseRecording(other, silent);
    EXPECT_EQ(other.bOpenUSB(false), HrAccessDenied);
    EXPECT_EQ(Requests(silent, keys::kReqSelfCheck).size(), 11u);
    int pauses200 = 0;
    for (const TransportCall& c : silent.Calls())
        pauses200 += c.kind == Kind::Pause && c.milliseconds == 200;
    // Eleven polls have ten gaps, so there is no pause after the last poll before the open is
    // refused.
    EXPECT_EQ(pauses200, 10);

    // A failing self-check request ends the open with its error at once.
    RecordingTransport failing;
    failing.Queue(keys::kReqSelfCheck, {HResultFromWin32(5), {}});
    CUsb third(nullptr, 1024, 1, nullptr, nullptr, u"0-4000", 4, false);
    UseRecording(third, failing);
    EXPECT_EQ(third.bOpenUSB(false), HResultFromWin32(5));
}

TEST_F(CUsbTest, UnusableIdsFailTheOpen)
{
    // An empty id, one without a number before the dash, one with nothing after it, and a device
    // path with vendor 0000. Each has to fail without leaving a handle behind.
    for (const char16_t* id : {u"", u"x-4000", u"3-", u"\\\\?\\usb#vid_0000&pid_4000#x"}) {
        CUsb d(nullptr, 0, 0, nullptr, nullptr, id, 4, false);
        EXPECT_EQ(d.OpenInternalHandle(), HrFail)
            << std::string(id, id + std::char_traits<char16_t>::length(id));
        EXPECT_FALSE(d.HasHandle());
    }
    // This id is usable but the device was never opened, so a request on it gives HrUnexpected,
    // not the HrFail of a bad id.
    CUsb closed(nullptr, 0, 0, nullptr, nullptr, u"0-4000", 4, false);
    EXPECT_EQ(closed.DeviceReset(), HrUnexpected);
}

TEST_F(CUsbTest, TimedOutControlTransferIsALostDeviceNoticedOnce)
{
    OpenLink();
    Sink sink;
    dev.eventSink = {&Sink::On, &sink};
    // A queued answer serves one request of its code. 121 is the Win32 semaphore timeout, which
    // the device class turns into HrDeviceLost.
    t.Queue(Req::DeviceReset, {HResultFromWin32(121), {}});
    EXPECT_EQ(dev.DeviceReset(), HrDeviceLost);
    EXPECT_EQ(sink.ids, std::vector<uint32_t>{kEventDeviceLost});

    // EEPROM reads report the failure without the notice.
    t.Queue(Req::EepromRead, {HResultFromWin32(31), {}});
    uint8_t b[4];
    EXPECT_EQ(dev.ReadEeprom(0, b, 4), HrDeviceLost);
    EXPECT_EQ(sink.ids.size(), 1u);

    // Other failures pass unchanged.
    t.Queue(Req::DeviceReset, {HResultFromWin32(5), {}});
    EXPECT_EQ(dev.DeviceReset(), HResultFromWin32(5));
    EXPECT_EQ(sink.ids.size(), 1u);
    // The sink is local to this test while dev lives on until the fixture is destroyed, so the
    // pointer is taken back before it dangles.
    dev.eventSink = {};
}

TEST_F(CUsbTest, SettingsBlobLengthsAndChunks)
{
    OpenLink();
    std::vector<uint8_t> buffer(kEepromBlobBufferSize);
    // The device gives the blob length as four bytes, low byte first: 5000 = 0x1388 becomes 88 13
    // 00 00.
    auto lengthWord = [](uint32_t n) {
        return std::vector<uint8_t>{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16),
                                    uint8_t(n >> 24)};
    };
    // A length of zero and one of 0x20001 are both refused, and the return value 0 means that
    // nothing was read.
    for (uint32_t bad : {0u, 0x20001u}) {
        t.Queue(Req::SettingsBlob, {HrOk, lengthWord(bad)});
        EXPECT_EQ(dev.bEEPROMRead(buffer), 0u) << bad;
    }

    // A blob of the greatest length keeps its serial stamp: the length limit
    // holds the blob, the stamp comes on top.
    t.ClearCalls();
    t.SetResponder([&](const TransportCall& c) -> std::optional<ScriptedAnswer> {
        if (c.req.request != Req::SettingsBlob)
            return std::nullopt;
        // The 32-bit offset is split over two 16-bit fields, the upper half in index and the lower
        // in value: 0x20000 travels as index 2, value 0.
        const uint32_t offset = uint32_t{c.req.index} << 16 | c.req.value;
        std::vector<uint8_t> data(c.length);
        for (uint32_t i = 0; i < c.length; ++i)
            data[i] = static_cast<uint8_t>((offset + i) * 7);
        // The length and the first chunk are both read at offset 0 with the same code, so the size
        // of 4 bytes tells them apart.
        if (offset == 0 && c.length == 4)
            data = lengthWord(0x1FFF0);
        return ScriptedAnswer{HrOk, data};
    });
    EXPECT_EQ(dev.bEEPROMRead(buffer), 0x1FFF0u + 32);
    EXPECT_EQ(buffer[0x1FFF0 + 31], static_cast<uint8_t>((0x1FFF0 + 31) * 7));
    // Call 0 is the length read, so the chunks start at 1. The total is 0x1FFF0 + 32 = 0x20010
    // bytes: 32 chunks of 4096 and a last one at offset 0x20000.
    const auto chunks = Requests(t, Req::SettingsBlob);
    EXPECT_EQ(chunks[1].length, 4096u);
    EXPECT_EQ(chunks.back().req.index, 2); // offsets above 64 KiB travel in the index

    // A short chunk: the next one starts where the data ended, not a chunk later.
    t.ClearCalls();
    // Without the responder, the answers queued below decide what each read returns, which allows
    // a chunk shorter than requested.
    t.SetResponder(nullptr);
    t.Queue(Req::SettingsBlob, {HrOk, lengthWord(5000)});
    t.Queue(Req::SettingsBlob, {HrOk, std::vector<uint8_t>(1000, 1)});
    // 5000 bytes and the 32-byte stamp make 5032. After the short chunk of 1000, 4032 remain,
    // which is below 4096 and fits one request.
    t.Queue(Req::SettingsBlob, {HrOk, std::vector<uint8_t>(4032, 2)});
    EXPECT_EQ(dev.bEEPROMRead(buffer), 5032u);
    const auto reads = Requests(t, Req::SettingsBlob);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[2].req.value, 1000);
    EXPECT_EQ(reads[2].length, 4032u);
    EXPECT_EQ(buffer[999], 1);
    EXPECT_EQ(buffer[1000], 2);

    // Zero bytes, or a failed chunk, give nothing usable.
    t.Queue(Req::SettingsBlob, {HrOk, lengthWord(100)});
    t.Queue(Req::SettingsBlob, {HrOk, {}});
    EXPECT_EQ(dev.bEEPROMRead(buffer), 0u);
}

TEST_F(CUsbTest, NameRecords)
{
    OpenLink();
    // 63 characters and the terminating zero exactly fill the 64-byte buffer used for reading.
    const std::string name63(63, 'n');
    EXPECT_EQ(dev.WriteName(name63.c_str()), 192);
    const TransportCall w = t.VendorCalls().back();
    EXPECT_EQ(w.req.request, 0xEE);
    ASSERT_EQ(w.sent.size(), 192u);
    EXPECT_EQ(std::memcmp(w.sent.data(), "$NAMEV1$", 8), 0);
    // The text starts behind the 8-byte tag and is read up to its zero, so this also checks that a
    // terminator follows the longest name.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.sent.data() + 8)), name63);
    EXPECT_EQ(w.sent[191], 0);

    char name[64] = {};
    t.Queue(0xEF, {HrOk, std::vector<uint8_t>(w.sent.begin(), w.sent.end())});
    EXPECT_EQ(dev.ReadName(name), HrOk);
    EXPECT_EQ(std::string(name), name63);

    // Three results to keep apart: a valid record without a name gives HrFalse, a full-size answer
    // without the tag HrUnexpected, and an answer shorter than 192 bytes HrNotImpl.
    const auto empty = EncodeNameRecord("");
    t.Queue(0xEF, {HrOk, std::vector<uint8_t>(empty.begin(), empty.end())});
    EXPECT_EQ(dev.ReadName(name), HrFalse);
    t.Queue(0xEF, {HrOk, std::vector<uint8_t>(192, 0xFF)});
    EXPECT_EQ(dev.ReadName(name), HrUnexpected);
    t.Queue(0xEF, {HrOk, std::vector<uint8_t>(100, 0)});
    EXPECT_EQ(dev.ReadName(name), HrNotImpl);
}

TEST_F(CUsbTest, SmallRequestEncodings)
{
    OpenLink();
    ASSERT_EQ(dev.ST4PlusGuide(4, 0), HrOk);
    TransportCall c = t.VendorCalls().back();
    EXPECT_EQ(c.req.request, 0x86);
    EXPECT_EQ(c.req.value, 0);
    EXPECT_EQ(c.req.index, 0);
    // The duration of 95 is split over both fields, 3 in value and 5 in index, while the call
    // above sends zeros in both.
    ASSERT_EQ(dev.ST4PlusGuide(1, 95), HrOk);
    c = t.VendorCalls().back();
    EXPECT_EQ(c.req.request, 0x83);
    EXPECT_EQ(c.req.value, 3);
    EXPECT_EQ(c.req.index, 5);
    // Any nonzero state byte counts as guiding: 7 is reported as 1, not passed through.
    t.Queue(0x81, {HrOk, {7}});
    EXPECT_EQ(dev.ST4PlusGuideState(), 1);
    t.Queue(0x81, {HrOk, {0}});
    EXPECT_EQ(dev.ST4PlusGuideState(), 0);

    ASSERT_EQ(dev.SetLedState(0, 2, 500), HrOk);
    c = t.VendorCalls().back();
    EXPECT_EQ(c.req.request, 0xED);
    EXPECT_EQ(c.req.value, 500);
    EXPECT_EQ(c.req.index, 2);

    // The heartbeat arrives high byte first, unlike the little-endian blob length.
    t.Queue(0x93, {HrOk, {0x12, 0x34}});
    uint16_t beat = 0;
    ASSERT_EQ(dev.ReadHeartbeat(&beat), HrOk);
    EXPECT_EQ(beat, 0x1234);

    ASSERT_EQ(dev.WriteHardwareEvent(3, 1), HrOk);
    c = t.VendorCalls().back();
    // Register address and value are both XORed with the device's current mask before they are
    // sent, so the expected numbers are built from the same mask.
    const uint16_t mask = dev.Registers().Mask();
    EXPECT_EQ(c.req.index, 3 ^ mask);
    EXPECT_EQ(c.req.value, 1 ^ mask);

    // A version text shorter than 16 bytes ends where the data ended.
    char fw[16];
    // The filler makes a missing terminator visible: without one the text would run on into 'x'
    // characters.
    std::memset(fw, 'x', sizeof fw);
    t.Queue(0x1E, {HrOk, {'1', '.', '2'}});
    ASSERT_EQ(dev.get_FwVersion(fw), HrOk);
    EXPECT_STREQ(fw, "1.2");
    t.Queue(0x1F, {HrOk, {}});
    EXPECT_EQ(dev.get_HwVersion(fw), HrFail);

    // An EEPROM address the 16-bit field cannot carry is refused, not cut.
    const size_t before = t.VendorCalls().size();
    uint8_t b[4];
    EXPECT_EQ(dev.ReadEeprom(0x10000, b, 4), HrInvalidArg);
    EXPECT_EQ(dev.WriteEeprom(0x10000, b, 4), HrInvalidArg);
    EXPECT_EQ(t.VendorCalls().size(), before);
}

TEST_F(CUsbTest, RoiAlignmentAndTheBridgesUnchangedSize)
{
    OpenLink();
    // Starts nonzero so that the cleared result can be told from one left untouched.
    RoiRect out{1, 1, 1, 1};
    dev.AlignRoi(out, {3, 5, 7, 9}); // no model with a camera ROI: nothing
    EXPECT_EQ(out, RoiRect{});

    ModelRecord roiModel{};
    roiModel.flags = ModelFlag::Roi;
    dev.model = &roiModel;
    dev.AlignRoi(out, {3, 5, 7, 9});
    // The position is rounded down to even numbers, 3 to 2 and 5 to 4, and the size up, 7 to 8 and
    // 9 to 10, so the aligned area still covers the requested size.
    EXPECT_EQ(out, (RoiRect{2, 4, 8, 10}));

    // Behind the bridge an aligned ROI of the given size is not written again.
    RecordingTransport bt;
    C2630 bridge(nullptr, 1024, 1, &roiModel, nullptr, u"0-1399", 14, true);
    UseRecording(bridge, bt);
    ASSERT_EQ(bridge.OpenInternalHandle(), HrOk);
    // The request only marks the ROI as pending. Applying it at the given size sends nothing, yet
    // has to clear the mark and record the ROI as applied.
    bridge.RequestRoi({0, 0, 640, 480});
    EXPECT_EQ(bridge.ApplyRoi(640, 480), HrOk);
    EXPECT_TRUE(bt.VendorCalls().empty());
    EXPECT_FALSE(bridge.NewRoiPending());
    EXPECT_EQ(bridge.AppliedRoi(), (RoiRect{0, 0, 640, 480}));
}

TEST(C2630Test, ChallengeCodesNeverTheBridgesRegisterWrite)
{
    RecordingTransport t;
    AnswerOpenExchange(t, true);
    // One open shows a single challenge code, so the open is repeated with a new object each time.
    // All of them share one transport, which gathers the 60 challenges for the loop below.
    for (int i = 0; i < 60; ++i) {
        C2630 bridge(nullptr, 1024, 1, nullptr, nullptr, u"0-1399", 14, true);
        UseRecording(bridge, t);
        ASSERT_EQ(bridge.bOpenUSB(false), HrOk);
    }
    int seen = 0;
    for (const TransportCall& c : t.VendorCalls()) {
        // A challenge is recognised by its shape, 16 bytes sent to the device, and not by its
        // code, as the code is what is being tested.
        if (c.req.direction == kHostToDevice && c.sent.size() == 16) {
            EXPECT_GE(c.req.request, keys::kBridgeChallengeFirst);
            EXPECT_LE(c.req.request, keys::kBridgeChallengeLast);
            EXPECT_NE(c.req.request, 0x51);
            ++seen;
        }
    }
    EXPECT_EQ(seen, 60);
    // Legacy init of types 0 and 1 sends nothing behind the bridge.
    C2630 bridge(nullptr, 1024, 1, nullptr, nullptr, u"0-1399", 14, true);
    UseRecording(bridge, t);
    ASSERT_EQ(bridge.OpenInternalHandle(), HrOk);
    // Drops the calls of the opens above, so the empty list speaks for the legacy init alone.
    t.ClearCalls();
    EXPECT_EQ(bridge.bLegacyInit(1), HrFalse);
    EXPECT_TRUE(t.VendorCalls().empty());
}
