// Tests of register sequences and ISP writes against the recording transport.
#include "sdk/device/IspOperations.h"
#include "sdk/device/RegisterAccess.h"
#include "sdk/device/RegisterMask.h"
#include "sdk/platform/RecordingTransport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pelmora;

namespace {

using Kind = TransportCall::Kind;

// Runs the real register code against a transport that records each call and plays back queued
// answers per request code. A request with no queued answer succeeds, which is why most tests
// queue nothing.
class RegisterTest : public testing::Test {
protected:
    // The mask is derived from this session word. mask() repeats the same constant, so the two
    // must change together.
    RegisterTest() { regs.SetSessionWord(0xBEEF); }
    uint16_t mask() const { return RegisterMaskFor(0xBEEF); }

    // Registers and values (unmasked) of the masked writes recorded so far.
    std::vector<RegisterPair> Writes() const {
        // XOR with the same mask a second time restores the plain register and value. Sensor
        // writes, bulk requests and reads are left out, so tests of those look at the calls
        // directly.
        std::vector<RegisterPair> out;
        for (const TransportCall& c : t.VendorCalls()) {
            if (c.req.request == kReqRegWrite)
                out.push_back({static_cast<uint16_t>(c.req.index ^ mask()),
                               static_cast<uint16_t>(c.req.value ^ mask())});
        }
        return out;
    }

    // Must stay declared before regs: members are constructed in declaration order, and regs is
    // built on t.
    RecordingTransport t{0x0100};
    RegisterAccess regs{t};
};

} // namespace

TEST_F(RegisterTest, MaskAppliesToEveryMaskedRequestAndIsZeroKeyedBeforeOpen) {
    // No session word is set on this object, so its requests carry the mask that belongs to word
    // 0.
    RegisterAccess fresh(t);
    fresh.WriteReg(0x1C00, 7);
    EXPECT_EQ(t.VendorCalls().back().req.index, 0x1C00 ^ RegisterMaskFor(0));
    regs.WriteSensorReg(0x3012, 0x0400);
    const TransportCall c = t.VendorCalls().back();
    EXPECT_EQ(c.req.request, kReqSensorWrite);
    // Index and value are masked with the same 16-bit word, while the request code stays plain.
    EXPECT_EQ(c.req.index, 0x3012 ^ mask());
    EXPECT_EQ(c.req.value, 0x0400 ^ mask());
    EXPECT_TRUE(c.notifyLoss);
}

// The two answers differ, so 0x0102 can only come from the second read. It also fixes the byte
// order: the first byte received is the high one.
TEST_F(RegisterTest, ReadRegTakesTheSecondOfTwoReads) {
    t.Queue(kReqRegRead, {HrOk, {0x11, 0x11}});
    t.Queue(kReqRegRead, {HrOk, {0x01, 0x02}});
    uint16_t v = 0;
    ASSERT_EQ(regs.ReadReg(0xEA50, &v), HrOk);
    EXPECT_EQ(v, 0x0102);
    // Read, pause of 1 ms, read.
    ASSERT_EQ(t.Calls().size(), 3u);
    EXPECT_EQ(t.Calls()[1].kind, Kind::Pause);
    EXPECT_EQ(t.Calls()[1].milliseconds, 1u);

    t.ClearCalls();
    t.Queue(kReqRegRead, {HrDeviceLost, {}});
    EXPECT_EQ(regs.ReadReg(0xEA50, &v), HrDeviceLost);
    EXPECT_EQ(t.VendorCalls().size(), 1u); // the first failure ends the read
}

