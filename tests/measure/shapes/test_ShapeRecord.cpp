// Shape records: the base record layout by version, the point record, and ReadShape's refusals.
#include "tests/measure/shapes/MeasureFixtures.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/Point.h"
#include "measure/shapes/ShapeRecord.h"
#include "measure/shapes/ShapeRecordIo.h"

#include <cstring>
#include <vector>

namespace {

// A record built by hand, field by field, little-endian.
class Bytes {
public:
    // Each writer returns the object, so a record can be written as one chain in stored order. The
    // numbers are copied straight from memory, so the result is little-endian as long as the
    // machine running the test is.
    Bytes& u8(uint8_t v) { return raw(&v, 1); }
    Bytes& i32(int32_t v) { return raw(&v, 4); }
    Bytes& u64(uint64_t v) { return raw(&v, 8); }
    Bytes& name(const char16_t* s)
    {
        char16_t field[64] = {};
        // Copying stops at 63 units, so the zero-filled field keeps a terminator even for a longer
        // name. The field takes 128 bytes whatever the name's length.
        for (int i = 0; s[i] && i < 63; ++i)
            field[i] = s[i];
        return raw(field, 128);
    }
    Bytes& raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
        return *this;
    }
    std::vector<uint8_t> data;
};

// The fields of a point record common to every version: size, type 0, bounds (30, 40),
// border 0, pen (2, 1, 0, 0x00FF00), fill 1, brush (0, 0xC0C0C0, 7).
Bytes PointHead(uint32_t size)
{
    // Fifteen 32-bit values make 60 bytes. The size is a parameter because it also covers what the
    // caller appends: 64 is this head plus the mark length, 210 the whole current layout. Both
    // corners are (30, 40) because a point's box has no extent.
    Bytes b;
    b.i32(int32_t(size)).i32(0).i32(30).i32(40).i32(30).i32(40).i32(0);
    b.i32(2).i32(1).i32(0).i32(0x00FF00).i32(1).i32(0).i32(0xC0C0C0).i32(7);
    return b;
}

class ShapeRecordTest : public MeasureTest {};

TEST_F(ShapeRecordTest, CurrentPointRecordMatchesTheHandBuiltLayout)
{
    Point p(POINT{130, 240});
    p.SetLayer(layer);
    p.SetPen(LOGPEN{2, {1, 0}, 0x00FF00});
    p.SetFillFlag(1);
    p.SetBrush(LOGBRUSH{0, 0xC0C0C0, 7});
    p.SetLabelOffset(POINT{-3, 4});
    p.SetStoredName(QStringLiteral("Spot"));
    p.SetLabelPosition(1);
    p.SetLabelFlagsField(0x802);
    p.SetMarkHalfLength(5);

    std::vector<uint8_t> out(p.GetSerializedSize());
    RecordWriter w(out);
    ASSERT_TRUE(p.Serialize(w, 100, 200)); // stored minus the origin (100, 200)
    // 210 is the 60-byte head, the item byte 1, the offset 8, the name 128, the position 1, the
    // flags 8 and the mark length 4.
    EXPECT_EQ(w.position(), 210u);

    Bytes expected = PointHead(210);
    // The item byte is 0 although flags are set: the current layout carries them in the 64-bit
    // field.
    expected.u8(0).i32(-3).i32(4).name(u"Spot").u8(1).u64(0x802).i32(5);
    EXPECT_EQ(out, expected.data);
}

