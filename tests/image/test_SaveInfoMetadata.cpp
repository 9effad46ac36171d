// ImageSaveInfo blob release and the metadata copies to and from CaptureMetadata.
#include "image/MetadataCopy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Checks the copies between CaptureMetadata and ImageSaveInfo and the release of the measure blob.
// The sample record built here goes through the basic or the extended copy into a record prefilled
// with a known byte pattern or zeros. Named members are then compared one by one, and whole
// records byte by byte, which also catches writes to members that a copy should leave alone. The
// blob test swaps the release function for one that records its calls.
CaptureMetadata SampleMetadata() {
    CaptureMetadata m{};
    m.exposureNum = 12500;
    m.exposureDen = 1000000;
    m.gain = 340;
    m.binning = 2;
    m.pixelSizeX = 3.45f;
    m.pixelSizeY = 2.9f;
    m.latitude = 52520008;
    m.longitude = -13404954;
    m.timestamp = 0x0123456789ABCDEFull;
    m.frameNumber = 4711;
    m.imageIdEnabled = 1;
    std::strcpy(m.dateTimeOrg, "2026-12-14T05:30:00");
    std::strcpy(m.dateTimeDig, "2026-12-14T05:30:01");
    std::strcpy(m.model, "M1");
    std::strcpy(m.serialNumber, "SN-42");
    std::strcpy(m.copyright, "(c) lab");
    std::strcpy(m.observer, "observer");
    std::strcpy(m.comment, "comment");
    std::strcpy(m.description, "description");
    std::strcpy(m.ccdTemperature, "-10.5");
    std::strcpy(m.setTemperature, "-10.0");
    std::strcpy(m.object, "M42");
    std::strcpy(m.imageType, "Light Frame");
    m.mono = 1;
    return m;
}

// Fills padding and unused text bytes as well, so that a later whole-record comparison finds any
// stray write. T must be trivially copyable, because memset writes straight over the object.
template <typename T> T Filled(uint8_t byte) {
    T record;
    std::memset(&record, byte, sizeof record);
    return record;
}

// Stricter than comparing members: bytes after a text's terminator and padding count too.
template <typename T> bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

} // namespace

TEST(SaveInfoMetadata, NullSourceChangesNothing) {
    // A non-zero pattern, so that a copy which merely cleared its target would be noticed.
    const auto info0 = Filled<ImageSaveInfo>(0xA5);
    const auto meta0 = Filled<CaptureMetadata>(0xA5);
    auto info = info0;
    auto meta = meta0;
    CaptureMetadataToSaveInfo(&info, nullptr);
    CaptureMetadataToSaveInfoEx(&info, nullptr);
    SaveInfoToCaptureMetadata(&meta, nullptr);
    SaveInfoToCaptureMetadataEx(&meta, nullptr);
    EXPECT_TRUE(SameBytes(info, info0));
    EXPECT_TRUE(SameBytes(meta, meta0));
    // A null target is ignored as well.
    CaptureMetadataToSaveInfoEx(nullptr, &meta);
    // There is no result to compare here; the calls only have to return without touching the null
    // target.
    SaveInfoToCaptureMetadataEx(nullptr, &info);
}

TEST(SaveInfoMetadata, BasicCopyLeavesEverythingElse) {
    const CaptureMetadata meta = SampleMetadata();
    const auto before = Filled<ImageSaveInfo>(0x5A);
    auto info = before;
    CaptureMetadataToSaveInfo(&info, &meta);

    EXPECT_EQ(info.exposureNum, 12500u);
    EXPECT_EQ(info.exposureDen, 1000000u);
    EXPECT_EQ(info.latitude, 52520008);
    EXPECT_EQ(info.longitude, -13404954);
    EXPECT_EQ(uint64_t(info.timestamp), 0x0123456789ABCDEFull); // by value: 4-aligned field
    EXPECT_EQ(info.frameNumber, 4711u);
    EXPECT_EQ(info.imageIdEnabled, 1);
    EXPECT_STREQ(info.dateTimeOrg, "2026-12-14T05:30:00");
    EXPECT_STREQ(info.dateTimeDig, "2026-12-14T05:30:01");
    EXPECT_STREQ(info.model, "M1");
    EXPECT_STREQ(info.serialNumber, "SN-42");
    EXPECT_STREQ(info.copyright, "(c) lab");
    EXPECT_STREQ(info.observer, "observer");
    EXPECT_STREQ(info.comment, "comment");
    EXPECT_STREQ(info.description, "description");
    EXPECT_EQ(info.mono, 1);
    // Texts stop at their terminator: the rest of the field is untouched.
    EXPECT_EQ(uint8_t(info.model[3]), 0x5A);

    // Everything outside the basic set keeps its old bytes.
    auto expected = before;
    // Takes over the four 4-byte members from exposureNum on. What is copied into expected is
    // exempt from the final comparison, so only the other bytes are held to the old pattern.
    std::memcpy(&expected.exposureNum, &info.exposureNum, 16); // exposure, latitude, longitude
    // Exempts the bytes from offset 60 up to, but not including, 1209. The numbers are tied to the
    // layout of ImageSaveInfo and must follow if its members move. mono lies outside this span and
    // is taken over separately.
    std::memcpy(reinterpret_cast<uint8_t*>(&expected) + 60,
                reinterpret_cast<const uint8_t*>(&info) + 60, 1209 - 60);
    expected.mono = info.mono;
    EXPECT_TRUE(SameBytes(info, expected));
}