// An entry with register 0xFFFF is no write but a pause, its value being the milliseconds. Here
// 0x3000 is written, 25 ms pass, 0x3002 succeeds and 0x3004 takes the queued failure, which makes
// four calls.
TEST_F(RegisterTest, TableWritesPauseOnFFFFAndStopAtFirstFailure) {
    const RegisterPair table[] = {{0x3000, 1}, {0xFFFF, 25}, {0x3002, 2}, {0x3004, 3}, {0x3006, 4}};
    t.Queue(kReqSensorWrite, {});
    t.Queue(kReqSensorWrite, {});
    t.Queue(kReqSensorWrite, {HrFail, {}});
    EXPECT_EQ(regs.WriteSensorTable(table), HrFail);
    const auto& calls = t.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].kind, Kind::Pause);
    EXPECT_EQ(calls[1].milliseconds, 25u);
    EXPECT_EQ(calls[3].req.index, 0x3004 ^ mask()); // 0x3006 never sent
}

// The result is an int, so that -1 can report a failed read without colliding with a register
// value. SelectPage remembers the page, and that decides whether the next read is preceded by the
// two writes.
TEST_F(RegisterTest, ReadSonyRegPrimesOnPageZeroOnly) {
    t.Queue(kReqRegRead, {HrOk, {0, 0}});
    t.Queue(kReqRegRead, {HrOk, {0x00, 0x2A}});
    EXPECT_EQ(regs.ReadSonyReg(0x7200), 0x2A);
    EXPECT_EQ(t.VendorCalls().size(), 4u); // two zero writes, two reads

    t.ClearCalls();
    // Three calls: a pause of 20 ms, the write of the page number and a pause of 100 ms.
    ASSERT_EQ(regs.SelectPage(3, 0x2700), HrOk);
    EXPECT_EQ(regs.Page(), 3);
    ASSERT_EQ(t.Calls().size(), 3u);
    EXPECT_EQ(t.Calls()[0].milliseconds, 20u);
    EXPECT_EQ(t.Calls()[2].milliseconds, 100u);
    EXPECT_EQ(Writes().back().value, 3);
    t.ClearCalls();
    regs.ReadSonyReg(0x7200);
    EXPECT_EQ(t.VendorCalls().size(), 2u); // reads only

    t.Queue(kReqRegRead, {HrFail, {}});
    EXPECT_EQ(regs.ReadSonyReg(0x7200), -1);
}

// Tests both sides of the boundary, 0x00FF and 0x0100. Register and value travel in the request's
// index and value fields, so a write needs no data stage; the older form asks for one byte back
// instead.
TEST_F(RegisterTest, OldRevisionSendsWritesAsOneByteReads) {
    t.SetRevision(0x00FF);
    regs.WriteReg(0x0200, 5);
    EXPECT_EQ(t.VendorCalls().back().req.direction, kDeviceToHost);
    EXPECT_EQ(t.VendorCalls().back().length, 1u);
    t.SetRevision(0x0100);
    regs.WriteReg(0x0200, 5);
    EXPECT_EQ(t.VendorCalls().back().req.direction, kHostToDevice);
    EXPECT_EQ(t.VendorCalls().back().length, 0u);
}

// The first two writes fail and the third succeeds, so HrOk shows that earlier failures are
// neither fatal nor reported. Failed writes are recorded too, hence three entries.
TEST_F(RegisterTest, WhiteBalanceKeepsGoingAndReturnsTheLastResult) {
    IspOperations isp(regs, 0, false);
    t.Queue(kReqRegWrite, {HrFail, {}});
    t.Queue(kReqRegWrite, {HrFail, {}});
    // The outer gains lie outside 16 bits: 0x10123 loses its top bit and -1 becomes 0xFFFF.
    const int32_t gains[3] = {0x10123, 256, -1};
    EXPECT_EQ(isp.IspSetWB(gains), HrOk);
    const auto w = Writes();
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].reg, 0xD400);
    EXPECT_EQ(w[0].value, 0x0123); // low 16 bits
    EXPECT_EQ(w[2].reg, 0xD800);
    EXPECT_EQ(w[2].value, 0xFFFF);
}

