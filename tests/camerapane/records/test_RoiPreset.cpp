// ROI presets: validity rule, JSON form and the blob, against hand-written bytes.
#include "camerapane/records/RoiPreset.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Round-trips lists of image rectangles through a binary blob with a JSON body. Reading checks the
// signature, then that model and resolution index are the expected ones, then parses the JSON and
// drops rectangles that do not fit the given resolution. An error code leaves the caller's list
// alone, and success replaces it. Writing gives one fixed form, so blobs can be compared byte for
// byte.
const char Signature[] = "\x69\xe6\xe5\x80\xd8\xdf\x2f\x4b\xa8\x80\xd4\x73\xab\x58\xda\x2e";

// Signature, the model in UTF-16 with its NUL, the index, then the JSON text.
QByteArray Blob(const char* model, uint32_t index, const char* json)
{
    // The length is given because the array has a 17th byte, the literal's own terminator, which
    // must stay out of the blob.
    QByteArray b(Signature, 16);
    for (const char* p = model; *p; ++p) {
        // Each character is widened with a zero high byte, which is right only for ASCII model
        // names.
        b.append(*p);
        b.append('\0');
    }
    b.append('\0');
    b.append('\0');
    for (int i = 0; i < 4; ++i)
        b.append(char(index >> (8 * i)));
    // The text ends where the blob ends; no terminator is stored.
    b.append(json);
    return b;
}

} // namespace

TEST(RoiPreset, ValidityAgainstA640x480Resolution)
{
    // A side needs at least 16 pixels, except that four zeros are valid. 624 to 640 is exactly 16
    // wide and touches the edge, so it is kept; 625 to 641 is as wide but one pixel outside. With
    // INT32_MIN and INT32_MAX as edges, the width does not fit in 32 bits, so a plain int
    // subtraction would overflow.
    struct Case {
        RoiPreset p;
        bool dropped;
    } cases[] = {
        {{0, 0, 16, 16, 0, u""}, false},
        {{0, 0, 15, 100, 0, u""}, true},
        {{0, 0, 16, 15, 0, u""}, true},
        {{0, 0, 0, 0, 0, u""}, false},
        {{-2, 0, 100, 100, 0, u""}, true},
        {{0, -2, 100, 100, 0, u""}, true},
        {{0, 0, 640, 480, 0, u""}, false},
        {{0, 0, 641, 480, 0, u""}, true},
        {{0, 0, 640, 481, 0, u""}, true},
        {{624, 464, 640, 480, 0, u""}, false},
        {{625, 0, 641, 100, 0, u""}, true},
        {{0, 0, 0, 0, 1, u"full"}, false},
        {{INT32_MIN, 0, INT32_MAX, 100, 0, u""}, true},
        {{0, 0, INT32_MAX, 100, 0, u""}, true},
        {{100, 0, INT32_MIN, 100, 0, u""}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsRoiPresetInvalid(c.p, 640, 480), c.dropped)
            << c.p.left << "," << c.p.top << "," << c.p.right << "," << c.p.bottom;
    }
}

TEST(RoiPreset, BlobWithKeysInAnyOrderAndNumbersOfEveryKind)
{
    const QByteArray blob = Blob("Zeplo-A", 1, R"([
        {"name": "Centre & \u00e9", "top": 8, "left": 16.9, "right": 112, "bottom": 72, "def": true},
        {"left": 0, "top": 0, "right": 15, "bottom": 100, "def": 0, "name": "too narrow"},
        {"left": 0, "top": 0, "right": 0, "bottom": 0, "def": false, "name": "full"}
    ])");
    std::vector<RoiPreset> list;
    ASSERT_EQ(ReadRoiPresetBlob(blob, "Zeplo-A", 1, 640, 480, list), 0);
    ASSERT_EQ(list.size(), 2u);
    // 16.9 is cut to 16, not rounded, and true becomes 1. The second element is only 15 wide and
    // is left out without making the read fail.
    EXPECT_EQ(list[0], (RoiPreset{16, 8, 112, 72, 1, u"Centre & \u00e9"}));
    EXPECT_EQ(list[1], (RoiPreset{0, 0, 0, 0, 0, u"full"}));
}

