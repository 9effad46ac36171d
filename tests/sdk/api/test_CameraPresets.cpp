// Parameter presets: the pipeline block's place in the 480-byte record, the list through the
// preset companion, loading a preset and the factory defaults, and models that share a name.
#include "CameraRig.h"

#include "TempDir.h"

#include "sdk/api/camera/ImplUsb.h"
#include "sdk/api/pipebind/PresetBlob.h"
#include "sdk/api/pipebind/PresetParams.h"
#include "sdk/device/ModelTable.h"

#include <cstring>

using namespace pelmora;
using namespace pelmora::camera_test;

namespace {

// Follows camera parameters into 480-byte preset records and back, first as a plain conversion
// between structs, then through the preset companion of an open camera. The companion is fetched
// from the handle by this interface id and called through its vtbl. It acts on the same camera as
// the exported property calls, so each load is verified by reading the properties back. The last
// test compares the keys and owner names that keep two models apart, using the model table and a
// blob built by hand.
const PelmoraGuid kPresetIid = {
    0x6462E923, 0x5FB3, 0x449B, {0xBA, 0x1B, 0x48, 0xA7, 0x9F, 0xB8, 0x0A, 0x8A}};

// Stored preset files keep the policy at byte 400 and the threshold at byte 408 of the record,
// although the pipeline keeps them earlier in its own block.
TEST(PresetParams, PolicyAndThresholdKeepTheirRecordOffsets)
{
    // Both structs start zeroed, so a nonzero byte in the record comes from one of the fields set
    // here.
    pel::PlParams p{};
    p.aePolicy = 3;
    p.aeThreshold = 9;
    p.hue = -17;
    p.lightFrequency = 1;
    p.blackLevel[2] = 0x1234;
    PresetRecord r{};
    ParamsToRecord(p, r);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    EXPECT_EQ(bytes[400], 3);
    EXPECT_EQ(bytes[408], 9);
    // The threshold 9 fits in one byte; a zero after it shows that nothing else was written into
    // its neighbour.
    EXPECT_EQ(bytes[409], 0);
    int32_t hue = 0;
    // Copying the four bytes out avoids reading the byte buffer through an int32_t pointer. The
    // negative hue checks that the sign survives the conversion.
    std::memcpy(&hue, bytes + 268, 4);
    EXPECT_EQ(hue, -17);
    EXPECT_EQ(bytes[368], 1);
    // 0x1234 is stored low byte first: 0x34 at 396 and 0x12 at 397.
    EXPECT_EQ(bytes[396], 0x34);
    EXPECT_EQ(bytes[397], 0x12);

    // The way back starts from bytes placed at fixed offsets instead of the output of
    // ParamsToRecord. A wrong offset shared by both converters would cancel out in a round trip,
    // but not here.
    PresetRecord stored{};
    auto* raw = reinterpret_cast<uint8_t*>(&stored);
    raw[400] = 2;
    raw[408] = 7;
    raw[257] = 140; // AE target
    const pel::PlParams back = RecordToParams(stored);
    EXPECT_EQ(back.aePolicy, 2);
    EXPECT_EQ(back.aeThreshold, 7u);
    EXPECT_EQ(back.aeTarget, 140);
}

TEST(CameraPresets, SaveChangeLoad)
{
    TempDir dir;
    const std::string ini = dir.file("presets.ini");
    // Each char of the path becomes one char16_t, so the path has to be plain ASCII.
    const std::u16string options = u";ini=" + std::u16string(ini.begin(), ini.end());
    CameraRig rig("A");
    Camera h(rig.Open(0, u"", options));
    auto* presets = Companion<IPelmoraPreset>(h, kPresetIid);
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->vtbl->get_PresetCount(presets), 0);
    char16_t owner[64] = {};
    EXPECT_EQ(presets->vtbl->get_PresetName(presets, owner), HrOk);
    EXPECT_EQ(std::u16string(owner), u"Zeplo-A");

