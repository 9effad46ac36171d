// Tests of the parameter preset blob: every version's conversion, size and CRC checks, names,
// clamps.
#include "sdk/api/TextConvert.h"
#include "sdk/api/camera/Implcfg.h"
#include "sdk/api/pipebind/Preset.h"
#include "sdk/api/pipebind/PresetBlob.h"
#include "sdk/api/pipebind/PresetValidate.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

using namespace pelmora;

namespace {

// Stored signatures by version, as the files carry them.
const uint8_t kSig[15][16] = {
    {},
    {0x5e, 0x00, 0xdf, 0x46, 0x10, 0x5a, 0x6d, 0x49, 0xa8, 0xdb, 0x3d, 0x6e, 0xdc, 0x00, 0x74,
     0x2d},
    {0x6a, 0xfc, 0x10, 0xb5, 0x35, 0xd2, 0xe2, 0x45, 0x85, 0xe4, 0xe5, 0xe5, 0xeb, 0x39, 0x7f,
     0x15},
    {0x26, 0x26, 0xea, 0xf3, 0xa5, 0x2c, 0x00, 0x41, 0x88, 0xb4, 0x05, 0x33, 0x9a, 0xca, 0x7d,
     0x57},
    {0x31, 0xff, 0xa4, 0xda, 0x3f, 0xf6, 0xd8, 0x4b, 0x80, 0x3f, 0x0a, 0xdd, 0xb3, 0x09, 0x14,
     0x16},
    {0x03, 0x86, 0xa7, 0x33, 0x01, 0x4f, 0x53, 0x47, 0x8c, 0xff, 0x79, 0x82, 0xb7, 0x93, 0xb1,
     0xaf},
    {0xc5, 0xf5, 0x7d, 0x7b, 0xf3, 0xd0, 0x55, 0x4e, 0xbb, 0x74, 0xb8, 0xad, 0x97, 0xee, 0xb2,
     0x88},
    {0xcd, 0xa8, 0x84, 0xae, 0x7a, 0x51, 0x12, 0x40, 0x85, 0x12, 0x80, 0xe7, 0xca, 0xa4, 0x32,
     0x25},
    {0x2a, 0xec, 0x8d, 0x95, 0x7c, 0x2d, 0x85, 0x4d, 0xb4, 0xb5, 0xb7, 0x01, 0xcb, 0xc1, 0x45,
     0x5d},
    {0x38, 0xeb, 0xad, 0xff, 0xa4, 0x63, 0x38, 0x4d, 0x89, 0x14, 0x1d, 0xbd, 0x46, 0x9d, 0x32,
     0xcb},
    {0x4d, 0x12, 0x21, 0xe9, 0x59, 0xdb, 0xf4, 0x4b, 0x80, 0x73, 0x3b, 0x83, 0x45, 0xaf, 0x01,
     0x56},
    {0xbf, 0x4f, 0x5e, 0x47, 0x1b, 0x29, 0x1c, 0x45, 0x8a, 0xf3, 0xbc, 0x4f, 0x26, 0xad, 0xaf,
     0xa8},
    {0xb8, 0x06, 0x42, 0xc6, 0xe1, 0x1d, 0x4e, 0x4b, 0x9a, 0x24, 0x28, 0xd5, 0xf7, 0x35, 0xc0,
     0x4b},
    {0x17, 0xb9, 0x2e, 0xe6, 0x4c, 0x50, 0x6f, 0x4a, 0xb9, 0x23, 0xc1, 0x22, 0x6c, 0xcd, 0x06,
     0x58},
    {0xf3, 0xea, 0x1c, 0x26, 0x57, 0x0d, 0x15, 0x4e, 0xab, 0xa1, 0x83, 0x8b, 0x13, 0x71, 0x9c,
     0xd1},
};

// Used both as the name inside the blobs and as the reader's own name, so that a blob is refused
// for its name just where a test passes another one.
constexpr char16_t kModel[] = u"MC20A";

// Writes the low width bytes of value, lowest byte first, so 300 in two bytes becomes 0x2C, 0x01.
// Nothing checks the bounds: the buffer must already reach offset + width.
void Put(std::vector<uint8_t>& b, size_t offset, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i)
        b[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Writes no terminator. The name ends properly because the callers pass buffers filled with zeros.
void PutName(std::vector<uint8_t>& b, size_t offset, std::u16string_view name) {
    for (size_t i = 0; i < name.size(); ++i)
        Put(b, offset + 2 * i, name[i], 2);
}

// A blob around records, with zlib's CRC-32 as the reference.
std::vector<uint8_t> MakeBlob(int version, std::u16string_view model,
                              const std::vector<std::vector<uint8_t>>& records) {
    // The 16-byte signature is followed by the model name, which has 128 bytes in version 14 and
    // 64 bytes in the earlier ones.
    const size_t header = version == 14 ? 144 : 80;
    std::vector<uint8_t> blob(header);
    std::memcpy(blob.data(), kSig[version], 16);
    PutName(blob, 16, model);
    for (const auto& r : records)
        blob.insert(blob.end(), r.begin(), r.end());
    // The checksum covers the header and the records. It is taken before the four bytes that hold
    // it are appended.
    const uLong crc = crc32(0, blob.data(), static_cast<uInt>(blob.size()));
    blob.resize(blob.size() + 4);
    Put(blob, blob.size() - 4, crc, 4);
    return blob;
}

// Where a version keeps each camera field (-1: not kept).
struct VersionCase {
    int version;
    // Bytes per record in this version. The number of records follows from the blob's length, so a
    // wrong size here makes the reader refuse the blob.
    size_t size;
    // Byte offsets within a record of this version, not values.
    int frameRate, binning, blackLevel, tecTarget, trigger, video, maxAeTime, maxAeGain, denoise;
    bool aePolicyInBlock; // byte 400 is part of the copied block
    // Policy and threshold after conversion. Up to version 10 they come out as 1 and 5, even where
    // byte 400 was planted with 3. From version 11 on the planted 3 is taken over.
    uint8_t expectPolicy;
    int32_t expectThreshold;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// VersionCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << "version " << c.version;
}

class OlderVersions : public ::testing::TestWithParam<VersionCase> {};

// Plants a distinct value at the place where the version keeps a field, converts the blob and
// looks for the value in the current record. A field the version lacks must come out with its
// default, so a wrong offset shows up as a wrong number.
TEST_P(OlderVersions, RecordsConvertToTheCurrentLayout) {
    const VersionCase& c = GetParam();
    // Zeros make sure that a field read from a place not planted gives 0 and not a plausible
    // value.
    std::vector<uint8_t> rec(c.size, 0);
    PutName(rec, 0, u"night");
    for (size_t i = 256; i < 368; ++i)
        rec[i] = static_cast<uint8_t>(i); // part of every version's pipeline block
    // Must follow the loop, which has just written 1 (257 modulo 256) to this byte.
    rec[257] = 99;                        // AE target
    auto plant = [&](int off, uint64_t v, size_t w) {
        if (off >= 0)
            Put(rec, static_cast<size_t>(off), v, w);
    };
    plant(c.frameRate, 7, 1);
    plant(c.binning, 0x83, 1);
    plant(c.blackLevel, 300, 2);
    // The cast keeps -150 to four bytes, 0xFFFFFF6A, which reads back as -150 in a signed field.
    plant(c.tecTarget, static_cast<uint32_t>(-150), 4);
    plant(c.trigger, 11111, 4);
    plant(c.video, 22222, 4);
    plant(c.maxAeTime, 33333, 4);
    plant(c.maxAeGain, 444, 4);
    // One byte, and kept from version 10 on. Earlier versions have to give 0.
    plant(c.denoise, 55, 1);
    // Versions 1 to 5 have records of at most 400 bytes, so this index would lie outside them. In
    // versions 6 and 7 the byte belongs to the cooling target and to the frame rate.
    if (c.aePolicyInBlock)
        rec[400] = 3;

    // Starts with three entries, so the size of 2 checked below proves that the list is replaced
    // and not added to.
    std::vector<PresetRecord> list(3);
    const auto blob = MakeBlob(c.version, kModel, {rec, rec});
    ASSERT_EQ(ReadAnyPresetBlob(blob, kModel, list), kPresetOk);
    ASSERT_EQ(list.size(), 2u);
    // The second record is the one checked, because a wrong record size would shift it while the
    // first still looked right.
    const PresetRecord& r = list[1];
    // Versions 1 to 6 have no binning and no automatic exposure limits, so the conversion fills in
    // 1, 350000 and 500. From version 7 on all three are stored.
    const bool early = c.version <= 6;
    EXPECT_EQ(std::u16string(r.name), u"night");
    EXPECT_EQ(r.aeTarget, 99);
    // Read by offset to show that the pipeline block keeps its place in the current layout. Byte
    // 300 was filled with 300 modulo 256 = 44.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&r)[300], static_cast<uint8_t>(300));
    EXPECT_EQ(r.frameRateLevel, c.frameRate >= 0 ? 7 : 0);
    EXPECT_EQ(r.binning, c.binning >= 0 ? 0x83 : (early ? 1 : 0));
    EXPECT_EQ(r.blackLevel, c.blackLevel >= 0 ? 300 : 0);
    EXPECT_EQ(r.tecTarget, c.tecTarget >= 0 ? -150 : 0);
    EXPECT_EQ(r.triggerTime, c.trigger >= 0 ? 11111u : 0u);
    EXPECT_EQ(r.videoTime, c.video >= 0 ? 22222u : 0u);
    EXPECT_EQ(r.maxAeTime, c.maxAeTime >= 0 ? 33333u : (early ? 350000u : 0u));
    EXPECT_EQ(r.maxAeGain, c.maxAeGain >= 0 ? 444u : (early ? 500u : 0u));
    EXPECT_EQ(r.denoise, c.denoise >= 0 ? 55 : 0);
    EXPECT_EQ(r.aePolicy, c.expectPolicy);
    EXPECT_EQ(r.aeThreshold, c.expectThreshold);
}

INSTANTIATE_TEST_SUITE_P(
    Presets, OlderVersions,
    ::testing::Values(VersionCase{1, 376, 368, -1, -1, -1, -1, -1, -1, -1, -1, false, 1, 5},
                      VersionCase{2, 384, 376, -1, -1, -1, -1, -1, -1, -1, -1, false, 1, 5},
                      VersionCase{3, 392, 376, -1, -1, 384, -1, -1, -1, -1, -1, false, 1, 5},
                      VersionCase{4, 400, 376, -1, -1, 384, 388, 392, -1, -1, -1, false, 1, 5},
                      VersionCase{5, 400, 376, -1, 382, 384, 388, 392, -1, -1, -1, false, 1, 5},
                      VersionCase{6, 416, 392, -1, 398, 400, 404, 408, -1, -1, -1, false, 1, 5},
                      VersionCase{7, 432, 400, 405, 406, 408, 412, 416, 420, 424, -1, false, 1, 5},
                      VersionCase{8, 440, 408, 413, 414, 416, 420, 424, 428, 432, -1, true, 1, 5},
                      VersionCase{9, 448, 416, 421, 422, 424, 428, 432, 436, 440, -1, true, 1, 5},
                      VersionCase{10, 456, 416, 421, 422, 424, 428, 432, 436, 440, 449, true, 1, 5},
                      VersionCase{11, 456, 416, 421, 422, 424, 428, 432, 436, 440, 449, true, 3, 0},
                      VersionCase{12, 464, 416, 421, 422, 424, 428, 432, 436, 440, 449, true, 3, 0},
                      VersionCase{13, 464, 416, 421, 422, 424, 428, 432, 436, 440, 449, true, 3,
                                  0}));

// 480 bytes is the record size of version 14, the current one.
std::vector<uint8_t> CurrentRecord(std::u16string_view name) {
    std::vector<uint8_t> rec(480, 0);
    PutName(rec, 0, name);
    rec[421] = 2;
    return rec;
}

TEST(PresetBlob, DamagedBlobsAreRefusedAndLeaveTheListAlone) {
    const auto current = MakeBlob(14, kModel, {CurrentRecord(u"a")});
    // 144 header + 480 record + 4 checksum = 628.
    ASSERT_EQ(current.size(), 628u);
    auto badCrc = current;
    // Byte 300 lies inside the record, which begins at 144. The stored checksum stays as it was
    // and no longer fits.
    badCrc[300] ^= 1;
    auto longer = current;
    // One byte more cannot be a header, whole records and a checksum, so the length alone rules it
    // out.
    longer.push_back(0);
    const auto old = MakeBlob(7, kModel, {std::vector<uint8_t>(432, 0)});
    auto oldBadCrc = old;
    // Here the data is intact and the stored checksum itself is changed.
    oldBadCrc.back() ^= 0x80;
    auto oldTruncated = old;
    oldTruncated.resize(old.size() - 10);
    auto unknown = current;
    unknown[0] ^= 0xFF;
    const struct {
        const char* what;
        std::vector<uint8_t> blob;
        int result;
    } cases[] = {
        {"current, one record", current, kPresetOk},
        {"current, wrong CRC", badCrc, kPresetBadFormat},
        {"current, 629 bytes", longer, kPresetBadFormat},
        {"current, header only", std::vector<uint8_t>(current.begin(), current.begin() + 100),
         kPresetBadFormat},
        {"version 7", old, kPresetOk},
        {"version 7, wrong CRC", oldBadCrc, kPresetBadFormat},
        {"version 7, truncated", oldTruncated, kPresetBadFormat},
        {"unknown signature", unknown, kPresetBadFormat},
        {"shorter than a header", std::vector<uint8_t>(kSig[3], kSig[3] + 16), kPresetBadFormat},
        {"empty", {}, kPresetBadFormat},
    };
    for (const auto& c : cases) {
        // Five entries beforehand: a refused blob must leave them, while an accepted one must
        // replace them with its single record.
        std::vector<PresetRecord> list(5);
        EXPECT_EQ(ReadAnyPresetBlob(c.blob, kModel, list), c.result) << c.what;
        EXPECT_EQ(list.size(), c.result == kPresetOk ? 1u : 5u) << c.what;
    }
}

TEST(PresetBlob, ModelNameComparison) {
    const struct {
        const char16_t* inBlob;
        const char16_t* mine;
        // 0 means the names agree. The "@WBRGB" suffix may be on either side. When the USB part
        // and the suffix both differ, as in the sixth row, the USB difference is reported.
        int result;
    } cases[] = {
        {u"MC20A", u"MC20A", 0},
        {u"MC20A", u"MC20A@WBRGB", kPresetOtherWbMode},
        {u"MC20A@WBRGB", u"MC20A", kPresetOtherWbMode},
        {u"MC20A(USB2.0)", u"MC20A", kPresetOtherUsb},
        {u"MC20A(USB2.0)", u"MC20A(USB3.0)", kPresetOtherUsb},
        {u"MC20A(USB2.0)@WBRGB", u"MC20A", kPresetOtherUsb},
        {u"MC20B", u"MC20A", kPresetOtherModel},
        {u"@WBRGB", u"", kPresetOtherModel}, // too short to carry the suffix
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComparePresetModelName(c.inBlob, c.mine), c.result)
            << Utf8(c.inBlob) << " / " << Utf8(c.mine);

    std::vector<PresetRecord> list;
    // The blob itself is sound, so the result shows that the reader passes on the code from the
    // name comparison, here for version 14 and below for version 3.
    const auto other = MakeBlob(14, u"MC20A@WBRGB", {CurrentRecord(u"a")});
    EXPECT_EQ(ReadAnyPresetBlob(other, kModel, list), kPresetOtherWbMode);
    const auto usb2 = MakeBlob(3, u"MC20A(USB2.0)", {std::vector<uint8_t>(392, 0)});
    EXPECT_EQ(ReadAnyPresetBlob(usb2, u"MC20A(USB3.0)", list), kPresetOtherUsb);
}

TEST(PresetBlob, WriterMatchesTheReferenceCrc) {
    PresetRecord r{};
    // Eight bytes are three UTF-16 units and the terminator.
    std::memcpy(r.name, u"day", 8);
    r.hue = -20;
    const std::vector<PresetRecord> list = {r, r};
    const auto blob = BuildPresetBlob(kModel, list);
    // 148 is the 144-byte header plus the 4-byte checksum. Two records of 480 bytes make 1108 in
    // all.
    ASSERT_EQ(blob.size(), 148u + 2 * 480u);
    EXPECT_EQ(std::memcmp(blob.data(), kSig[14], 16), 0);
    // Leaves out the last four bytes, where the checksum itself is stored.
    const uLong crc = crc32(0, blob.data(), static_cast<uInt>(blob.size() - 4));
    uint32_t stored = 0;
    std::memcpy(&stored, blob.data() + blob.size() - 4, 4);
    EXPECT_EQ(stored, crc);
    std::vector<PresetRecord> back;
    ASSERT_EQ(ReadAnyPresetBlob(blob, kModel, back), kPresetOk);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].hue, -20);
    // PresetCrc32 leaves the start value and the final inversion to its caller. With both applied,
    // "123456789" gives 0xCBF43926, the well-known check value of CRC-32.
    EXPECT_EQ(~PresetCrc32(0xFFFFFFFFu, "123456789", 9), 0xCBF43926u);
}

