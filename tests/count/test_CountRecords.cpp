// Preset blobs of the counting dialogs: the JSON as written, the digest, strict reading and the
// number rules (integers exactly, floats truncated, booleans where allowed).
#include "count/CountRecords.h"
#include "libsrc/md5/Md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs preset lists through the readers and writers for the four dialog formats, purely in memory.
// A blob is a 16-byte MD5 digest followed by the JSON text it covers. BlobOf puts a matching
// digest in front of any text, so a test can alter the JSON and still get past the digest check to
// the parsing behind it. The readers signal a refusal by an empty list, not by an error code, so
// the damage tests check for emptiness. Writer tests compare the text itself as well as the way
// back, because a round trip alone would not notice a format that changed on both sides.
std::vector<uint8_t> BlobOf(const std::string& text)
{
    std::vector<uint8_t> out(16 + text.size());
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, text.data(), uint32_t(text.size()));
    Md5Final(out.data(), &ctx);
    std::memcpy(out.data() + 16, text.data(), text.size());
    return out;
}

// One text that meets several rules at once: a boolean switch, a colour above the signed 32-bit
// range, a fractional level, a bound padded with blanks, and perimeter texts that are no numbers
// while their switch is 0. The damage cases below find pieces of it by exact spelling, so its
// spacing matters.
const char* OneCategory = R"([{"name": "Zellen \u00e4", "bits": 48, "vec": [
  {"category": "Kern", "color": 4294967295,
   "param": {"enable": true, "method": 2,
             "r": {"rmin": 0, "rmax": 0, "gmin": 0, "gmax": 0, "bmin": 0, "bmax": 0},
             "v": [{"r": {"rmin": 1, "rmax": 12.7, "gmin": 3, "gmax": 4, "bmin": 5, "bmax": 6},
                    "invert": 1}]},
   "extra": {"labelcolor": 65280, "bEnableArea": 1, "strminArea": " 10 ", "strmaxArea": "",
             "bEnablePerimeter": 0, "strminPerimeter": "ignored", "strmaxPerimeter": "x"}}]}])";

TEST(CountRecords, ReadsHandWrittenPresetWithItsNumberRules)
{
    const std::vector<uint8_t> blob = BlobOf(OneCategory);
    const std::vector<CountAutoSave> list = ReadCountAutoPresets(blob.data(), blob.size());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, QString::fromUtf8("Zellen \xc3\xa4"));
    EXPECT_EQ(list[0].bits, 48);
    ASSERT_EQ(list[0].vec.size(), 1u);
    const CountAutoCategory& c = list[0].vec[0];
    EXPECT_EQ(c.color, 0xFFFFFFFFu); // a 32-bit value read as an integer, not via a float
    EXPECT_EQ(c.param.enable, 1);
    EXPECT_EQ(c.param.method, 2);
    ASSERT_EQ(c.param.v.size(), 1u);
    EXPECT_EQ(c.param.v[0].r.rmax, 12); // floating value truncated
    EXPECT_EQ(c.param.v[0].invert, 1);
    EXPECT_EQ(c.extra.bEnableArea, 1);
    // The blanks around the bound are trimmed from the kept text, and the number in areaMin comes
    // from that text. The empty upper bound means no limit.
    EXPECT_EQ(c.extra.strminArea, QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(c.extra.areaMin, 10);
    EXPECT_DOUBLE_EQ(c.extra.areaMax, CountFilterOpenMax);
    // A filter that is off leaves its texts out and its bounds open.
    EXPECT_TRUE(c.extra.strminPerimeter.isEmpty());
    EXPECT_DOUBLE_EQ(c.extra.perimeterMax, CountFilterOpenMax);
}