TEST(RoiPreset, ForeignOrDamagedBlobsLeaveTheList)
{
    // -5 stands for a malformed blob, -6 for another model and -8 for another resolution index.
    // The truncated case keeps 16 bytes of signature, 16 of model with its NUL and 4 of index, so
    // just the JSON is gone.
    struct Case {
        const char* what;
        QByteArray blob;
        int expected;
    } cases[] = {
        {"object", Blob("Zeplo-A", 0, R"({"left": 0})"), -5},
        {"syntax", Blob("Zeplo-A", 0, R"([{"left": 0,])"), -5},
        {"missing key", Blob("Zeplo-A", 0, R"([{"left":0,"top":0,"right":0,"bottom":0,"def":0}])"),
         -5},
        {"string number",
         Blob("Zeplo-A", 0, R"([{"left":"0","top":0,"right":0,"bottom":0,"def":0,"name":"a"}])"),
         -5},
        {"number name",
         Blob("Zeplo-A", 0, R"([{"left":0,"top":0,"right":0,"bottom":0,"def":0,"name":7}])"), -5},
        {"element not object", Blob("Zeplo-A", 0, "[1]"), -5},
        {"bad utf-8",
         Blob("Zeplo-A", 0,
              "[{\"left\":0,\"top\":0,\"right\":0,\"bottom\":0,"
              "\"def\":0,\"name\":\"\xC3\x28\"}]"),
         -5},
        {"no json", Blob("Zeplo-A", 0, ""), -5},
        {"other model", Blob("Zeplo-B", 0, "[]"), -6},
        {"other resolution", Blob("Zeplo-A", 2, "[]"), -8},
        {"truncated", Blob("Zeplo-A", 0, "[]").left(16 + 16 + 4), -5},
        {"signature", Blob("Zeplo-A", 0, "[]").replace(0, 1, "x"), -5},
    };
    for (const Case& c : cases) {
        std::vector<RoiPreset> list{{0, 0, 32, 32, 1, u"kept"}};
        EXPECT_EQ(ReadRoiPresetBlob(c.blob, "Zeplo-A", 0, 640, 480, list), c.expected) << c.what;
        ASSERT_EQ(list.size(), 1u) << c.what;
        EXPECT_EQ(list[0].name, u"kept") << c.what;
    }
    std::vector<RoiPreset> list{{0, 0, 32, 32, 1, u"kept"}};
    // An empty array is a valid list, unlike the empty text above, and clears what was there.
    EXPECT_EQ(ReadRoiPresetBlob(Blob("Zeplo-A", 0, "[]"), "Zeplo-A", 0, 640, 480, list), 0);
    EXPECT_TRUE(list.empty());
}

TEST(RoiPreset, WrittenBlobHasSortedKeysIndentedByFour)
{
    const QByteArray expected = Blob("Zeplo-A", 3, R"([
    {
        "bottom": 72,
        "def": 1,
        "left": 16,
        "name": "Centre",
        "right": 112,
        "top": 8
    }
])");
    // Any nonzero default mark is written as 1, here from 5.
    EXPECT_EQ(WriteRoiPresetBlob({{16, 8, 112, 72, 5, u"Centre"}}, "Zeplo-A", 3), expected);
    EXPECT_EQ(WriteRoiPresetBlob({}, "Zeplo-A", 3), Blob("Zeplo-A", 3, "[]"));
}

TEST(RoiPreset, ValueNamesOfDifferentModelsDoNotCollide)
{
    // Joined without a separator, both names would read X10.
    EXPECT_NE(RoiPresetValueName("X1", 0), RoiPresetValueName("X", 10));
    EXPECT_EQ(RoiPresetValueName("Zeplo-A", 2), "Zeplo-A#2");
}

TEST(RoiPreset, FirstDefaultGivesTheRectangle)
{
    const std::vector<RoiPreset> list = {
        {0, 0, 32, 32, 0, u"a"}, {8, 8, 40, 48, 1, u"b"}, {16, 16, 64, 64, 1, u"c"}};
    // Only the four edges are taken over: the mark goes back to 0 and the name stays empty.
    // Without a default, the result is all zeros.
    EXPECT_EQ(DefaultRoiRectangle(list), (RoiPreset{8, 8, 40, 48, 0, {}}));
    EXPECT_EQ(DefaultRoiRectangle({{0, 0, 32, 32, 0, u"a"}}), RoiPreset{});
}