TEST(SaveInfoMetadata, ExtendedCopyRoundTrips) {
    const CaptureMetadata meta = SampleMetadata();
    ImageSaveInfo info{};
    // CaptureMetadata does not supply this value, so the copy must leave the 7 in place.
    info.formatId = 7;
    CaptureMetadataToSaveInfoEx(&info, &meta);
    EXPECT_EQ(info.gain, 340u);
    EXPECT_EQ(info.binning, 2u);
    EXPECT_STREQ(info.ccdTemperature, "-10.5");
    EXPECT_STREQ(info.object, "M42");
    EXPECT_STREQ(info.imageType, "Light Frame");
    EXPECT_EQ(info.formatId, 7u);
    EXPECT_EQ(info.measureBlob, nullptr);

    // Back into a record whose set-point text must survive.
    auto back = Filled<CaptureMetadata>(0);
    // The set-point text does not travel through ImageSaveInfo: the sample holds "-10.0", yet the
    // reverse copy must not replace this text.
    std::strcpy(back.setTemperature, "keep");
    SaveInfoToCaptureMetadataEx(&back, &info);
    auto expected = meta;
    // Clears the whole field because back started as all zero bytes and the comparison covers the
    // bytes after the terminator too.
    std::memset(expected.setTemperature, 0, sizeof expected.setTemperature);
    std::strcpy(expected.setTemperature, "keep");
    EXPECT_TRUE(SameBytes(back, expected));
    EXPECT_EQ(back.pixelSizeX, 3.45f); // no rounding to whole micrometres
    EXPECT_EQ(back.pixelSizeY, 2.9f);

    // The basic reverse copy leaves the extended members alone.
    auto basic = Filled<CaptureMetadata>(0);
    // info now holds gain 340 and object "M42", so the zero and the empty text below show that
    // these were skipped, not that they were missing.
    SaveInfoToCaptureMetadata(&basic, &info);
    EXPECT_EQ(basic.gain, 0u);
    EXPECT_EQ(basic.pixelSizeX, 0.0f);
    EXPECT_STREQ(basic.object, "");
    EXPECT_EQ(basic.frameNumber, 4711u);
}

TEST(SaveInfoMetadata, UnterminatedTextIsCutToItsField) {
    CaptureMetadata meta = SampleMetadata();
    std::memset(meta.model, 'x', sizeof meta.model);
    // The pattern is non-zero, so the terminator found below must have been written by the copy.
    auto info = Filled<ImageSaveInfo>(0x5A);
    CaptureMetadataToSaveInfo(&info, &meta);
    // 31 characters remain because the last byte of the field is kept for the terminator.
    EXPECT_EQ(std::string(info.model), std::string(31, 'x'));
    EXPECT_EQ(info.serialNumber[0], 'S'); // the next field is not overrun
}

namespace {
// Global because the release is passed as a plain function pointer, which cannot carry state of
// its own. A test has to clear it before use.
std::vector<void*> released;
void RecordRelease(void* block) {
    released.push_back(block);
}
} // namespace

TEST(SaveInfoMetadata, FreeBlobUsesTheGivenReleaseAndClearsThePointer) {
    released.clear();
    // A local variable as the blob shows that the given function is used, since the run-time heap
    // could not free this address.
    int blob = 0;
    ImageSaveInfo info{};
    info.measureBlob = &blob;
    info.measureBlobSize = 4;
    FreeSaveInfoBlob(&info, &RecordRelease);
    EXPECT_EQ(released, std::vector<void*>{&blob});
    EXPECT_EQ(info.measureBlob, nullptr);
    // Only the pointer is reset; the size keeps its old value, so a null pointer is what marks the
    // blob as gone.
    EXPECT_EQ(info.measureBlobSize, 4u);

    FreeSaveInfoBlob(&info, &RecordRelease); // nothing left to release
    EXPECT_EQ(released.size(), 1u);
    FreeSaveInfoBlob(nullptr, &RecordRelease);

    // Blocks the program allocated go back to the run-time heap by default.
    info.measureBlob = std::malloc(16);
    FreeSaveInfoBlob(&info);
    EXPECT_EQ(info.measureBlob, nullptr);
}