    ASSERT_EQ(Pelmora_put_Hue(h, 45), HrOk);
    ASSERT_EQ(Pelmora_put_Gamma(h, 150), HrOk);
    // Auto exposure goes off before the time is set, so that 33000 is a fixed value when the
    // preset is saved.
    ASSERT_EQ(Pelmora_put_AutoExpoEnable(h, 0), HrOk);
    ASSERT_EQ(Pelmora_put_ExpoTime(h, 33000), HrOk);
    ASSERT_EQ(Pelmora_put_Option(h, 23, 0x82), HrOk);
    // SavePreset answers with codes of its own: 0 for saved, -2 for an empty name, -3 for a name
    // already in the list. The refused duplicate adds no entry, as the count of 1 confirms.
    EXPECT_EQ(presets->vtbl->SavePreset(presets, u""), -2);
    ASSERT_EQ(presets->vtbl->SavePreset(presets, u"evening"), 0);
    EXPECT_EQ(presets->vtbl->SavePreset(presets, u"evening"), -3);
    EXPECT_EQ(presets->vtbl->get_PresetCount(presets), 1);
    uint8_t record[480];
    // With one preset stored, index 0 is the last valid one. Index 1 still returns HrOk, and as
    // record is uninitialised, the 480 zeros must have been written by the call.
    EXPECT_EQ(presets->vtbl->get_Preset(presets, 1, record), HrOk);
    EXPECT_EQ(std::count(record, record + 480, 0), 480) << "past the end: zeros";

    // Each value moves away from what was saved, so the checks after the load cannot pass on
    // values that were simply left alone.
    ASSERT_EQ(Pelmora_put_Hue(h, -90), HrOk);
    ASSERT_EQ(Pelmora_put_Gamma(h, 60), HrOk);
    ASSERT_EQ(Pelmora_put_ExpoTime(h, 5000), HrOk);
    ASSERT_EQ(Pelmora_put_Option(h, 23, 1), HrOk);
    ASSERT_EQ(presets->vtbl->LoadPreset(presets, 0), HrOk);
    int32_t v = 0;
    EXPECT_EQ(Pelmora_get_Hue(h, &v), HrOk);
    EXPECT_EQ(v, 45);
    EXPECT_EQ(Pelmora_get_Gamma(h, &v), HrOk);
    EXPECT_EQ(v, 150);
    uint32_t t = 0;
    EXPECT_EQ(Pelmora_get_ExpoTime(h, &t), HrOk);
    EXPECT_EQ(t, 33000u);
    EXPECT_EQ(Pelmora_get_Option(h, 23, &v), HrOk);
    EXPECT_EQ(v, 0x82);
    // As a result, -1 reports an index beyond the list; as an argument, in the next test, -1 asks
    // for the factory defaults.
    EXPECT_EQ(presets->vtbl->LoadPreset(presets, 5), static_cast<HRESULT>(-1));

    // The list is kept in the store under "pgt" as a blob the preset reader takes back.
    ASSERT_EQ(h.get()->vtbl->DumpSettings(h, ini.c_str()), HrOk);
    const std::string text = dir.read("presets.ini");
    EXPECT_NE(text.find("pgt=x"), std::string::npos);
    EXPECT_EQ(text.find("pgt@WBRGB"), std::string::npos);
}

