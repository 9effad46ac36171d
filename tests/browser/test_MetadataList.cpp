// Metadata fields: defaults per edition, profile escaping and reading, user keywords, geo parser.
#include "browser/files/GeoCoordinate.h"
#include "browser/files/MetadataList.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(MetadataList, DefaultsPerEdition)
{
    MetadataList astro, micro;
    astro.InitDefaults(true);
    micro.InitDefaults(false);
    // The loop below reads each field, so the count is asserted first: with no fields at all the
    // loop would pass without testing anything.
    ASSERT_EQ(astro.fields.size(), 61u);
    for (const auto& f : astro.fields)
        EXPECT_TRUE(f.enabled) << std::string(f.key, f.key + 3);
    EXPECT_FALSE(micro.Find(u"timestamp").enabled);
    EXPECT_TRUE(micro.Find(u"model").IsAutomatic());
    EXPECT_FALSE(micro.Find(u"observer").IsAutomatic());
    // A FITS keyword holds at most eight characters, so the last letter of LONGITUDE has no room.
    EXPECT_EQ(micro.Find(u"longitude").fitsKeyword, u"LONGITUD");
    // An unknown key gives back a field whose key is null, so a caller must look at key before
    // using the result.
    EXPECT_EQ(micro.Find(u"nosuchkey").key, nullptr);
}

TEST(MetadataList, SavedProfileText)
{
    MetadataList list;
    list.InitDefaults(false);
    // The row id of a built-in field is its address cast to an integer, so it holds only while the
    // field stays where it is in memory.
    list.SetValue(reinterpret_cast<MetadataRowId>(&list.Find(u"observer")), u"a=b;c$d");
    list.SetValue(reinterpret_cast<MetadataRowId>(&list.Find(u"model")), u"typed"); // automatic
    const std::u16string saved = list.Save(false);
    // Microscope edition: the 13 fields from "model" to "timestamp", no automatic values.
    EXPECT_EQ(saved.substr(0, 32), u"model=en=1;sn=en=1;imageid=en=1;");
    size_t enPieces = 0;
    for (size_t at = 0; (at = saved.find(u"=en=", at)) != std::u16string::npos; ++at)
        ++enPieces;
    EXPECT_EQ(enPieces, 13u);
    // Characters with a meaning in the saved text are escaped: $ as $1, ; as $2 and = as $3. So
    // a=b;c$d becomes a$3b$2c$1d.
    EXPECT_NE(saved.find(u"observer=val=a$3b$2c$1d;"), std::u16string::npos);
    EXPECT_EQ(saved.find(u"model=val"), std::u16string::npos);
    EXPECT_NE(saved.find(u"timestamp=en=0;"), std::u16string::npos);
    EXPECT_EQ(saved.find(u"creator"), std::u16string::npos);

    MetadataList back;
    back.InitDefaults(true);
    // The later piece wins: timestamp is first read as 0, then as 7, which counts as on. The value
    // for the automatic model, the unknown key and the observer piece without a value change
    // nothing. In $13 the $1 becomes $ and the 3 stays a plain digit; unescaping the result again
    // would wrongly give =.
    back.LoadSaved(saved + u"model=val=x;bogus=en=0;observer=en;comment=val=$13;timestamp=en=7;");
    EXPECT_EQ(back.Find(u"observer").value, u"a=b;c$d");
    EXPECT_TRUE(back.Find(u"model").IsAutomatic());
    EXPECT_EQ(back.Find(u"comment").value, u"$3");
    EXPECT_TRUE(back.Find(u"timestamp").enabled);
    EXPECT_TRUE(back.Find(u"creator").enabled); // not in the text: default stays

    std::u16string text;
    EXPECT_FALSE(DecodeMetadataProfileValue({'a', 0, 'b'}, text));
    EXPECT_FALSE(DecodeMetadataProfileValue({}, text));
    ASSERT_TRUE(DecodeMetadataProfileValue(EncodeMetadataProfileValue(saved), text));
    EXPECT_EQ(text, saved);
}

