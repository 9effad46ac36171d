// Preset lists: round trips, the three versions, damaged and oversized blobs.
#include "multiimage/composite/CompositePresets.h"

#include "libsrc/md5/Md5.h"

#include <gtest/gtest.h>

namespace {

// A blob built by hand: signature, digest of the tail, then the little-endian fields.
struct Blob {
    std::vector<uint8_t> bytes;
    explicit Blob(std::initializer_list<uint8_t> signature) : bytes(signature)
    {
        bytes.resize(32, 0);
    }
    Blob& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Blob& text(const std::u16string& s)
    {
        u32(uint32_t(s.size()));
        for (char16_t c : s) {
            bytes.push_back(uint8_t(c));
            bytes.push_back(uint8_t(c >> 8));
        }
        return *this;
    }
    std::vector<uint8_t> sealed() const
    {
        std::vector<uint8_t> out = bytes;
        Md5Context ctx;
        Md5Init(&ctx);
        Md5Update(&ctx, out.data() + 32, uint32_t(out.size() - 32));
        Md5Final(out.data() + 16, &ctx);
        return out;
    }
};

#define V3                                                                                         \
    0x9C, 0xAF, 0x1A, 0xB6, 0x7D, 0xEE, 0x46, 0x4C, 0xAB, 0x56, 0x85, 0x88, 0x79, 0x57, 0x90, 0xB2
#define V2                                                                                         \
    0x50, 0xAD, 0xDB, 0x63, 0xA3, 0xE8, 0xBB, 0x47, 0x9C, 0x49, 0xC7, 0xE1, 0xAC, 0x68, 0x87, 0x70
#define V1                                                                                         \
    0x24, 0x88, 0x2E, 0x52, 0x42, 0x28, 0x63, 0x4A, 0xB2, 0x19, 0x95, 0x16, 0x07, 0x88, 0x5D, 0xF9

std::vector<CompositePreset> Parse(const std::vector<uint8_t>& b)
{
    return ParseCompositePresets(b.data(), b.size());
}

} // namespace

TEST(CompositePresets, RoundTripAndEmptyList)
{
    CompositePreset p;
    p.name = u"R&D";
    p.brightness = 61;
    p.contrast = 40;
    p.gamma = 55;
    p.xOffset = -3;
    p.yOffset = 7;
    CompositePresetChannel red{0x0000FF, 50, 60, 45, 1, -1, 0, 0, 20000, 300, u"Texas Red"};
    CompositePresetChannel bg{0xFFFFFF, 50, 50, 50, 0, 0, 1, 1, 0, 0, u""};
    p.channels = {red, bg};
    CompositePreset empty;
    empty.name = u"none";
    const std::vector<uint8_t> bytes = SerializeCompositePresets({p, empty});
    const std::vector<CompositePreset> back = Parse(bytes);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], p);
    EXPECT_EQ(back[1], empty);

    // An empty list is 36 bytes and reads back empty.
    const std::vector<uint8_t> none = SerializeCompositePresets({});
    EXPECT_EQ(none.size(), 36u);
    EXPECT_TRUE(Parse(none).empty());
    EXPECT_EQ(none, Blob({V3}).u32(0).sealed());
}

