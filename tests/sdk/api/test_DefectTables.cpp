// Tests of the EEPROM defect block: parsing, refusals, table preparation and the serial stamp.
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/pipebind/DefectTables.h"
#include "sdk/api/pipebind/SerialStamp.h"

#include <gtest/gtest.h>

#include <bzlib.h>
#include <cstring>
#include <string>

using namespace pelmora;

namespace {

// Defects that share their high coordinate bytes. A high byte counts steps of 255, not 256: xHigh
// 2 with x-low 10 is x = 2 * 255 + 10 = 520, and yHigh 1 with y-low 0 is y = 255.
struct Group {
    uint8_t xHigh, yHigh;
    std::vector<std::pair<uint8_t, uint8_t>> lows; // (x-low, y-low)
};

// Appends the lowest width bytes of v, least significant first, so Le(b, 9, 4) adds 9, 0, 0, 0.
// Higher bytes are dropped.
void Le(std::vector<uint8_t>& b, uint32_t v, int width) {
    for (int i = 0; i < width; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Payload: version, table count, tables of (declared count, groups).
std::vector<uint8_t> Payload(uint16_t tableCount,
                             const std::vector<std::pair<uint32_t, std::vector<Group>>>& tables,
                             char version = '2') {
    std::vector<uint8_t> p{static_cast<uint8_t>(version)};
    Le(p, tableCount, 2);
    for (const auto& [n, groups] : tables) {
        // The declared count is written as given and not checked against the groups, as is the
        // table count above. The refusal cases depend on this to build payloads that contradict
        // themselves.
        Le(p, n, 4);
        for (const Group& g : groups) {
            p.push_back(g.xHigh);
            p.push_back(g.yHigh);
            Le(p, static_cast<uint32_t>(g.lows.size()), 2);
            // The low bytes go out as two runs, first all y and then all x, although the pairs
            // hold x first. The lows {10, 5}, {3, 4} become 5, 4, 10, 3.
            for (auto [x, y] : g.lows)
                p.push_back(y);
            for (auto [x, y] : g.lows)
                p.push_back(x);
        }
    }
    return p;
}

// 31 characters, so that the terminating zero makes it exactly 32 bytes. After two letters come
// two digits each for year, month, day, hour, minute and second.
const char kGoodStamp[] = "AB230715120000ABCDEFGH123456789";

// The block as the EEPROM read hands it over: header, bzip2 stream, stamp.
std::vector<uint8_t> Block(const std::vector<uint8_t>& payload, const char* stamp = kGoodStamp,
                           char version = '2', uint32_t declaredPayload = 0) {
    // Very short input grows under bzip2, so the buffer gets 1024 bytes more than the payload. len
    // goes in as the capacity and comes back as the packed size.
    std::vector<char> packed(payload.size() + 1024);
    unsigned int len = static_cast<unsigned int>(packed.size());
    EXPECT_EQ(
        BZ2_bzBuffToBuffCompress(packed.data(), &len,
                                 reinterpret_cast<char*>(const_cast<uint8_t*>(payload.data())),
                                 static_cast<unsigned int>(payload.size()), 9, 0, 30),
        BZ_OK);
    std::vector<uint8_t> b;
    // The length covers the 9 header bytes (4 for itself, 1 for the version, 4 for the payload
    // size) and the bzip2 stream, but not the stamp that follows.
    Le(b, 9 + len, 4);
    b.push_back(static_cast<uint8_t>(version));
    // Zero stands for the true payload size; another value is written as it is, which lets a test
    // declare a wrong one.
    Le(b, declaredPayload ? declaredPayload : static_cast<uint32_t>(payload.size()), 4);
    b.insert(b.end(), packed.begin(), packed.begin() + len);
    // Copies 32 bytes whatever the text holds, so a stamp passed in must have at least 31
    // characters before its zero.
    if (stamp)
        b.insert(b.end(), stamp, stamp + 32);
    return b;
}

// Imitates a read into a full-size buffer: the true length is taken before the block is padded
// with zeros, and both are handed over.
bool Read(DefectTables& t, std::vector<uint8_t> block) {
    const auto length = static_cast<uint32_t>(block.size());
    block.resize(kDefectBlockBufferSize, 0);
    return t.OnReadDefect(block, length);
}

// The sink receives just the line and no context pointer, so the captured lines have to live in a
// global.
std::vector<std::string> g_defectLogLines;
void CaptureDefectLog(const char* line) {
    g_defectLogLines.emplace_back(line);
}

TEST(DefectTables, GoodBlockGivesSortedTablesAndSerial) {
    DefectTables t(2);
    const auto payload = Payload(2, {{3, {{2, 0, {{10, 5}, {3, 4}}}, {0, 1, {{7, 0}}}}}, {0, {}}});
    ASSERT_TRUE(Read(t, Block(payload)));
    const DefectTable& first = t.tables()[0];
    ASSERT_EQ(first.count, 3);
    // (x, y): (520, 5), (513, 4), (7, 255) sorted by y then x.
    EXPECT_EQ(first.entries[0].x, 513);
    EXPECT_EQ(first.entries[0].y, 4);
    EXPECT_EQ(first.entries[1].x, 520);
    EXPECT_EQ(first.entries[2].y, 255);
    // A table that was read but has no defects counts 0, which differs from the -1 left by a
    // refused block.
    EXPECT_EQ(t.tables()[1].count, 0);
    char serial[32];
    ASSERT_EQ(t.CopySerialNumber(serial), HrOk);
    EXPECT_STREQ(serial, kGoodStamp);
}

TEST(DefectTables, RefusedBlocksLeaveNoTables) {
    const auto good = Payload(2, {{1, {{0, 0, {{10, 10}}}}}, {0, {}}});
    auto shortHeader = Block(good);
    // Rewrites the four length bytes to 8, one less than the header alone needs.
    shortHeader[0] = 8;
    shortHeader[1] = shortHeader[2] = shortHeader[3] = 0;
    auto overlong = Block(good);
    // With the low two length bytes at 0xFF, the field claims at least 65535 bytes.
    overlong[0] = 0xFF;
    overlong[1] = 0xFF;
    // The numbers in the "bad defect" lines tell the cases apart: "1, 2" belongs to a table that
    // declares 2 entries and supplies 1, and "0, 1" to one that declares 1 and meets a group of 2
    // before storing any.
    const struct {
        const char* what;
        std::vector<uint8_t> block;
        const char* logLine; // a line the refusal must log, or null
    } cases[] = {
        {"length 8", shortHeader, nullptr},
        {"block version 1", Block(good, kGoodStamp, '1'), nullptr},
        {"length past the EEPROM data", overlong, nullptr},
        {"three tables for two", Block(Payload(3, {{0, {}}, {0, {}}, {0, {}}})),
         "bad number, 3, 2"},
        {"payload version", Block(Payload(2, {{0, {}}, {0, {}}}, '1')), "bad ver, 1"},
        {"declared length differs",
         Block(good, kGoodStamp, '2', static_cast<uint32_t>(good.size() + 5)), "bad length"},
        {"count above 32767", Block(Payload(2, {{40000, {}}, {0, {}}})), "bad defect, 40000"},
        {"group larger than the table",
         Block(Payload(2, {{1, {{0, 0, {{1, 1}, {2, 2}}}}}, {0, {}}})), "bad defect, 0, 1"},
        {"table cut short", Block(Payload(2, {{2, {{0, 0, {{1, 1}}}}}})), "bad defect, 1, 2"},
        {"second table missing", Block(Payload(2, {{0, {}}})), "bad defect"},
    };
    // The sink and the flags are shared by the whole process, so both are put back at the end. The
    // loop uses EXPECT and not ASSERT, so a failing case still reaches that cleanup.
    SetDebugOutputSink(CaptureDefectLog);
    const uint32_t flags = PrivateFlags();
    SetPrivateFlags(Flag::DebugLog);
    for (const auto& c : cases) {
        g_defectLogLines.clear();
        DefectTables t(2);
        EXPECT_FALSE(Read(t, c.block)) << c.what;
        for (const DefectTable& table : t.tables())
            EXPECT_EQ(table.count, -1) << c.what;
        if (c.logLine) {
            bool seen = false;
            for (const auto& l : g_defectLogLines)
                seen = seen || l.find(c.logLine) != std::string::npos;
            EXPECT_TRUE(seen) << c.what;
        }
    }
    SetPrivateFlags(flags);
    SetDebugOutputSink(nullptr);
}

TEST(DefectTables, ReportedLengthBeyondTheBufferIsRefused) {
    DefectTables t(1);
    const auto block = Block(Payload(1, {{0, {}}}));
    // The block is passed without padding, so a length one byte above its size points past the
    // vector's end.
    EXPECT_FALSE(t.OnReadDefect(block, static_cast<uint32_t>(block.size() + 1)));
}

TEST(DefectTables, PreparationMarksBorderEntries) {
    DefectTables t(1);
    // x = 1, x = 700 (2 * 255 + 190), x = 300 (255 + 45) and y = 478, all in one table.
    const auto payload = Payload(
        1,
        {{4, {{0, 1, {{1, 45}}}, {2, 1, {{190, 45}}}, {1, 1, {{45, 45}}}, {1, 1, {{45, 223}}}}}});
    ASSERT_TRUE(Read(t, Block(payload)));
    const DefectTable* table = t.Select(0, 640, 480);
    ASSERT_NE(table, nullptr);
    // For 640 x 480, x = 700 lies outside the image and is moved to 0. x = 1 and y = 478 keep
    // their place but lose the interior mark, being too near the edge; (300, 300) keeps it.
    const struct {
        int16_t x, y, interior;
    } expected[] = {{0, 300, 0}, {1, 300, 0}, {300, 300, 1}, {300, 478, 0}};
    // Sorted in a copy so that the comparison does not depend on the order preparation leaves the
    // entries in.
    std::vector<DefectEntry> got = table->entries;
    std::sort(got.begin(), got.end(),
              [](auto a, auto b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].x, expected[i].x) << i;
        EXPECT_EQ(got[i].y, expected[i].y) << i;
        EXPECT_EQ(got[i].interior, expected[i].interior) << i;
    }
    // Prepared once: a second size does not move the entries again.
    t.Select(0, 100, 100);
    // This entry is (300, 478). Preparing it again for a width of 100 would have changed its x, as
    // happened to 700 above.
    EXPECT_EQ(t.tables()[0].entries[3].x, 300);
    EXPECT_EQ(t.Select(1, 640, 480), nullptr);
}

TEST(DefectTables, RowOfResolution) {
    // Without skipModel the row is the index itself and skipOn has no effect. With it, index 0
    // keeps row 0 and each later index takes two rows, 2 * index - 1 plus one when skipOn is set:
    // index 2 gives 3 or 4.
    const struct {
        uint32_t index;
        bool skipModel, skipOn;
        uint32_t row;
    } cases[] = {{0, true, true, 0},  {1, true, false, 1}, {1, true, true, 2},
                 {2, true, false, 3}, {2, true, true, 4},  {2, false, true, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(DefectTables::RowFor(c.index, c.skipModel, c.skipOn), c.row) << c.index;
}

TEST(SerialStamp, Checks) {
    // Each refused stamp departs from the good one in one place, so a failure points to one check.
    const struct {
        const char* stamp;
        bool valid;
    } cases[] = {
        {kGoodStamp, true},
        {"AB231315120000ABCDEFGH123456789", false}, // month 13
        {"aB230715120000ABCDEFGH123456789", false}, // lower-case letter
        {"AB100715120000ABCDEFGH123456789", false}, // year 10
        {"AB230732120000ABCDEFGH123456789", false}, // day 32
        {"AB230715240000ABCDEFGH123456789", false}, // hour 24
        {"AB230715126000ABCDEFGH123456789", false}, // minute 60
        {"AB230715120000ABCDEFGh123456789", false}, // lower case in the tail
        {"AB2307151200 0ABCDEFGH123456789", false},
    };
    for (const auto& c : cases) {
        uint8_t s[32];
        std::memcpy(s, c.stamp, 32);
        EXPECT_EQ(IsValidSerialStamp(s), c.valid) << c.stamp;
    }
    uint8_t unterminated[32];
    std::memcpy(unterminated, kGoodStamp, 32);
    // Overwrites the final zero; the other 31 characters are still good, so the refusal comes from
    // the missing terminator.
    unterminated[31] = 'X';
    EXPECT_FALSE(IsValidSerialStamp(unterminated));

    // A bad stamp does not cost the camera its defect tables: the block is still accepted, and
    // just the serial number is withheld.
    DefectTables t(1);
    ASSERT_TRUE(Read(t, Block(Payload(1, {{0, {}}}), "AB231315120000ABCDEFGH123456789")));
    char serial[32];
    EXPECT_EQ(t.CopySerialNumber(serial), HrNotImpl);
    EXPECT_EQ(t.GetSerialNumberText(), nullptr);
}

} // namespace