TEST(MetadataList, UserKeywords)
{
    MetadataList list;
    list.InitDefaults(true);
    struct Case {
        const char16_t* keyword;
        bool added;
    };
    // The cases share one list, so their order matters: SITE2 is new once, then refused in either
    // case of letters. ZENITH shows that a leading Z alone is no reason to refuse.
    const Case cases[] = {
        {u"SITE2", true},     {u"SITE2", false},   {u"site2", false},    {u"", false},
        {u"EXPTIME", false},  {u"exptime", false}, {u"BITPIX", false},   {u"naxis2", false},
        {u"NAXIS", false},    {u"BZERO", false},   {u"COLORTYP", false}, {u"BITDEPTH", false},
        {u"ZCMPTYPE", false}, {u"ZTILE1", false},  {u"ZENITH", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list.AddUserField(c.keyword, u"v", u"str", true), c.added)
            << std::string(c.keyword, c.keyword + std::u16string_view(c.keyword).size());
    }
    list.userFields.clear();
    ASSERT_TRUE(list.AddUserField(u"FOCUS", u"1=2", u"int", true));
    ASSERT_TRUE(list.AddUserField(u"SKY", u"dark;", u"real", false));
    const std::u16string saved = list.SaveUserFields();
    // Each record is keyword, enabled, type and value, with the value escaped, so the = in 1=2
    // cannot be taken for a separator.
    EXPECT_EQ(saved, u"FOCUS=1=int=1$32;SKY=0=real=dark$2;");

    MetadataList back;
    back.InitDefaults(true);
    // BAD lacks its value, EXPTIME is refused as in the cases above and the last record has no
    // keyword, so these three are dropped. NOTE stays, its unknown type read as str, which makes
    // three fields with FOCUS and SKY.
    back.LoadUserFields(saved + u"BAD=1=str;EXPTIME=1=str=x;NOTE=1=other=n;=1=str=x;");
    ASSERT_EQ(back.userFields.size(), 3u);
    EXPECT_EQ(back.userFields[0].value, u"1=2");
    EXPECT_FALSE(back.userFields[1].enabled);
    EXPECT_EQ(std::u16string(back.userFields[1].type), u"real");
    EXPECT_EQ(std::u16string(back.userFields[2].type), u"str");

    // Small row ids are user field positions counted from 1, so 2 means userFields[1]; 9 lies past
    // the end and changes nothing.
    back.SetValue(2, u"new");
    back.SetValue(9, u"ignored");
    EXPECT_EQ(back.userFields[1].value, u"new");
}

TEST(GeoCoordinate, Texts)
{
    struct Case {
        const char16_t* text;
        bool latitude;
        bool ok;
        double value;
    };
    // A letter sets the sign and does not flip it again: -47.5S stays -47.5. Parts add up in
    // sixtieths: 47 + 30/60 + 36/3600 = 47.51, and 8 + 15/60 = 8.25, negative for W. A letter of
    // the other axis, a blank before the letter, or three dotted parts without a letter are
    // refused.
    const Case cases[] = {
        {u"47.5", true, true, 47.5},
        {u"47.5S", true, true, -47.5},
        {u"-47.5S", true, true, -47.5},
        {u"47.5n", true, true, 47.5},
        {u"S47.30.0", true, true, -47.5},
        {u"N47\u00BA30'36\"", true, true, 47.51},
        {u"W8\u00BA15.0'", false, true, -8.25},
        {u"8.25E", false, true, 8.25},
        {u"8.25e", false, true, 8.25},
        {u"8.25W", false, true, -8.25},
        {u"8.25E", true, false, 0},
        {u"47.5 N", true, false, 0},
        {u"47.30.15", true, false, 0},
        {u"47.5X", true, false, 0},
        {u"", true, false, 0},
        {u"north", true, false, 0},
        {u"  12.5", true, true, 12.5},
    };
    for (const auto& c : cases) {
        double v = 0;
        const std::u16string_view t(c.text);
        SCOPED_TRACE(std::string(t.begin(), t.end()));
        EXPECT_EQ(ParseGeoCoordinate(t, v, c.latitude), c.ok);
        if (c.ok) {
            EXPECT_NEAR(v, c.value, 1e-9);
        }
    }
}
