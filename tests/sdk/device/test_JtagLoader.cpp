// Tests of FPGA loading through the JTAG bridge: data checks, IDCODE checks and chunk shifting.
#include "sdk/device/JtagLoader.h"

#include "sdk/platform/RecordingTransport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace pelmora;
using Kind = TransportCall::Kind;

namespace {

// Programming data with a block table: block 5 (chunk counts), 6 (keys), 8 and 9 (chunks).
struct ProgrammingData {
    std::vector<uint32_t> counts; // chunks per component
    bool withKeys = false;
    // One-based number of the last component and how many to take up to it: last 3 and count 2
    // select components 2 and 3.
    uint16_t action3Last = 0, action3Count = 0;
    std::vector<uint8_t> bytes;

    // The table offset is stored in the single byte 24, and the number of entries sits in the byte
    // just before the table.
    static constexpr uint32_t kTable = 64;

    std::vector<uint8_t> Build() {
        uint32_t total = 0;
        for (uint32_t c : counts)
            total += c;
        // Fixed places that do not overlap: the table ends at 100 at the latest, the 32 key bytes
        // at 224, and the chunks run from 256 up to the two CRC bytes.
        const uint32_t countsAt = 128;
        const uint32_t keysAt = 192;
        const uint32_t chunksAt = 256;
        const uint32_t size = chunksAt + total * 16 + 2;
        bytes.assign(size, 0);
        std::memcpy(bytes.data(), "G5M-", 4);
        bytes[24] = kTable;
        Put(25, size, 4);
        Put(37, 0x0F8101CF, 4);
        Put(41, 0xFFFFFFFF, 4);
        Put(53, action3Last, 2);
        Put(55, static_cast<uint32_t>(counts.size()), 2);
        Put(57, action3Count, 2);
        // Blocks 8 and 9 point at the same chunks, so a test on either block can compare with the
        // same bytes.
        const std::vector<std::pair<uint8_t, uint32_t>> table = {
            {5, countsAt}, {8, chunksAt}, {9, chunksAt}};
        std::vector<std::pair<uint8_t, uint32_t>> all = table;
        if (withKeys)
            all.push_back({6, keysAt});
        bytes[kTable - 1] = static_cast<uint8_t>(all.size());
        // An entry takes 9 bytes: the block type, a four-byte offset, and four bytes left at zero.
        for (size_t k = 0; k < all.size(); ++k) {
            bytes[kTable + 9 * k] = all[k].first;
            Put(kTable + 9 * k + 1, all[k].second, 4);
        }
        // Counts are packed at 22 bits each, lowest bit first. The second one starts at bit 22,
        // which is byte 2 shifted by 6, so a count of 2 is stored as 2 << 6 = 128 in byte 130. The
        // shift is at most 6, and 22 + 6 = 28 bits fit the 32-bit word. Earlier counts share bytes
        // with later ones, hence the OR.
        for (size_t c = 0; c < counts.size(); ++c) {
            const size_t bit = c * 22;
            uint32_t v = 0;
            std::memcpy(&v, &bytes[countsAt + bit / 8], 4);
            v |= counts[c] << (bit % 8);
            std::memcpy(&bytes[countsAt + bit / 8], &v, 4);
        }
        // Keys are written even when withKeys is false; only the table entry makes them findable.
        // The second 16 bytes start at 0xD0.
        for (uint32_t i = 0; i < 32; ++i)
            bytes[keysAt + i] = static_cast<uint8_t>(0xC0 + i);
        // The pattern repeats only after 256 bytes, that is 16 chunks, so swapped neighbouring
        // chunks are noticed.
        for (uint32_t i = 0; i < total * 16; ++i)
            bytes[chunksAt + i] = static_cast<uint8_t>(i * 13 + 1);
        // Must come last, because the CRC covers every byte before it.
        SealCrc();
        return bytes;
    }
    // A test that edits bytes after Build calls this again, so that the edited field and not the
    // CRC makes the load fail.
    void SealCrc() {
        const size_t size = bytes.size();
        Put(size - 2, Crc16Kermit({bytes.data(), size - 2}), 2);
    }
    // Stores the lowest n bytes of v, least significant first.
    void Put(size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
};

// The camera side of the bridge: answers status, captures and the device's registers.
class JtagTest : public testing::Test {
protected:
    JtagTest() {
        t.SetResponder([this](const TransportCall& c) -> std::optional<ScriptedAnswer> {
            if (c.kind != Kind::VenReq)
                return std::nullopt;
            // A scan carries its instruction in the first byte. It is remembered because a later
            // capture request does not name the register it reads.
            if (c.req.request == kReqJtagScan && !c.sent.empty()) {
                lastInstruction = c.sent[0];
                // The counter moves only for 0xEE scans, since the && stops earlier for others.
                // Both failure numbers count from 1, so -1 never matches.
                if (c.sent[0] == 0xEE && ++chunkScans == failChunk)
                    return ScriptedAnswer{HrDeviceLost, {}};
                return ScriptedAnswer{};
            }
            if (c.req.request == kReqJtagStatus) {
                if (++statusCount == failStatusAt)
                    return ScriptedAnswer{HrOk, {0x99}};
                return ScriptedAnswer{HrOk, {0}};
            }
            if (c.req.request == kReqJtagCapture) {
                // A capture answers 17 bytes: the instruction echoed in byte 0, then up to 128
                // bits of register data.
                std::vector<uint8_t> in(17, 0);
                in[0] = lastInstruction;
                switch (lastInstruction) {
                case 0x0F:
                    for (int i = 0; i < 4; ++i)
                        in[1 + i] = static_cast<uint8_t>(idcode >> (8 * i));
                    break;
                case 0xF2:
                    std::memcpy(&in[1], info, 16);
                    break;
                case 0xA8:
                case 0xAA:
                    in[1] = keyAnswer;
                    break;
                case 0xBC:
                    in[2] = deviceCheck;
                    break;
                case 0xD8:
                    in[1] = errorByte;
                    break;
                default:
                    break;
                }
                return ScriptedAnswer{HrOk, in};
            }
            return std::nullopt;
        });
    }

