// Enumeration and open: the id grammar with its prefixes, records and their numbering, the legacy
// records, stored names, and the ids that open nothing.
#include "CameraRig.h"

#include "sdk/api/CameraOpen.h"
#include "sdk/device/ModelRecord.h"

using namespace pelmora;
using namespace pelmora::camera_test;

namespace {

// Reads up to the first zero, so the field must be terminated within its 64 characters.
std::u16string Text(const char16_t (&field)[64])
{
    return std::u16string(field);
}

TEST(CameraOpen, IdGrammar)
{
    // Without a prefix the defaults are wb=temptint and ae=true; "$" gives rgb with ae=false, "@"
    // gives rgb with ae=true. Both prefixes are cut from the id, while "~" stays in it. The
    // caller's own options are appended after the defaults, so "10-12f6;ae=false" yields ae=true
    // followed by ae=false.
    const struct {
        std::u16string text, id, options;
    } cases[] = {
        {u"0-4000", u"0-4000", u"wb=temptint;ae=true"},
        {u"$0-4000", u"0-4000", u"wb=rgb;ae=false"},
        {u"@0-1234;updatefw", u"0-1234", u"wb=rgb;ae=true;updatefw"},
        {u"10-12f6;ae=false;ini=/tmp/x.ini", u"10-12f6",
         u"wb=temptint;ae=true;ae=false;ini=/tmp/x.ini"},
        {u"~cam7", u"~cam7", u"wb=temptint;ae=true"},
        {u"$", u"", u"wb=rgb;ae=false"},
    };
    for (const auto& c : cases) {
        const auto r = ParseOpenId(c.text);
        // Fatal, because the result is dereferenced on the next lines.
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->id, c.id);
        EXPECT_EQ(r->options, c.options);
    }
    // Empty text is no id at all, unlike "$" alone, which parses to an empty id with options.
    EXPECT_FALSE(ParseOpenId(u"").has_value());
}

TEST(CameraOpen, RecordsNamesAndNumbers)
{
    CameraRig rig("A,G,A");
    PelmoraDeviceRecord records[kPelmoraMaxDevices];
    ASSERT_EQ(Pelmora_EnumV2(records), 3u);
    // Table order: model A's cameras (by index) before model G's.
    EXPECT_EQ(Text(records[0].displayName), u"Zeplo-A #1");
    // Numbers are given only where a model occurs more than once, so the single G camera has a
    // plain name. The rig lists it between the two A cameras, yet it comes last here.
    EXPECT_EQ(Text(records[1].displayName), u"Zeplo-A #2");
    EXPECT_EQ(Text(records[2].displayName), u"Zeplo-G");
    EXPECT_EQ(Text(records[0].id), u"10-4000");
    EXPECT_EQ(Text(records[1].id), u"11-4000");
    const auto* model = static_cast<const ModelRecord*>(records[2].model);
    // Pointers are compared: enumeration hands out the very record that the lookup by vendor and
    // product returns, not a copy.
    EXPECT_EQ(model, Pelmora_get_Model(0x0547, 0x12F6));
    // Without a buffer the call only counts the cameras.
    EXPECT_EQ(Pelmora_EnumV2(nullptr), 3u);
    EXPECT_EQ(DllEnumCamera(records), 3u);

    PelmoraDeviceRecord legacy[kPelmoraMaxDevices] = {};
    ASSERT_EQ(Pelmora_Enum(legacy), 3u);
    const auto* old = static_cast<const LegacyModelRecord*>(legacy[2].model);
    ASSERT_NE(old, nullptr);
    // The legacy record has room for just the low 32 bits of the flags, hence the cast before
    // comparing.
    EXPECT_EQ(old->flags, static_cast<uint32_t>(model->flags));
    EXPECT_EQ(old->previewCount, model->previewCount);

    // A stored name replaces the numbered one of that camera only.
    ASSERT_EQ(Pelmora_put_Name(u"11-4000", "Guide scope"), HrOk);
    ASSERT_EQ(Pelmora_EnumWithName(records), 3u);
    // The first camera keeps its "#1" although the second no longer shows a number.
    EXPECT_EQ(Text(records[0].displayName), u"Zeplo-A #1");
    EXPECT_EQ(Text(records[1].displayName), u"Guide scope");
}