TEST(CountRecords, DamagedOrIncompleteBlobsReadAsNothing)
{
    const std::string good = OneCategory;
    struct Case {
        const char* what;
        std::string text;
        bool flipByte;
    } cases[] = {
        {"changed byte after the digest", good, true},
        {"missing extra", std::string(R"([{"name": "a", "bits": 24, "vec": [{"category": "c",
            "color": 1, "param": {"enable": 1, "method": 0, "r": {"rmin": 0, "rmax": 0, "gmin": 0,
            "gmax": 0, "bmin": 0, "bmax": 0}, "v": []}}]}])"),
         false},
        {"method given as a boolean",
         [&] {
             std::string t = good;
             // The 11 characters replaced are the key, colon, blank and digit. If the fixture's
             // spelling changes, find returns npos and replace throws, so the case cannot pass
             // unnoticed. A boolean is accepted for enable but refused for method.
             t.replace(t.find("\"method\": 2"), 11, "\"method\": true");
             return t;
         }(),
         false},
        {"bound with text left over",
         [&] {
             std::string t = good;
             // Blanks around a bound are accepted, but letters after the number refuse the whole
             // list instead of reading as 10.
             t.replace(t.find("\" 10 \""), 6, "\"10px\"");
             return t;
         }(),
         false},
        {"not an array", R"({"name": "a"})", false},
        {"not JSON", "[{", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> blob = BlobOf(c.text);
        // Byte 40 lies behind the 16 digest bytes, at offset 24 of the text. Only this case has a
        // digest that no longer fits; the others must be refused by the parsing.
        if (c.flipByte)
            blob[40] ^= 1;
        EXPECT_TRUE(ReadCountAutoPresets(blob.data(), blob.size()).empty());
    }
    // 16 bytes are just the length of a digest, with no JSON behind it.
    const std::vector<uint8_t> tiny(16, 0);
    EXPECT_TRUE(ReadCountAutoPresets(tiny.data(), tiny.size()).empty());
    // The size alone looks sufficient here, so the reader has to test the pointer as well.
    EXPECT_TRUE(ReadCountAutoPresets(nullptr, 100).empty());
}

TEST(CountRecords, WritesSortedIndentedJsonBehindItsDigest)
{
    CountAutoSave preset;
    preset.name = QStringLiteral("P");
    preset.bits = 24;
    CountAutoCategory c;
    c.category = QStringLiteral("A");
    c.color = 255;
    c.param.r = ColorRange{1, 2, 3, 4, 5, 6};
    preset.vec.push_back(c);
    CountAutoSave empty;
    empty.name = QStringLiteral("E");
    const std::vector<uint8_t> blob = WriteCountAutoPresets({preset, empty});
    const std::string text(blob.begin() + 16, blob.end());
    // Building the blob again from the text alone shows that the digest covers exactly the bytes
    // behind it, with no terminator or length included.
    EXPECT_EQ(BlobOf(text), blob);
    // Keys in ascending order, four spaces a level, an empty category list as [].
    EXPECT_LT(text.find("\"bits\""), text.find("\"name\""));
    EXPECT_LT(text.find("\"name\""), text.find("\"vec\""));
    EXPECT_LT(text.find("\"bmax\""), text.find("\"rmin\""));
    // Four spaces belong to the array element and eight to its members, so this one search checks
    // both levels.
    EXPECT_NE(text.find("\n    {\n        \"bits\": 24,"), std::string::npos);
    EXPECT_NE(text.find("\"vec\": []"), std::string::npos);
    const std::vector<uint8_t> none = WriteCountAutoPresets({});
    // An empty list is still a full blob: the digest and the two characters of an empty array.
    EXPECT_EQ(std::string(none.begin() + 16, none.end()), "[]");
    // And back again, unchanged.
    const std::vector<CountAutoSave> back = ReadCountAutoPresets(blob.data(), blob.size());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], preset);
    EXPECT_EQ(back[1], empty);
}