TEST_F(ShapeRecordTest, PointRecordsRoundTripByteExactlyInEveryVersionLayout)
{
    Point p(POINT{-7, 9});
    p.SetLayer(layer);
    p.SetStoredName(QStringLiteral("P"));
    p.SetLabelOffset(POINT{2, 3});
    std::vector<uint8_t> bytes(p.GetSerializedSize());
    RecordWriter w(bytes);
    ASSERT_TRUE(p.Serialize(w, 0, 0));

    RecordReader r(bytes);
    std::unique_ptr<Shape> back = ReadShape(r, kCurrentBlobVersion, layer);
    ASSERT_TRUE(back);
    EXPECT_EQ(r.position(), bytes.size());
    // Writing the read shape again compares the stored fields without a getter for each: a value
    // lost or altered in reading shows up as a differing byte.
    std::vector<uint8_t> again(back->GetSerializedSize());
    RecordWriter w2(again);
    ASSERT_TRUE(back->Serialize(w2, 0, 0));
    EXPECT_EQ(again, bytes);
    EXPECT_TRUE(back->isFinished());
}

TEST_F(ShapeRecordTest, OlderVersionsReadOnlyTheFieldsTheyHave)
{
    // Set before any record is read, because a layout without label flags takes them from here. Of
    // 0xFFFF the mask leaves bits 11 and 1: 0x800 + 0x2 = 0x802.
    MeasureDefaults.group(StyleGroupId::POINT).labelMix = 0xFFFF;
    struct Case {
        int version;
        Bytes record;
        uint64_t flags;
        QString name;
        uint8_t position;
    };
    // Versions 1..3 stop after the brush; the label flags keep the reading constructor's value,
    // masked to the point's items 11 and 1.
    Case v3{3, PointHead(64), 0x802, QString(), 0};
    v3.record.i32(6);
    // Versions 4..10: one item byte (1 << byte), the offset and the name.
    Case v10{10, PointHead(201), uint64_t(1) << 1, QStringLiteral("Old"), 0};
    // The size 201 is head 60, item byte 1, offset 8, name 128 and mark length 4. Item 1 becomes
    // the flag 1 << 1 = 2.
    v10.record.u8(1).i32(0).i32(0).name(u"Old").i32(6);
    Case v10area{10, PointHead(201), 0, QStringLiteral("A"), 0};
    v10area.record.u8(9).i32(0).i32(0).name(u"A").i32(6); // the area: not a point item
    // Versions 11..14 add the position.
    Case v14{14, PointHead(202), uint64_t(1) << 11, QStringLiteral("N"), 1};
    v14.record.u8(11).i32(0).i32(0).name(u"N").u8(1).i32(6);
    // From 15 the 64-bit flags; the item byte is skipped.
    Case v15{15, PointHead(210), 0x2, QString(), 0};
    // Item 9 gives flags 0 under the rule for versions 4 to 10, so a result of 0x2 has to come
    // from the 64-bit field.
    v15.record.u8(9).i32(0).i32(0).name(u"").u8(0).u64(0x2).i32(6);

    for (Case* c : {&v3, &v10, &v10area, &v14, &v15}) {
        RecordReader r(c->record.data);
        std::unique_ptr<Shape> s = ReadShape(r, c->version, layer);
        ASSERT_TRUE(s) << "version " << c->version;
        EXPECT_EQ(r.position(), c->record.data.size()) << "version " << c->version;
        EXPECT_EQ(s->labelFlags(), c->flags) << "version " << c->version;
        EXPECT_EQ(s->storedName(), c->name);
        EXPECT_EQ(s->labelPosition(), c->position);
        EXPECT_EQ(s->bounds(), (RECT{30, 40, 30, 40}));
        // The mark length closes the record in each layout, so an earlier field read at the wrong
        // width would put another value here.
        EXPECT_EQ(static_cast<Point&>(*s).markHalfLength(), 6);
    }
}

TEST_F(ShapeRecordTest, WritingWithAnOriginShiftsBoundsButNotOffsetOrName)
{
    Point p(POINT{120, 240});
    p.SetLayer(layer);
    p.SetLabelOffset(POINT{1, 2});
    std::vector<uint8_t> out(210);
    RecordWriter w(out);
    ASSERT_TRUE(p.Serialize(w, 10, 20));
    int32_t v[4];
    // Byte 8 is past the size and the type, where the corners start: 120 - 10 = 110 and 240 - 20 =
    // 220.
    std::memcpy(v, out.data() + 8, 16);
    EXPECT_EQ(v[0], 110);
    EXPECT_EQ(v[1], 220);
    int32_t off[2];
    // Byte 61 follows the 60-byte head and the item byte.
    std::memcpy(off, out.data() + 61, 8);
    EXPECT_EQ(off[0], 1);
    EXPECT_EQ(off[1], 2);
}