TEST(PresetStore, SavedInOneWbModeIsNotLoadedInTheOther) {
    TempDir dir;
    const std::string ini = dir.file("cam.ini");
    PresetRecord r{};
    std::memcpy(r.name, u"day", 8);
    {
        Implcfg cfg(u"MC20A", Utf16("wb=temptint;ini=" + ini));
        Preset presets(cfg, u"MC20A");
        ASSERT_TRUE(presets.Replace({r}));
        // dump writes the settings to the ini file. The objects created below read that file, so
        // without this call they would find no presets.
        ASSERT_EQ(cfg.dump(nullptr), HrOk);
    }
    Implcfg same(u"MC20A", Utf16("wb=temptint;ini=" + ini));
    EXPECT_EQ(Preset(same, u"MC20A").list().size(), 1u);
    // The same file opened in RGB mode: the model name gains "@WBRGB" and no longer matches the
    // one saved, so the list stays empty.
    Implcfg rgb(u"MC20A", Utf16("wb=rgb;ini=" + ini));
    Preset rgbPresets(rgb, u"MC20A");
    EXPECT_EQ(rgbPresets.modelName(), u"MC20A@WBRGB");
    EXPECT_TRUE(rgbPresets.list().empty());

    Preset emptied(same, u"MC20A");
    // An empty list is a valid replacement. It is read back through the same cfg, so no dump is
    // needed in between.
    ASSERT_TRUE(emptied.Replace({}));
    EXPECT_TRUE(Preset(same, u"MC20A").list().empty());
}