TEST(CompositePresets, OlderVersionsReadWithZeroExposureAndNoDye)
{
    // Version 1: seven values a channel.
    Blob v1({V1});
    v1.u32(1).text(u"old").u32(50).u32(51).u32(52).u32(1).u32(2).u32(1);
    for (uint32_t v : {0x00FF00u, 60u, 61u, 62u, 3u, 4u, 0u})
        v1.u32(v);
    const auto a = Parse(v1.sealed());
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(a[0].channels.size(), 1u);
    EXPECT_EQ(a[0].name, u"old");
    EXPECT_EQ(a[0].contrast, 51);
    const CompositePresetChannel one{0x00FF00, 60, 61, 62, 3, 4, 0, 0, 0, 0, u""};
    EXPECT_EQ(a[0].channels[0], one);

    // Version 2: ten values, exposure kept, no dye name.
    Blob v2({V2});
    v2.u32(1).text(u"two").u32(50).u32(50).u32(50).u32(0).u32(0).u32(1);
    for (uint32_t v : {0xFF0000u, 50u, 50u, 50u, 0u, 0u, 0u, 0u, 1500u, 200u})
        v2.u32(v);
    const auto b = Parse(v2.sealed());
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(b[0].channels.size(), 1u);
    EXPECT_EQ(b[0].channels[0].exposureTime, 1500);
    EXPECT_EQ(b[0].channels[0].gain, 200);
    EXPECT_TRUE(b[0].channels[0].dyeName.empty());
}

TEST(CompositePresets, DamagedBlobsGiveNothing)
{
    std::vector<uint8_t> good =
        SerializeCompositePresets({CompositePreset{u"a", 1, 2, 3, 4, 5, {}}});
    std::vector<uint8_t> badDigest = good;
    badDigest.back() ^= 1;
    std::vector<uint8_t> badSignature = good;
    badSignature[0] ^= 1;
    std::vector<uint8_t> shortBlob(good.begin(), good.begin() + 35);
    for (const auto* b : {&badDigest, &badSignature, &shortBlob})
        EXPECT_TRUE(Parse(*b).empty());
    EXPECT_TRUE(ParseCompositePresets(nullptr, 100).empty());
}

TEST(CompositePresets, CountsBeyondTheBytesPresentAreRefusedOrStopReading)
{
    // A preset count no blob of this size could hold: refused before allocating.
    EXPECT_TRUE(Parse(Blob({V3}).u32(0xFFFFFFFFu).sealed()).empty());
    // A channel count larger than the bytes left: that preset keeps no channels.
    Blob b({V3});
    b.u32(1).text(u"x").u32(1).u32(2).u32(3).u32(4).u32(5).u32(0x40000000u);
    const auto p = Parse(b.sealed());
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].name, u"x");
    EXPECT_TRUE(p[0].channels.empty());
    // A name length past the end stops reading: the preset keeps its defaults.
    Blob c({V3});
    c.u32(1).u32(0x7FFFFFFFu).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    const auto q = Parse(c.sealed());
    ASSERT_EQ(q.size(), 1u);
    EXPECT_TRUE(q[0].name.empty());
    // Two presets announced, one present: the second keeps its empty defaults.
    Blob d({V3});
    d.u32(2).text(u"only").u32(50).u32(50).u32(50).u32(0).u32(0).u32(0);
    d.bytes.resize(d.bytes.size() + 28, 0xEE);
    const auto r = Parse(d.sealed());
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].name, u"only");
}

TEST(CompositePresets, DyeNamesAreCutToTheChannelFieldAndTheLongestReadsBackWhole)
{
    CompositePreset p;
    p.name = u"dyes";
    CompositePresetChannel longest;
    longest.dyeName = std::u16string(200, u'a');
    CompositePresetChannel tooLong;
    tooLong.dyeName = std::u16string(260, u'b');
    p.channels = {longest, tooLong};
    const auto back = Parse(SerializeCompositePresets({p}));
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(back[0].channels.size(), 2u);
    EXPECT_EQ(back[0].channels[0].dyeName, longest.dyeName);
    EXPECT_EQ(back[0].channels[1].dyeName, std::u16string(200, u'b'));
}

TEST(CompositePresets, MenuTextDoublesAmpersands)
{
    EXPECT_EQ(EscapeMenuAmpersands(u"R&D"), u"R&&D");
    EXPECT_EQ(EscapeMenuAmpersands(u"&&"), u"&&&&");
    EXPECT_EQ(EscapeMenuAmpersands(u"plain"), u"plain");
}

// The byte macros above are this file's own: a file compiled after it in a batch must not see them.
#undef V1
#undef V2
#undef V3