TEST_F(ShapeRecordTest, ReadShapeRefusesBrokenRecords)
{
    Point p(POINT{1, 2});
    p.SetLayer(layer);
    std::vector<uint8_t> good(210);
    RecordWriter w(good);
    ASSERT_TRUE(p.Serialize(w, 0, 0));

    // Returns a changed copy, so each patched case differs from a good record in one field and the
    // refusal can be put down to that field.
    auto patched = [&](size_t offset, int32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + offset, &value, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        CLayer* into;
    };
    const std::vector<Case> cases = {
        {"size 3", patched(0, 3), layer},
        {"size past the data", patched(0, 211), layer},
        {"type above 28", patched(4, 29), layer},
        {"never-stored type 2", patched(4, 2), layer},
        {"never-stored type 18", patched(4, 18), layer},
        {"negative type", patched(4, -1), layer},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + 150), layer},
        {"missing mark length", std::vector<uint8_t>(good.begin(), good.begin() + 206), layer},
        {"no layer", good, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = c.bytes;
        // A shortened record gets its stored size set to its real length, 150 or 206. It is then
        // not refused for a size past the data, but for fields that no longer fit. At 206 just the
        // last four bytes, the mark length, are gone.
        if (std::string(c.what) == "truncated" || std::string(c.what) == "missing mark length") {
            const uint32_t size = uint32_t(b.size());
            std::memcpy(b.data(), &size, 4);
        }
        RecordReader r(b);
        EXPECT_FALSE(ReadShape(r, kCurrentBlobVersion, c.into)) << c.what;
    }
}

TEST_F(ShapeRecordTest, WritersNeverPassTheirBuffer)
{
    Point p(POINT{1, 2});
    std::vector<uint8_t> small(100, 0xAB);
    // The writer gets the first 50 bytes of a 100-byte vector. The 0xAB bytes behind them are a
    // guard: an overrun would change one of them and be caught by the loop below.
    RecordWriter w(std::span<uint8_t>(small.data(), 50));
    EXPECT_FALSE(p.Serialize(w, 0, 0));
    EXPECT_TRUE(w.failed());
    for (size_t i = 50; i < small.size(); ++i)
        ASSERT_EQ(small[i], 0xAB);
}

TEST(WriteShiftedPoints, WideAndNarrowForms)
{
    const POINT pts[2] = {{70000, -5}, {11, 12}};
    std::vector<uint8_t> wide(16), narrow(8);
    RecordWriter ww(wide), wn(narrow);
    // The origin is (1, 2) and two points are written: four bytes a coordinate in the wide form,
    // two in the narrow one, hence 16 and 8 bytes.
    ASSERT_TRUE(WriteShiftedPoints(ww, pts, 1, 2, 2, false));
    ASSERT_TRUE(WriteShiftedPoints(wn, pts, 1, 2, 2, true));
    int32_t w[4];
    std::memcpy(w, wide.data(), 16);
    EXPECT_EQ(w[0], 69999);
    EXPECT_EQ(w[1], -7);
    int16_t n[4];
    std::memcpy(n, narrow.data(), 8);
    // 69999 does not fit in 16 bits. The narrow form keeps the low half, 69999 - 65536 = 4463, and
    // still reports success.
    EXPECT_EQ(n[0], int16_t(69999 & 0xFFFF));
    EXPECT_EQ(n[1], -7);
    EXPECT_EQ(n[2], 10);
    EXPECT_EQ(n[3], 10);
}

} // namespace