TEST(PresetValidate, CameraFieldsAreClamped) {
    ModelRecord model{};
    // The limits depend on the model's flags, so these values hold for such a model. It has no
    // heater flag, which is why a heater setting of 3 ends at 0.
    model.flags = ModelFlag::BlackLevel | ModelFlag::Raw12 | ModelFlag::LevelRange;
    model.maxFanSpeed = 3;
    const PresetLimits limits = PresetLimitsFor(model, 0, 0b1000000010); // formats 1 and 9

    PresetRecord r{};
    // The pixel format index sits from bit 16 upwards. 12 is not in the mask, whereas the 1 in the
    // low bits is unrelated and must survive.
    r.pipelineFlags = 12u << 16 | 1u;
    r.lightFrequency = 7;
    // The left edge 10 is beyond the right edge 5. Such a rectangle is not repaired edge by edge
    // but replaced by the middle one, 4000000 to 6000000.
    r.abbRect[0] = 10;
    r.abbRect[2] = 5;
    // Policy 4 and threshold 16 are out of range and go back to the defaults 1 and 5, not to the
    // nearest limit.
    r.aePolicy = 4;
    r.aeThreshold = 16;
    // With the cooler on, a fan level of 0 is raised to the model's maxFanSpeed, 3.
    r.fanLevel = 0;
    r.tecOn = 1;
    r.binning = 0x8F;
    r.blackLevel = 1000;
    r.tecTarget = -500;
    // 0 becomes 90 here. The exposure limits, which this record leaves at 0, likewise receive
    // 350000 and 500.
    r.bandwidth = 0;
    r.denoise = 101;
    r.heater = 3;
    r.usmStrength = 501;
    r.usmRadius = 0;
    r.levelRangeMode = 254;
    ValidatePreset(r, limits);
    EXPECT_EQ(r.pipelineFlags, 1u << 16 | 1u); // lowest supported format, other bits kept
    EXPECT_EQ(r.lightFrequency, 2);
    EXPECT_EQ(r.abbRect[0], 4000000);
    EXPECT_EQ(r.abbRect[3], 6000000);
    EXPECT_EQ(r.aePolicy, 1);
    EXPECT_EQ(r.aeThreshold, 5);
    EXPECT_EQ(r.fanLevel, 3);
    EXPECT_EQ(r.binning, 0x88);
    EXPECT_EQ(r.blackLevel, 496);
    EXPECT_EQ(r.tecTarget, -300);
    EXPECT_EQ(r.maxAeTime, 350000u);
    EXPECT_EQ(r.maxAeGain, 500u);
    EXPECT_EQ(r.bandwidth, 90);
    EXPECT_EQ(r.denoise, 100);
    EXPECT_EQ(r.heater, 0); // no heater on this model
    EXPECT_EQ(r.usmStrength, 500);
    EXPECT_EQ(r.usmRadius, 1);
    EXPECT_EQ(r.levelRangeMode, 2);

    // The low part is brought into 1 to 8 and bit 0x80 is kept: 0x89 is 0x80 + 9 and becomes 0x80
    // + 8, and 0x80 alone becomes 0x81.
    const struct {
        uint8_t in, out;
    } binning[] = {{0, 1}, {5, 5}, {9, 8}, {0x80, 0x81}, {0x84, 0x84}, {0x89, 0x88}};
    for (const auto& b : binning) {
        PresetRecord x{};
        x.binning = b.in;
        ValidatePreset(x, limits);
        EXPECT_EQ(x.binning, b.out) << int(b.in);
    }
}