TEST(CameraOpen, PrefixesAndIdsThatOpenNothing)
{
    CameraRig rig("A");
    EXPECT_EQ(Pelmora_Open(u"~"), nullptr);
    EXPECT_EQ(Pelmora_Open(u"~cam"), nullptr) << "no GigE source";
    EXPECT_EQ(Pelmora_Open(u"3-4000"), nullptr) << "no such device";
    EXPECT_EQ(Pelmora_Open(u"10-9999"), nullptr) << "no model of that product";
    EXPECT_EQ(Pelmora_Open(u"10-0000"), nullptr);
    EXPECT_EQ(Pelmora_OpenByIndex(1), nullptr);
    {
        // Each block closes its handle at the end. The next open depends on that, since a camera
        // already open is refused, as the last check in this block shows.
        Camera h(Pelmora_OpenByIndex(0));
        ASSERT_NE(h.get(), nullptr);
        EXPECT_EQ(Pelmora_query_Model(h), Pelmora_get_Model(0x0547, 0x4000));
        int32_t t = 0, tint = 0;
        EXPECT_EQ(Pelmora_get_TempTint(h, &t, &tint), HrOk) << "temperature and tint by default";
        EXPECT_EQ(Pelmora_Open(u"10-4000"), nullptr) << "the camera is taken";
    }
    {
        // "$" leaves an empty id, which opens the rig's only camera.
        Camera h(Pelmora_Open(u"$"));
        ASSERT_NE(h.get(), nullptr);
        int32_t t = 0, tint = 0;
        EXPECT_EQ(Pelmora_get_TempTint(h, &t, &tint), HrNotImpl) << "RGB gains with \"$\"";
        // Starts at the opposite of the expected value, so a call that wrote nothing would be
        // noticed; the next block does the same with 0.
        int32_t ae = 1;
        EXPECT_EQ(Pelmora_get_AutoExpoEnable(h, &ae), HrOk);
        EXPECT_EQ(ae, 0);
    }
    {
        // A null id opens a camera with the defaults of an id without a prefix, so automatic
        // exposure is on.
        Camera h(Pelmora_Open(nullptr));
        ASSERT_NE(h.get(), nullptr);
        int32_t ae = 0;
        EXPECT_EQ(Pelmora_get_AutoExpoEnable(h, &ae), HrOk);
        EXPECT_EQ(ae, 1);
    }
    // QueryInterface: companions by their identifiers, anything else refused.
    Camera h(Pelmora_Open(u"@10-4000"));
    ASSERT_NE(h.get(), nullptr);
    // Starts as a non-null value, so the check below proves that a refused request clears the
    // pointer.
    void* out = reinterpret_cast<void*>(1);
    const PelmoraGuid unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(h.get()->vtbl->QueryInterface(h, &unknown, &out), HrNoInterface);
    EXPECT_EQ(out, nullptr);
    const PelmoraGuid version{
        0xFC69B0C7, 0x6140, 0x4FE7, {0xB3, 0x85, 0x47, 0x3E, 0x5E, 0xA8, 0x78, 0x87}};
    EXPECT_EQ(h.get()->vtbl->QueryInterface(h, &version, &out), HrOk);
    char fw[16] = {};
    EXPECT_EQ(Pelmora_get_FwVersion(h, fw), HrOk);
    EXPECT_STRNE(fw, "");
    char serial[32] = {};
    EXPECT_EQ(Pelmora_get_SerialNumber(h, serial), HrOk);
    char date[10] = {};
    EXPECT_EQ(Pelmora_get_ProductionDate(h, date), HrOk);
    // The date is eight characters, "20" and the six that follow the serial's first two: a serial
    // with 123456 in that place must give 20123456.
    EXPECT_EQ(std::string(date, 8), "20" + std::string(serial + 2, 6));
}

} // namespace

TEST(CameraOpen, ClosedAndUnknownHandlesAreRefused)
{
    CameraRig rig("B");
    // A plain pointer instead of the Camera holder, because the test closes the handle itself and
    // goes on using the old value.
    IPelmora* h = rig.Open(0);
    ASSERT_NE(h, nullptr);
    // The camera is closed while streaming, so the close has to end a running stream too. Pull
    // mode accepts a null callback.
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, nullptr, nullptr), HrOk);
    Pelmora_Close(h);
    // The object is gone: every call on its old handle is answered without touching it.
    uint32_t t = 0;
    int32_t w = 0, ht = 0;
    std::vector<uint8_t> buffer(64);
    PelmoraFrameInfo info{};
    EXPECT_EQ(Pelmora_get_ExpoTime(h, &t), HrInvalidArg);
    EXPECT_EQ(Pelmora_get_Size(h, &w, &ht), HrInvalidArg);
    EXPECT_EQ(Pelmora_PullImageV3(h, buffer.data(), 0, 24, 0, &info), HrInvalidArg);
    EXPECT_EQ(Pelmora_StartPullModeWithCallback(h, nullptr, nullptr), HrInvalidArg);
    EXPECT_EQ(Pelmora_Stop(h), HrInvalidArg);
    // This call returns a pointer and not a result code, so its refusal is null.
    EXPECT_EQ(Pelmora_query_Model(h), nullptr);
    Pelmora_Close(h); // a second close does nothing
    // A pointer that never was a camera is refused the same way.
    alignas(8) uint8_t junk[64] = {};
    // The block is readable and aligned like an object but holds only zeros, and it must be
    // refused by the call and ignored by the close.
    EXPECT_EQ(Pelmora_get_ExpoTime(reinterpret_cast<IPelmora*>(junk), &t), HrInvalidArg);
    Pelmora_Close(reinterpret_cast<IPelmora*>(junk));

    // A camera opened again works as before.
    IPelmora* again = rig.Open(0);
    // The refused calls and repeated closes above must not have left the camera marked as taken.
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Pelmora_get_Size(again, &w, &ht), HrOk);
    Pelmora_Close(again);
}