    // Without a length the whole data is announced; a smaller one tests a caller that holds less
    // than the data claims. Percentages are appended to progress, which is not emptied between
    // loads.
    HRESULT Load(uint8_t action, const std::vector<uint8_t>& data, uint32_t length = UINT32_MAX) {
        return JtagLoadFpga(t, action, data.data(),
                            length == UINT32_MAX ? static_cast<uint32_t>(data.size()) : length,
                            &JtagTest::OnProgress, &progress);
    }

    // Instruction bytes of the scans in order, with their data.
    std::vector<TransportCall> Scans(uint8_t instruction) const {
        std::vector<TransportCall> out;
        for (const TransportCall& c : t.VendorCalls())
            if (c.req.request == kReqJtagScan && !c.sent.empty() && c.sent[0] == instruction)
                out.push_back(c);
        return out;
    }

    static void OnProgress(int percent, void* ctx) {
        static_cast<std::vector<int>*>(ctx)->push_back(percent);
    }

    RecordingTransport t;
    uint32_t idcode = 0x0F8101CF;
    uint8_t info[16] = {};
    // 1 accepts the keys and 2 makes the load fail; both key registers answer with it.
    uint8_t keyAnswer = 1;
    uint8_t deviceCheck = 0;
    uint8_t errorByte = 0;
    uint8_t lastInstruction = 0;
    // The counters run on across loads in one test, so a test that loops over failures has to
    // reset them itself.
    int statusCount = 0;
    int failStatusAt = -1;
    int chunkScans = 0;
    int failChunk = -1;
    std::vector<int> progress;
};

} // namespace

// Build seals its data with this same function, so an error in it could cancel out in the other
// tests; the published check value pins it down independently.
TEST(JtagCrc, KermitCheckValue) {
    const std::string s = "123456789";
    EXPECT_EQ(Crc16Kermit({reinterpret_cast<const uint8_t*>(s.data()), s.size()}), 0x2189);
}

TEST_F(JtagTest, ProgramsEveryChunkAcrossComponents) {
    ProgrammingData d;
    d.counts = {3, 2};
    const std::vector<uint8_t> data = d.Build();
    ASSERT_EQ(Load(4, data), HrOk);

    const auto mode = Scans(0xAE);
    ASSERT_EQ(mode.size(), 1u);
    EXPECT_EQ(mode[0].sent, (std::vector<uint8_t>{0xAE, 1}));
    const auto chunks = Scans(0xEE);
    ASSERT_EQ(chunks.size(), 5u);
    // A chunk scan is the instruction byte plus 16 data bytes. Chunk 3, the first of the second
    // component, must come from offset 256 + 48.
    for (size_t k = 0; k < chunks.size(); ++k) {
        ASSERT_EQ(chunks[k].sent.size(), 17u);
        EXPECT_TRUE(std::equal(chunks[k].sent.begin() + 1, chunks[k].sent.end(),
                               data.begin() + 256 + 16 * k))
            << "chunk " << k; // the bit offset runs on across components
    }
    const auto enter = Scans(0x0B);
    ASSERT_EQ(enter.size(), 1u);
    EXPECT_EQ(enter[0].sent, (std::vector<uint8_t>{0x0B, 1, 0, 0, 0x29}));
    EXPECT_EQ(Scans(0x0C).size(), 1u);
    EXPECT_EQ(Scans(0x23).size(), 2u);
    // Percent restarts per component; 0 is never reported.
    EXPECT_EQ(progress, (std::vector<int>{33, 66, 99, 49, 99}));
    // The bridge is selected with index 1 before anything else and released with index 0 at the
    // very end.
    const TransportCall last = t.VendorCalls().back();
    EXPECT_EQ(last.req.request, kReqJtagTarget);
    EXPECT_EQ(last.req.index, 0);
    EXPECT_EQ(t.VendorCalls().front().req.index, 1);
}

TEST_F(JtagTest, ActionThreeTakesItsComponentsFromBlockNine) {
    ProgrammingData d;
    d.counts = {1, 2, 4};
    d.action3Last = 3;
    d.action3Count = 2; // components 2 and 3
    ASSERT_EQ(Load(3, d.Build()), HrOk);
    // Components 2 and 3 hold 2 + 4 = 6 chunks; including the first would make 7.
    EXPECT_EQ(Scans(0xEE).size(), 6u);
    EXPECT_EQ(Scans(0xAE)[0].sent[1], 1);
}

TEST_F(JtagTest, ModeByteFollowsTheAction) {
    for (auto [action, mode] : {std::pair{5, 2}, std::pair{6, 0}}) {
        t.ClearCalls();
        ProgrammingData d;
        d.counts = {1};
        ASSERT_EQ(Load(static_cast<uint8_t>(action), d.Build()), HrOk);
        EXPECT_EQ(Scans(0xAE)[0].sent[1], mode);
    }
}

TEST_F(JtagTest, WrongIdcodeNeverProgramsAndDeselects) {
    // The first value differs from the expected one in the low 12 bits, the second in the part
    // number above them, so both portions must be compared.
    for (uint32_t id : {0x0F810123u, 0x0F8201CFu}) {
        SCOPED_TRACE(id);
        t.ClearCalls();
        idcode = id;
        ProgrammingData d;
        d.counts = {2};
        EXPECT_EQ(Load(4, d.Build()), HrFail);
        EXPECT_TRUE(Scans(0xB8).empty());
        // A wrong IDCODE skips even the closing 0x23 scans, unlike the data failures, which still
        // send two.
        EXPECT_TRUE(Scans(0x23).empty());
        EXPECT_EQ(t.VendorCalls().back().req.request, kReqJtagTarget);
        EXPECT_EQ(t.VendorCalls().back().req.index, 0);
    }
}

TEST_F(JtagTest, DataChecksStopBeforeProgramming) {
    ProgrammingData good;
    good.counts = {2};
    const std::vector<uint8_t> base = good.Build();

    std::vector<uint8_t> badCrc = base;
    // Byte 270 lies inside the chunks, so only the CRC can reveal the change.
    badCrc[270] ^= 1;
    std::vector<uint8_t> badSignature = base;
    badSignature[0] = 'X';
    ProgrammingData mask;
    mask.counts = {2};
    mask.Build();
    // The mask is all ones, so a difference in the lowest bit alone is enough to refuse the data.
    mask.Put(37, 0x0F8101CE, 4); // expected IDCODE differs under the mask
    mask.SealCrc();

    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        uint32_t length;
    };
    const Case cases[] = {
        {"crc", badCrc, static_cast<uint32_t>(base.size())},
        {"signature", badSignature, static_cast<uint32_t>(base.size())},
        {"idcode under mask", mask.bytes, static_cast<uint32_t>(base.size())},
        // The data's own size field says more than the caller holds.
        {"size beyond length", base, static_cast<uint32_t>(base.size() - 1)},
        {"shorter than a header", base, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.ClearCalls();
        EXPECT_EQ(Load(4, c.data, c.length), HrFail);
        EXPECT_TRUE(Scans(0xB8).empty());
        EXPECT_TRUE(Scans(0x0C).empty()); // programming mode never entered
        EXPECT_EQ(Scans(0x23).size(), 2u);
    }
}

TEST_F(JtagTest, ActionsOutsideTheRangeOrWithoutWorkFail) {
    ProgrammingData d;
    d.counts = {1};
    const std::vector<uint8_t> data = d.Build();
    struct Case {
        uint8_t action;
        size_t finishScans;
    };
    // 0 and 8 are refused before the closing scans. 1 and 2 are accepted as actions but shift no
    // chunk, so they fail after the two closing scans.
    for (const Case& c : {Case{0, 0}, Case{8, 0}, Case{1, 2}, Case{2, 2}}) {
        SCOPED_TRACE(int(c.action));
        t.ClearCalls();
        EXPECT_EQ(Load(c.action, data), HrFail);
        EXPECT_EQ(Scans(0x23).size(), c.finishScans);
        EXPECT_TRUE(Scans(0xEE).empty());
    }
}

TEST_F(JtagTest, ProgressOfTwoHundredChunksReportsEachPercentOnce) {
    ProgrammingData d;
    d.counts = {200};
    ASSERT_EQ(Load(4, d.Build()), HrOk);
    // Two chunks on average share a percent, so repeats must be suppressed; the first gives 99 /
    // 200 = 0 and is left out.
    ASSERT_EQ(progress.size(), 99u);
    for (int p = 1; p <= 99; ++p)
        EXPECT_EQ(progress[p - 1], p);
}

TEST_F(JtagTest, BridgeFailureDuringAChunkReadsTheErrorAndLeaves) {
    ProgrammingData d;
    d.counts = {4};
    const std::vector<uint8_t> data = d.Build();
    struct Case {
        const char* what;
        int failChunk;    // the scan request of this chunk fails
        int failStatusAt; // or this status answer reports failure
    };
    // Status checks before the chunks: IDCODE 2, device info 3, enter 2, mode 1;
    // answer 11 is the third chunk's.
    const Case cases[] = {{"scan request", 2, -1}, {"bridge status", -1, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.ClearCalls();
        // ClearCalls empties the recorded calls but not the fixture's own counters.
        chunkScans = 0;
        statusCount = 0;
        failChunk = c.failChunk;
        failStatusAt = c.failStatusAt;
        errorByte = 0x04;
        EXPECT_EQ(Load(4, data), HrFail);
        // Of four chunks at most two are sent: shifting stops at the failure, yet the error
        // register is read and the closing scans still run.
        EXPECT_LE(Scans(0xEE).size(), 2u);
        EXPECT_EQ(Scans(0xD8).size(), 1u);
        EXPECT_EQ(Scans(0x0C).size(), 1u); // programming mode is left
        EXPECT_EQ(Scans(0x23).size(), 2u);
    }
}

TEST_F(JtagTest, KeyChunksAreShiftedAndChecked) {
    info[7] = 0x02;
    ProgrammingData d;
    d.counts = {1};
    d.withKeys = true;
    const std::vector<uint8_t> data = d.Build();
    ASSERT_EQ(Load(4, data), HrOk);
    const auto eb = Scans(0xEB);
    const auto ec = Scans(0xEC);
    ASSERT_EQ(eb.size(), 1u);
    ASSERT_EQ(ec.size(), 1u);
    EXPECT_EQ(eb[0].sent[1], 0xC0);
    EXPECT_EQ(ec[0].sent[1], 0xD0); // the second 128 bits of block 6
    EXPECT_EQ(Scans(0xA8).size(), 1u);

    t.ClearCalls();
    keyAnswer = 2;
    EXPECT_EQ(Load(4, data), HrFail);
    // Refused keys stop the load before programming mode is entered.
    EXPECT_TRUE(Scans(0x0B).empty());
}

TEST_F(JtagTest, DeviceCheckAction) {
    ProgrammingData d;
    d.counts = {1};
    const std::vector<uint8_t> data = d.Build();
    EXPECT_EQ(Load(7, data), HrOk);
    EXPECT_EQ(Scans(0xBC).size(), 1u);
    deviceCheck = 0x40;
    EXPECT_EQ(Load(7, data), HrFail);
    // Cleared so that the next failure can come only from the device info.
    deviceCheck = 0;
    info[1] = 0x04;
    // Drops the 0xBC scans of the two earlier loads; the info bit has to stop the action before
    // that scan is sent.
    t.ClearCalls();
    EXPECT_EQ(Load(7, data), HrFail);
    EXPECT_TRUE(Scans(0xBC).empty());
}

TEST_F(JtagTest, FailedTargetSelectIsReturnedAsIs) {
    t.Queue(kReqJtagTarget, {HrDeviceLost, {}});
    ProgrammingData d;
    d.counts = {1};
    EXPECT_EQ(Load(4, d.Build()), HrDeviceLost);
    // After a failed select nothing else is sent, not even the deselect, and the transport's own
    // error is kept instead of HrFail.
    EXPECT_EQ(t.VendorCalls().size(), 1u);
}