TEST(PresetValidate, MonochromePipelineGetsNeutralColour) {
    PresetRecord r{};
    r.saturation = 300;
    r.hue = 40;
    r.aeTarget = 250;
    r.gamma = 5;
    r.vignetMidPoint = 1.0;
    // The false says that the pipeline has no colour. Saturation then becomes the neutral 128,
    // where the colour record further down is cut to 255 from the same 300.
    ClampPresetParameters(r, false, true);
    EXPECT_EQ(r.saturation, 128);
    EXPECT_EQ(r.hue, 0);
    EXPECT_EQ(r.monochrome, 1);
    EXPECT_EQ(r.wbTemp, 6503);
    EXPECT_EQ(r.aeTarget, 220);
    EXPECT_EQ(r.gamma, 20);
    // The middle point has a range of its own, and 1.0 is cut to its upper end.
    EXPECT_DOUBLE_EQ(r.vignetMidPoint, 0.25);

    PresetRecord c{};
    c.saturation = 300;
    c.wbTemp = 100;
    c.wbTint = 9000;
    // With colour and temperature mode both true, wbTemp and wbTint are clamped: 100 rises to 2000
    // and 9000 falls to 2500.
    ClampPresetParameters(c, true, true);
    EXPECT_EQ(c.saturation, 255);
    EXPECT_EQ(c.wbTemp, 2000);
    EXPECT_EQ(c.wbTint, 2500);
    PresetRecord rgb{};
    rgb.wbTemp = 0x00800080;
    ClampPresetParameters(rgb, true, false); // RGB gains are not temperatures
    EXPECT_EQ(rgb.wbTemp, 0x00800080);
}

