// What the SDK makes of a GigE camera's description: acceptance and repairs, sizes, model and
// enumeration records, construction values.
#include "sdk/device/ModelRecord.h"
#include "sdk/device/gige/DiscoveryRules.h"
#include "sdk/device/gige/GigeCameraValues.h"
#include "sdk/device/gige/GigeModels.h"

#include <gtest/gtest.h>

using namespace pelmora;
using namespace pelmora::gige;

namespace {

// Builds a description that passes the acceptance checks unchanged, so a case that alters one
// field shows the effect of that field alone. No model flag is set, which makes it a colour camera
// with one byte a pixel, and no MAC is given.
GCamInfo Usable()
{
    GCamInfo i;
    i.kind = 1;
    i.id = "CAM1";
    i.serial = "S1";
    i.ip = "10.0.0.5";
    i.model = "GX";
    i.bayer = 1;
    i.resolutions = {{640, 480, 1, 1, 30}};
    // The entry reads id, minimum, maximum, default: id 11 is the exposure time, here 10 to
    // 1000000 with 5000 as default.
    i.capabilities = {{11, 10, 1000000, 5000}};
    return i;
}

TEST(GigeFix, Repairs)
{
    struct Case {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so a case can work only on
        // the description it is handed.
        void (*change)(GCamInfo&);
        bool (*check)(const GCamInfo&);
    };
    const Case cases[] = {
        {"model bit added", [](GCamInfo&) {},
         [](const GCamInfo& i) { return i.flags == kGigeModelBit; }},
        {"bit 46 kept alone", [](GCamInfo& i) { i.flags = uint64_t{1} << 46; },
         [](const GCamInfo& i) { return i.flags == uint64_t{1} << 46; }},
        {"address from the sender", [](GCamInfo& i) { i.ip.clear(); },
         [](const GCamInfo& i) { return i.ip == "192.168.7.7"; }},
        {"id from the address",
         [](GCamInfo& i) {
             // Both fields are emptied to show the order of the repairs: the address is taken from
             // the sender first, and the id then copies the repaired address. In the reverse order
             // the id would stay empty.
             i.ip.clear();
             i.id.clear();
         },
         [](const GCamInfo& i) { return i.id == "192.168.7.7"; }},
        {"serial from the MAC",
         [](GCamInfo& i) {
             i.serial.clear();
             // Six bytes become twelve upper-case hex digits with leading zeros kept, so 0x01
             // gives "01" and not "1".
             i.mac = {0xAB, 0x01, 0x02, 0x03, 0x04, 0xEF};
         },
         [](const GCamInfo& i) { return i.serial == "AB01020304EF"; }},
        {"serial from the id without a MAC", [](GCamInfo& i) { i.serial.clear(); },
         [](const GCamInfo& i) { return i.serial == "CAM1"; }},
        {"mono camera gets the mono code",
         [](GCamInfo& i) {
             // The mono flag outranks the colour code sent with it: 2 is overwritten, not refused.
             i.flags = ModelFlag::Mono;
             i.bayer = 2;
         },
         [](const GCamInfo& i) { return i.bayer == kBayerMono; }},
        {"trailer items pointing nowhere removed",
         [](GCamInfo& i) {
             // The second value decides: entries with 0 or -2 go, those with 16 and 2 stay in
             // their old order.
             i.trailerItems = {{0, 16}, {1, 0}, {2, -2}, {3, 2}};
         },
         [](const GCamInfo& i) {
             return i.trailerItems == std::vector<GigeTrailerItem>{{0, 16}, {3, 2}};
         }},
    };
    for (const Case& c : cases) {
        // gige_fix changes the description in place, so each case needs a fresh copy.
        GCamInfo i = Usable();
        c.change(i);
        ASSERT_TRUE(gige_fix(i, "192.168.7.7")) << c.what;
        EXPECT_TRUE(c.check(i)) << c.what;
    }
    // The opposite contradiction cannot be repaired. The mono code without the mono flag leaves
    // the real colour pattern unknown, so the fix reports failure.
    GCamInfo colourAsMono = Usable();
    colourAsMono.bayer = kBayerMono;
    EXPECT_FALSE(gige_fix(colourAsMono, "192.168.7.7"));
}

TEST(GigeAcceptance, AnswersThatMakeNoCamera)
{
    struct Case {
        const char* what;
        void (*change)(GCamInfo&);
        Acceptance want;
    };
    const Case cases[] = {
        {"usable", [](GCamInfo&) {}, Acceptance::Accepted},
        {"no model", [](GCamInfo& i) { i.model.clear(); }, Acceptance::NoModel},
        {"no resolution", [](GCamInfo& i) { i.resolutions.clear(); }, Acceptance::NoResolution},
        {"no capability", [](GCamInfo& i) { i.capabilities.clear(); }, Acceptance::NoCapability},
        {"header kind 2", [](GCamInfo& i) { i.headerKind = 2; }, Acceptance::BadHeaderKind},
        {"colour camera with the mono code", [](GCamInfo& i) { i.bayer = kBayerMono; },
         Acceptance::Rejected},
        {"empty first resolution", [](GCamInfo& i) { i.resolutions[0].width = 0; },
         Acceptance::TooLarge},
        {"frame beyond the limit",
         [](GCamInfo& i) {
             // The product needs 64 bits. In 32 bits 0xFFFFFFFF squared wraps to 1, and the huge
             // frame would look tiny and pass.
             i.resolutions[0] = {0xFFFFFFFF, 0xFFFFFFFF, 1, 1, 1};
         },
         Acceptance::TooLarge},
        {"deep frame beyond the limit",
         [](GCamInfo& i) {
             i.flags = ModelFlag::Raw16;
             i.resolutions[0] = {12000, 12000, 1, 1, 1}; // 288 MB at two bytes a pixel
         },
         Acceptance::TooLarge},
    };
    for (const Case& c : cases) {
        GCamInfo i = Usable();
        c.change(i);
        // Comparing the exact reason, not just a refusal, also catches a case that is turned away
        // by a different check than the one it is meant for.
        EXPECT_EQ(AcceptCamera(i, "10.0.0.5"), c.want) << c.what;
    }
}

TEST(GigeSizes, SlotsAndRawFrames)
{
    GCamInfo i = Usable();
    // Packets are rounded up to whole ones, then up to a multiple of 32 slots.
    EXPECT_EQ(PacketSlotsPerFrame(i, 8000), 64u); // 307200 / 8000 = 38.4 -> 39 -> 64
    // Twelve-bit samples travel in two bytes, which doubles 307200 to 614400.
    i.flags = ModelFlag::Raw12;
    EXPECT_EQ(PacketSlotsPerFrame(i, 1408), 448u); // 614400 / 1408 = 436.4 -> 437 -> 448
    // The buffer holds one row more than the picture, 481 instead of 480, plus 512 further
    // samples; at two bytes a sample those are the 1024.
    EXPECT_EQ(MaxRawFrameBytes(i), 481u * 640 * 2 + 1024);
    i.flags = ModelFlag::Yuv422ToRgb24; // deep in the camera object, not on the stream
    // The slot count follows the bytes on the wire, one a pixel here. Counting two would give
    // 614400 / 8000 = 76.8, then 77, then 96 slots. The raw buffer below does count two.
    EXPECT_EQ(PacketSlotsPerFrame(i, 8000), 64u);
    EXPECT_EQ(MaxRawFrameBytes(i), 481u * 640 * 2 + 1024);
    i.flags = 0;
    EXPECT_EQ(MaxRawFrameBytes(i), 481u * 640 + 512);
    i.flags = ModelFlag::Raw16;
    i.resolutions[0] = {3840, 2160, 1, 1, 43};
    EXPECT_EQ(PacketSlotsPerFrame(i, 8000), 2080u); // 2073.6 -> 2074 -> 2080
    i.resolutions[0] = {0xFFFFFFFF, 0xFFFFFFFF, 1, 1, 1};
    // Zero slots is the answer for a size out of range, instead of a count that has wrapped round.
    EXPECT_EQ(PacketSlotsPerFrame(i, 8000), 0u);
}

TEST(GigeModels, EqualDescriptorsShareOneRecord)
{
    GCamInfo a = Usable();
    a.model = "SHARED-1";
    // In entries 15 and 28 the third value, the maximum, ends up in the record as top speed and
    // top fan speed.
    a.capabilities.push_back({15, 0, 5, 2});
    a.capabilities.push_back({28, 0, 3, 1});
    a.ioCount = 2;
    GCamInfo b = a;
    b.id = "CAM2";
    b.serial = "S2";
    const ModelRecord* ra = InternModelRecord(a);
    // The addresses are compared, not the contents: cameras that differ only in id and serial get
    // the very same record.
    EXPECT_EQ(InternModelRecord(b), ra);
    EXPECT_EQ(std::u16string(ra->name), u"SHARED-1");
    EXPECT_EQ(ra->maxSpeed, 5u);
    EXPECT_EQ(ra->maxFanSpeed, 3u);
    EXPECT_EQ(ra->previewCount, 1u);
    EXPECT_EQ(ra->stillCount, 0u);
    EXPECT_EQ(ra->ioCount, 2u);
    EXPECT_EQ(ra->resolutions[0].width, 640u);

    // The displayed name is part of what makes records equal, so changing it alone yields a second
    // record. It also replaces the model as the record's name.
    GCamInfo c = a;
    c.displayModel = "Shared One"; // another name
    const ModelRecord* rc = InternModelRecord(c);
    EXPECT_NE(rc, ra);
    EXPECT_EQ(std::u16string(rc->name), u"Shared One");
    GCamInfo d = a;
    d.flags = ModelFlag::Precise;
    // The precise flag overrides the capability: entry 15 still says 5, yet the record says 9.
    EXPECT_EQ(InternModelRecord(d)->maxSpeed, 9u);
    GCamInfo e = a;
    e.resolutions.assign(20, {64, 64, 1, 1, 1});
    // The record takes 16 resolutions; the last four of the 20 are dropped without an error.
    EXPECT_EQ(InternModelRecord(e)->previewCount, 16u);
}

TEST(GigeModels, DeviceRecordNamesAndIds)
{
    GCamInfo i = Usable();
    i.name = "Bench scope";
    i.displayModel = "GX 20";
    // The name is chosen in the order own name, display model, model. Emptying one after the other
    // walks down that chain.
    EXPECT_EQ(MakeDeviceRecord(i, nullptr).displayName, u"Bench scope");
    i.name.clear();
    EXPECT_EQ(MakeDeviceRecord(i, nullptr).displayName, u"GX 20");
    i.displayModel.clear();
    const GigeDeviceRecord r = MakeDeviceRecord(i, nullptr);
    EXPECT_EQ(r.displayName, u"GX");
    EXPECT_EQ(r.id, u"~CAM1");
    i.id.assign(100, 'x');
    i.name.assign(100, 'n');
    const GigeDeviceRecord longer = MakeDeviceRecord(i, nullptr);
    // The leading "~" counts towards the 63 characters, so 62 of the id's own remain.
    EXPECT_EQ(longer.id.size(), 63u);
    EXPECT_EQ(longer.displayName.size(), 63u);
}

TEST(GigeModels, WideTextFromUtf8)
{
    // The second argument limits UTF-16 units, not bytes: the two bytes of the micro sign count as
    // one.
    EXPECT_EQ(WideText("\xC2\xB5m", 10), u"\u00B5m");
    // 0xFF cannot occur in UTF-8. It becomes one replacement character and decoding resumes at the
    // next byte. The literal is split because "\xFFb" would be read as a single hex escape.
    EXPECT_EQ(WideText("a\xFF"
                       "b",
                       10),
              u"a\uFFFDb");
    EXPECT_EQ(WideText("\xF0\x9F\x94\xAD", 10), u"\U0001F52D");
    EXPECT_EQ(WideText("\xF0\x9F\x94\xAD", 1), u"");                // a pair is never cut in half
    // 0x80 may not follow 0xE0, so no sequence forms and the three bytes are replaced one by one.
    EXPECT_EQ(WideText("\xE0\x80\xAF", 10), u"\uFFFD\uFFFD\uFFFD"); // overlong
    EXPECT_EQ(WideText("abcdef", 3), u"abc");
}

TEST(GigeValues, ConstructionValuesFromTheDescription)
{
    GCamInfo i = Usable();
    i.flags = ModelFlag::Raw12 | ModelFlag::BlackLevel | ModelFlag::Heat;
    i.features = GigeFeature::ToneCurve;
    i.resolutions = {{640, 480, 1, 1, 30}, {320, 240, 2, 1, 60}};
    // The default of entry 13 is the index of the starting resolution: 1 picks 320 x 240.
    i.capabilities = {{11, 20, 9000000, 8000}, {12, 100, 3000, 150}, {13, 0, 1, 1}, {15, 0, 4, 3},
                      {18, 0, 255, 10},        {19, 0, 1, 1},        {25, 0, 1, 0}, {32, 0, 5, 2}};
    const GigeCameraValues v = MakeGigeCameraValues(i);
    ASSERT_EQ(v.resolutions.size(), 2u);
    EXPECT_EQ(v.initialResolution, 1);
    EXPECT_EQ(v.currentHeight, 240u);
    // The buffer is sized for 640 x 480 although the camera starts at 320 x 240, so a later change
    // of resolution still fits.
    EXPECT_EQ(v.maxRawFrameBytes, 481u * 640 * 2 + 1024);
    EXPECT_EQ(v.width0, 640u);
    EXPECT_TRUE(v.toneCurve);
    EXPECT_EQ(v.defectTables, 3u); // twice the resolutions, less one, with capability 25
    EXPECT_TRUE(v.conversionGainDefault);
    EXPECT_FALSE(v.lowNoiseDefault);
    EXPECT_EQ(v.speedLevel, 3u);
    EXPECT_EQ(v.exposureMin, 20u);
    EXPECT_EQ(v.exposureMax, 9000000u);
    EXPECT_EQ(v.exposureDefault, 8000u);
    // The trigger exposure and the auto-exposure limits are held below the camera's own range:
    // 5000000 and 350000 against a maximum of 9000000, and a gain of 500 against 3000.
    EXPECT_EQ(v.triggerExposure, 5000000u);
    EXPECT_EQ(v.aeMaxTime, 350000u);
    EXPECT_EQ(v.aeMinTime, 10000u);
    EXPECT_EQ(v.gainMax, 3000u);
    EXPECT_EQ(v.aeMaxGain, 500u);
    EXPECT_EQ(v.aeMinGain, 100u);
    // The default of 10 is on an 8-bit scale; four bits more make it 160.
    EXPECT_EQ(v.blackLevel, 10u << 4); // 12-bit black level
    EXPECT_EQ(v.heaterLevel, 2u);
    EXPECT_EQ(v.lightSource, 0u);

    i.capabilities[2] = {13, 0, 9, 7}; // an index beyond the list
    i.flags = ModelFlag::Precise;
    const GigeCameraValues w = MakeGigeCameraValues(i);
    // Index 7 does not exist in a list of two, so the first resolution is used.
    EXPECT_EQ(w.initialResolution, 0);
    EXPECT_EQ(w.speedLevel, 8u);
    // The assignment above dropped the black level and heat flags. Their entries 18 and 32 are
    // still listed, but without the flag the defaults fall to 0.
    EXPECT_EQ(w.blackLevel, 0u);
    const GigePresetDefaults d = MakeGigePresetDefaults(i);
    EXPECT_EQ(d.triggerTime, 5000000u);
    // The preset keeps the default of entry 15, whereas the speed level of the same precise camera
    // is 8.
    EXPECT_EQ(d.frameRateLevel, 3u);
    EXPECT_EQ(d.heaterLevel, 0u);
}

} // namespace