TEST(CountRecords, ColourCubeAndHistogramPresets)
{
    CountColorCubeSave cube;
    cube.name = QStringLiteral("c&d");
    cube.category = QStringLiteral("red");
    cube.bits = 48;
    // The range reaches 65535, the highest 16-bit level, so a reader that narrowed levels to 8
    // bits would fail the comparison below.
    cube.vec = {ColorCubeSample{{0, 65535, 2, 3, 4, 5}, 1}};
    const std::vector<uint8_t> cubeBlob = WriteCountColorCubePresets({cube});
    const auto cubes = ReadCountColorCubePresets(cubeBlob.data(), cubeBlob.size());
    ASSERT_EQ(cubes.size(), 1u);
    EXPECT_EQ(cubes[0], cube);

    CountHistogramSave histogram;
    histogram.name = QStringLiteral("h");
    histogram.low[0] = 1;
    histogram.high[2] = 65535;
    const std::vector<uint8_t> blob = WriteCountHistogramPresets({histogram});
    const auto read = ReadCountHistogramPresets(blob.data(), blob.size());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], histogram);
    // Levels with fewer than three entries make the list empty.
    std::string text(blob.begin() + 16, blob.end());
    // The inserted 7 only serves as a marker. The next lines find it, look for the first closing
    // bracket after it and put two entries in place of the whole array, whatever line breaks the
    // writer placed between them.
    text.replace(text.find("\"low\": ["), 8, "\"low\": [7, ");
    const size_t at = text.find("\"low\": [7, ");
    const size_t close = text.find(']', at);
    text.replace(at, close - at + 1, "\"low\": [7, 8]");
    // The digest is computed afresh, so the refusal comes from the number of levels and not from
    // the changed text.
    const std::vector<uint8_t> shortBlob = BlobOf(text);
    EXPECT_TRUE(ReadCountHistogramPresets(shortBlob.data(), shortBlob.size()).empty());
}

TEST(CountRecords, OptionsPresetsAsWrittenAndAsReadFromAnotherVersion)
{
    CountOptionsSave preset;
    preset.name = QStringLiteral("A");
    preset.color = 255;
    preset.extra.bEnableArea = 1;
    preset.extra.strminArea = QStringLiteral("5");
    preset.extra.areaMin = 5;
    const std::vector<uint8_t> blob = WriteCountOptionsPresets({preset});
    // The whole text is compared, so key order, indentation and the missing final line break are
    // part of the format. The number areaMin does not appear in it; only the text "5" is stored.
    const std::string expected = R"([
    {
        "color": 255,
        "extra": {
            "bEnableArea": 1,
            "bEnablePerimeter": 0,
            "labelcolor": 65280,
            "strmaxArea": "",
            "strmaxPerimeter": "",
            "strminArea": "5",
            "strminPerimeter": ""
        },
        "name": "A"
    }
])";
    EXPECT_EQ(blob, BlobOf(expected));
    const std::vector<CountOptionsSave> back = ReadCountOptionsPresets(blob.data(), blob.size());
    ASSERT_EQ(back.size(), 1u);
    // Equality here includes areaMin, which the reader has to recover from the text "5".
    EXPECT_EQ(back[0], preset);

    // Written elsewhere: a boolean switch, a perimeter range; then the same with a bad bound,
    // a wrong digest, and an object instead of the array.
    const std::string other = R"([{"name": "B", "color": 16711680, "extra": {"labelcolor": 1,
        "bEnableArea": true, "strminArea": "", "strmaxArea": "9.5",
        "bEnablePerimeter": 1, "strminPerimeter": "2", "strmaxPerimeter": ""}}])";
    const std::vector<uint8_t> otherBlob = BlobOf(other);
    const std::vector<CountOptionsSave> read =
        ReadCountOptionsPresets(otherBlob.data(), otherBlob.size());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].color, 0xFF0000u);
    EXPECT_EQ(read[0].extra.bEnableArea, 1);
    // Bounds are texts and keep their fraction, unlike the integer fields, where 12.7 became 12.
    EXPECT_DOUBLE_EQ(read[0].extra.areaMax, 9.5);
    EXPECT_DOUBLE_EQ(read[0].extra.perimeterMin, 2);
    EXPECT_DOUBLE_EQ(read[0].extra.perimeterMax, CountFilterOpenMax);
    std::string bad = other;
    bad.replace(bad.find("9.5"), 3, "9 m");
    const std::vector<uint8_t> badBlob = BlobOf(bad);
    EXPECT_TRUE(ReadCountOptionsPresets(badBlob.data(), badBlob.size()).empty());
    std::vector<uint8_t> wrongDigest = otherBlob;
    // Byte 3 is inside the digest, so here the JSON is intact and the stored digest is the damaged
    // part.
    wrongDigest[3] ^= 1;
    EXPECT_TRUE(ReadCountOptionsPresets(wrongDigest.data(), wrongDigest.size()).empty());
    const std::vector<uint8_t> object = BlobOf(R"({"name": "C"})");
    EXPECT_TRUE(ReadCountOptionsPresets(object.data(), object.size()).empty());
}

} // namespace
