// Group records: lengths stored in full within their byte, bounds checked when read.
#include "measure/layers/GroupRecord.h"
#include "measure/shapes/Point.h"
#include "measure/shapes/ShapeRecordIo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(GroupRecord, LongKeysAndNamesAreCutSoTheLengthByteMatchesWhatFollows)
{
    Point a(POINT{1, 1}), b(POINT{2, 2});
    // The record stores members as positions in this list, so b is 1 and a is 0. The group lists b
    // first to show that its own order survives.
    std::vector<Shape*> shapes = {&a, &b};
    const std::string key(300, 'k');
    ShapeGroup g;
    g.catalogueKey = &key;
    g.members = {&b, &a};
    g.name = QString(260, QLatin1Char('n'));
    std::vector<uint8_t> buf(GroupRecordReserve(g));
    // The reserve is 782 bytes. The record itself takes 4 for the count, 8 for two positions, two
    // length bytes, 255 for the key and 510 for the name, together 779, which leaves the 3 spare
    // bytes checked below.
    EXPECT_EQ(buf.size(), 9 + 8 + 255 + 2 * 255u);
    RecordWriter w(buf);
    ASSERT_TRUE(WriteGroupRecord(w, g, [&](const Shape* s) { return s == &a ? 0 : 1; }));
    EXPECT_EQ(w.position(), buf.size() - 3);
    // The key length follows the 4-byte count and two 4-byte positions, hence offset 12.
    EXPECT_EQ(buf[12], 255) << "key length";
    EXPECT_EQ(buf[12 + 1 + 255], 255) << "name length";

    RecordReader r(std::span<const uint8_t>(buf.data(), w.position()));
    ShapeGroup back;
    // The lookup sees the key as it was cut for storage, so it has to be compared with the first
    // 255 characters and not with all 300.
    const std::string stored = key.substr(0, 255);
    ASSERT_EQ(ReadGroupRecord(
                  r, 19, shapes,
                  [&](const std::string& k) { return k == stored ? &stored : nullptr; }, back),
              GroupReadResult::Ok);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(back.members, (std::vector<Shape*>{&b, &a}));
    EXPECT_EQ(back.catalogueKey, &stored);
    EXPECT_EQ(back.name.size(), 255);
}

TEST(GroupRecord, UnresolvedPositionsSkipTheRecordAndCraftedCountsAreRefused)
{
    Point a(POINT{1, 1});
    std::vector<Shape*> shapes = {&a};
    // Two members (0 and 5), key "ab", name "x", then one byte of the next record.
    std::vector<uint8_t> rec = {2, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 2, 'a', 'b', 1, 'x', 0, 0xEE};
    RecordReader r(rec);
    ShapeGroup g;
    // Position 5 does not exist in a list of one shape. Key and name are still read past, or the
    // next record would start in the wrong place.
    EXPECT_EQ(ReadGroupRecord(r, 19, shapes, nullptr, g), GroupReadResult::Unresolved);
    EXPECT_EQ(r.remaining(), 1u) << "the next record starts where this one ends";

    // One member at position 0 and an empty key. Read as version 9, the record ends there, with no
    // length byte for a name.
    std::vector<uint8_t> version9 = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    RecordReader r9(version9);
    ASSERT_EQ(ReadGroupRecord(r9, 9, shapes, nullptr, g), GroupReadResult::Ok);
    EXPECT_TRUE(g.name.isEmpty());
    EXPECT_EQ(g.catalogueKey, nullptr);

    // The count reads as 2147483647 while the four bytes left hold a single position, so it must
    // be checked against what remains.
    std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0};
    RecordReader rh(huge);
    EXPECT_EQ(ReadGroupRecord(rh, 19, shapes, nullptr, g), GroupReadResult::Damaged);
    // The key claims 9 bytes and only one follows.
    std::vector<uint8_t> shortKey = {1, 0, 0, 0, 0, 0, 0, 0, 9, 'a'};
    RecordReader rk(shortKey);
    EXPECT_EQ(ReadGroupRecord(rk, 19, shapes, nullptr, g), GroupReadResult::Damaged);
}

} // namespace