TEST(PresetValidate, DamagedRecordsAreTold)
{
    const PresetRecord unnamed{};
    PresetRecord named{};
    // The rest of the field is zero, so this single unit is already terminated.
    named.name[0] = u'a';
    PresetRecord longest{}; // 127 units and the terminator fill the field exactly
    std::fill(longest.name, longest.name + 127, u'x');
    PresetRecord endless{};
    // Fills the whole field and leaves no terminator, so reading the name would run past its end.
    std::fill(std::begin(endless.name), std::end(endless.name), u'x');
    PresetRecord tail{};
    tail.name[0] = u'a';
    // The closing bytes of a record must all be 0, and a single other value marks it as damaged.
    tail.zero[21] = 1;
    PresetRecord ones;
    // Breaks both rules at once: the name has no end and the closing bytes are not 0.
    std::memset(&ones, 0xFF, sizeof ones);
    const struct {
        const char* what;
        const PresetRecord* record;
        bool sound;
    } cases[] = {
        {"a named record", &named, true},
        {"an unnamed record (unusable, not damaged)", &unnamed, true},
        {"a name of 127 units", &longest, true},
        {"a name without its end", &endless, false},
        {"a byte in the closing zeros", &tail, false},
        {"all bytes 0xFF", &ones, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetRecordSound(*c.record), c.sound) << c.what;
}

TEST(PresetValidate, SensorValuesComeIntoTheCameraRanges)
{
    // A camera of 100 us .. 2 s exposure and gain 100 .. 300.
    const struct {
        // Inputs and their expected results. The comparison has to be unsigned, or 0xFFFFFFFF
        // would count as -1 and end at the lower limit instead of 2000000.
        uint32_t time, timeOut;
        uint16_t gain, gainOut;
        uint32_t modeTime, modeTimeOut; // trigger-mode and video-mode times
    } cases[] = {
        {0, 100, 0, 100, 0, 0},             // a mode time of 0 is "not set" and stays
        {50, 100, 99, 100, 10, 100},        // below the ranges
        {100, 100, 100, 100, 100, 100},     // their lower ends
        {5000, 5000, 200, 200, 5000, 5000}, // inside
        {2000000, 2000000, 300, 300, 2000000, 2000000},
        {0xFFFFFFFF, 2000000, 0xFFFF, 300, 0xFFFFFFFF, 2000000}, // a record of 0xFF bytes
    };
    for (const auto& c : cases) {
        PresetRecord r{};
        r.exposureTime = c.time;
        r.aeGain = c.gain;
        // Both mode times get the same input because they follow the same rule. 10 is raised to
        // 100, but 0 is left alone.
        r.triggerTime = r.videoTime = c.modeTime;
        // The limits are passed as lowest and highest time, then lowest and highest gain.
        ClampPresetSensor(r, 100, 2000000, 100, 300);
        EXPECT_EQ(r.exposureTime, c.timeOut) << c.time;
        EXPECT_EQ(r.aeGain, c.gainOut) << c.gain;
        EXPECT_EQ(r.triggerTime, c.modeTimeOut) << c.modeTime;
        EXPECT_EQ(r.videoTime, c.modeTimeOut) << c.modeTime;
    }
}

} // namespace