// Size, region, binning, trigger and hue are all set to something other than the expected default
// first, otherwise a reset that did nothing would pass.
TEST(CameraPresets, DefaultsResetResolutionRegionBinningAndTrigger)
{
    CameraRig rig("A");
    EventLog events;
    Camera h(rig.Open(0));
    auto* presets = Companion<IPelmoraPreset>(h, kPresetIid);
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(Pelmora_put_eSize(h, 1), HrOk);
    ASSERT_EQ(Pelmora_put_Roi(h, 0, 0, 640, 480), HrOk);
    ASSERT_EQ(Pelmora_put_Option(h, 23, 2), HrOk);
    ASSERT_EQ(Pelmora_put_Option(h, 11, 1), HrOk);
    ASSERT_EQ(Pelmora_put_Hue(h, 30), HrOk);
    // The reset's event reaches the callback of a started camera; here: loaded while stopped.
    ASSERT_EQ(presets->vtbl->LoadPreset(presets, -1), HrOk);
    // 9 is no valid index on this model, so an output left unwritten fails the comparison.
    uint32_t index = 9;
    EXPECT_EQ(Pelmora_get_eSize(h, &index), HrOk);
    EXPECT_EQ(index, 0u);
    uint32_t x, y, w, ht;
    EXPECT_EQ(Pelmora_get_Roi(h, &x, &y, &w, &ht), HrOk);
    // A cleared region reads back as the whole frame, here the 3072 pixels of size index 0, not as
    // zeros.
    EXPECT_EQ(w, 3072u);
    int32_t v = 0;
    EXPECT_EQ(Pelmora_get_Option(h, 23, &v), HrOk);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(Pelmora_get_Option(h, 11, &v), HrOk);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(Pelmora_get_Hue(h, &v), HrOk);
    EXPECT_EQ(v, 0);
    // Started, the factory reset is announced with 0x8001.
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
    // Option 31 acts as a command: 0 performs the reset and 1 is refused.
    EXPECT_EQ(Pelmora_put_Option(h, 31, 1), HrInvalidArg);
    EXPECT_EQ(Pelmora_put_Option(h, 31, 0), HrOk);
    EXPECT_TRUE(events.Wait(0x8001, 1));
    // The reset returns the camera to its largest size, so the buffer holds 3072 x 2048 x 3 =
    // 18,874,368 bytes. The pull shows that the stream still delivers afterwards.
    std::vector<uint8_t> frame(3072 * 2048 * 3);
    PelmoraFrameInfo info{};
    EXPECT_TRUE(PullFrame(h, frame, &info));
}

// Two models with one display name keep their settings and presets apart.
TEST(CameraPresets, ModelsSharingADisplayNameKeepApart)
{
    const ModelTable& t = Models();
    const ModelRecord* d = nullptr;
    const ModelRecord* e = nullptr;
    // A model id may occur in more than one row; the !d and !e tests keep the first match.
    for (int i = 0; i < t.UsedRows(); ++i) {
        if (std::strcmp(t.Row(i).modelId, "MODELD") == 0 && !d)
            d = t.Row(i).model;
        if (std::strcmp(t.Row(i).modelId, "MODELE") == 0 && !e)
            e = t.Row(i).model;
    }
    ASSERT_TRUE(d && e);
    // A precondition of the test: were the display names different, distinct settings keys would
    // prove nothing.
    ASSERT_EQ(std::u16string(d->name), std::u16string(e->name));
    EXPECT_NE(SettingsKeyFor(d), SettingsKeyFor(e));
    const ModelRecord* a = Models().GetModel(kCameraVendorId, 0x4000);
    EXPECT_EQ(SettingsKeyFor(a), u"Zeplo-A") << "a name of its own stays the key";

    CameraRig rig("D,E");
    Camera hd(rig.Open(0));
    Camera he(rig.Open(1));
    auto* pd = Companion<IPelmoraPreset>(hd, kPresetIid);
    auto* pe = Companion<IPelmoraPreset>(he, kPresetIid);
    char16_t nd[64] = {}, ne[64] = {};
    pd->vtbl->get_PresetName(pd, nd);
    pe->vtbl->get_PresetName(pe, ne);
    EXPECT_NE(std::u16string(nd), std::u16string(ne));
    // What model D wrote does not read as model E's.
    PresetRecord r{};
    // Four bytes are the letter x and its terminating zero, two bytes each.
    std::memcpy(r.name, u"x", 4);
    const auto blob = BuildPresetBlob(nd, std::span<const PresetRecord>(&r, 1));
    std::vector<PresetRecord> list;
    // The blob was built under model D's owner name, so reading it under E's must fail although
    // the record itself is well formed.
    EXPECT_NE(ReadAnyPresetBlob(blob, ne, list), kPresetOk);
}

} // namespace