// Coefficients become fixed-point numbers in two's complement. The expected values fit a scale of
// 1023 cut toward zero: 1.5 gives 1534, and -0.5 gives -511, which is 0xFE01.
TEST_F(RegisterTest, ColourMatrixWritesNineRegisters) {
    IspOperations isp(regs, 0, false);
    const double m[9] = {1.5, -0.5, 0, 0, 1, 0, 0, 0, 1};
    ASSERT_EQ(isp.IspSetMatrix(m), HrOk);
    const auto w = Writes();
    ASSERT_EQ(w.size(), 9u);
    EXPECT_EQ(w[0].reg, 0x6000);
    EXPECT_EQ(w[0].value, 1534);
    EXPECT_EQ(w[1].value, 0xFE01);
    EXPECT_EQ(w[8].reg, 0x7000);
}

// Version 50 still writes register by register, and 51 sends one bulk request. Both shapes are
// turned into plain pairs, so one list of expected values serves for both.
TEST_F(RegisterTest, RegionWritesUseBulkOnNewerIsp) {
    struct Case {
        uint8_t ispVersion;
        bool bulk;
    };
    for (const Case& c : {Case{50, false}, Case{51, true}}) {
        SCOPED_TRACE(c.ispVersion);
        t.ClearCalls();
        IspOperations isp(regs, c.ispVersion, false);
        ASSERT_EQ(isp.IspSetAWBRect(100, 50, 640, 480), HrOk);
        std::vector<RegisterPair> pairs;
        if (c.bulk) {
            const auto calls = t.VendorCalls();
            ASSERT_EQ(calls.size(), 1u);
            const TransportCall& b = calls[0];
            EXPECT_EQ(b.req.request, kReqRegBulk);
            EXPECT_EQ(b.req.value, 0);
            EXPECT_EQ(b.req.index, 0);
            // Four pairs of four bytes each. They sit in the payload, which is why index and value
            // of the request stay 0.
            EXPECT_EQ(b.sent.size(), 16u);
            pairs = DecodeRegisterPairs(b.sent);
        } else {
            pairs = Writes();
        }
        // The position is divided by 4 and rounded down, 100 to 25 and 50 to 12, while width and
        // height go out unchanged.
        const std::vector<RegisterPair> want = {
            {0x3200, 25}, {0x3400, 640}, {0x3600, 12}, {0x3800, 480}};
        ASSERT_EQ(pairs.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(pairs[i].reg, want[i].reg);
            EXPECT_EQ(pairs[i].value, want[i].value);
        }
    }
}

// At 12 bits the 4096 entries go out as four requests of 1024 entries, or 2048 bytes, with
// unmasked indexes 0x200 apart.
TEST_F(RegisterTest, GammaGoesInChunksOf1024Entries) {
    IspOperations isp(regs, 0, false);
    std::vector<uint16_t> table(4096);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint16_t>(i * 3);
    ASSERT_EQ(isp.IspSetGamma(table, 12), HrOk);
    const auto calls = t.VendorCalls();
    ASSERT_EQ(calls.size(), 4u);
    const uint16_t indexes[4] = {0x2200, 0x2400, 0x2600, 0x2800};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(calls[k].req.request, kReqGammaChunk);
        EXPECT_EQ(calls[k].req.index, indexes[k]);
        ASSERT_EQ(calls[k].sent.size(), 2048u);
        // Entries are sent low byte first, the reverse of what ReadReg expects. Since every entry
        // is i * 3, the first one identifies its chunk: the second chunk starts with 3072, sent as
        // 0x00, 0x0C.
        const uint16_t first = static_cast<uint16_t>(calls[k].sent[0] | (calls[k].sent[1] << 8));
        EXPECT_EQ(first, table[1024 * k]);
    }

    // Below 10 bits one full chunk is still sent; a table too short for what
    // would be sent is refused before anything goes out.
    t.ClearCalls();
    EXPECT_EQ(isp.IspSetGamma(table, 8), HrOk);
    EXPECT_EQ(t.VendorCalls().size(), 1u);
    t.ClearCalls();
    std::vector<uint16_t> small(256);
    // 256 entries would cover 8 bits, but the full chunk needs 1024.
    EXPECT_EQ(isp.IspSetGamma(small, 8), HrInvalidArg);
    // 13 bits call for 8192 entries and the table has 4096.
    EXPECT_EQ(isp.IspSetGamma(table, 13), HrInvalidArg);
    EXPECT_EQ(isp.IspSetGamma(table, 40), HrInvalidArg);
    EXPECT_TRUE(t.Calls().empty());
}

TEST_F(RegisterTest, PauseNeedsRevision0100) {
    IspOperations isp(regs, 0, false);
    t.SetRevision(0x00FF);
    // On an older revision the call answers HrFalse and leaves the transport alone, so callers can
    // tell "not done" from HrOk.
    EXPECT_EQ(isp.Pause(true), HrFalse);
    EXPECT_TRUE(t.Calls().empty());
    t.SetRevision(0x0100);
    EXPECT_EQ(isp.Pause(true), HrOk);
    ASSERT_EQ(t.VendorCalls().size(), 1u);
    EXPECT_EQ(t.VendorCalls()[0].req.request, kReqPause);
    EXPECT_EQ(t.VendorCalls()[0].req.index, 1);
}

// The order under test is a masked write to 0xB200, 1 ms of pause, the flush command, 30 ms of
// pause, and then a masked write of 0.
TEST_F(RegisterTest, DdrFlushSequence) {
    IspOperations isp(regs, 0, false);
    ASSERT_EQ(isp.DdrFlush(), HrOk);
    const auto& c = t.Calls();
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].req.index, 0xB200 ^ mask());
    EXPECT_EQ(c[1].milliseconds, 1u);
    // The flush command itself is unmasked.
    EXPECT_EQ(c[2].req.request, kReqDdrFlush);
    EXPECT_EQ(c[2].req.value, 0);
    EXPECT_EQ(c[2].req.index, 0);
    EXPECT_EQ(c[3].milliseconds, 30u);
    EXPECT_EQ(c[4].req.value, 0 ^ mask());
}

TEST_F(RegisterTest, SmallIspWrites) {
    IspOperations isp(regs, 0, true);
    isp.Reload(0);
    isp.Reload(1);
    isp.WriteSequencerNumber(4);
    isp.DdrRealtime(true);
    // The sequencer number is stored one lower than given, so 4 arrives as 3.
    const std::vector<RegisterPair> want = {
        {0xB400, 0}, {0xB400, 0}, {0xB400, 1}, {0xEC51, 3}, {0xB000, 1}};
    const auto w = Writes();
    ASSERT_EQ(w.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(w[i].reg, want[i].reg) << i;
        EXPECT_EQ(w[i].value, want[i].value) << i;
    }
    // The first answer is thrown away as in ReadReg; the second, 0xFF03, counts as on.
    t.Queue(kReqRegRead, {HrOk, {0, 0}});
    t.Queue(kReqRegRead, {HrOk, {0xFF, 0x03}});
    bool on = false;
    ASSERT_EQ(isp.ReadSequencerOnOff(&on), HrOk);
    EXPECT_TRUE(on);

    t.ClearCalls();
    const uint16_t low[4] = {0, 0, 0, 7};
    const uint16_t high[4] = {0, 0, 0, 9};
    // Although the ISP version is 0 here, the whole range goes out as one request with a payload,
    // unlike the region writes.
    ASSERT_EQ(isp.WriteLevelRange(1, {0, 0, 0, 0}, low, high, 640, 480, 1, 0), HrOk);
    ASSERT_EQ(t.VendorCalls().size(), 1u);
    EXPECT_EQ(t.VendorCalls()[0].sent.size(), 68u);
    ASSERT_EQ(isp.EnableLevelRange(0x101), HrOk);
    const auto pair = DecodeRegisterPairs(t.VendorCalls().back().sent);
    ASSERT_EQ(pair.size(), 1u);
    EXPECT_EQ(pair[0].reg, 0x4000);
    // Of 0x101 only 1 reaches the register.
    EXPECT_EQ(pair[0].value, 1);
}
