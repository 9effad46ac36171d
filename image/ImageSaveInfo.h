// ImageSaveInfo: the record that travels with an image to and from image files.
#pragma once

#include <cstddef>
#include <cstdint>

// Read and written byte for byte by the image-file library, so every offset
// is fixed. All integers little-endian; texts 8-bit and zero-terminated
// within their field, except the UTF-16 error text. A value-initialised
// record (ImageSaveInfo info{}) is the cleared, all-zero record.
#pragma pack(push, 4)
struct alignas(8) ImageSaveInfo {
    uint32_t formatId; // 17: a format the program cannot save back
    uint32_t formatOptions;
    uint8_t formatOption8;
    uint8_t formatOption9;
    uint8_t openFlag; // 1: opened for a thumbnail or preview, 0: for a view
    uint8_t formatOptions11[4];
    uint8_t unused15[17];
    uint32_t exposureNum;
    uint32_t exposureDen; // capture roads: microseconds over 1000000
    int32_t latitude;     // degrees x 1000000
    int32_t longitude;
    // After an open: a block owned by the image-file library (release it with
    // that library's free); for a save: a block owned by the caller.
    void* measureBlob;
    // Blob size in bytes; before an open, non-zero asks for the blob.
    uint32_t measureBlobSize;
    // At offset 60 (the record is packed to 4 bytes): read it by value, never
    // through a reference or pointer, which would be misaligned.
    uint64_t timestamp;
    uint32_t frameNumber;
    uint8_t imageIdEnabled;
    char dateTimeOrg[24]; // "%Y-%m-%dT%H:%M:%S"
    char dateTimeDig[24];
    char model[32];
    char serialNumber[32];
    char copyright[256];
    char observer[256];
    char comment[256];
    char description[256];
    uint8_t siteGiven;       // SiteLatitudeGiven, SiteLongitudeGiven: that coordinate was given
    char16_t errorText[256]; // written by the library when an open or save fails
    uint8_t mono;
    uint8_t unused1723;
    uint32_t saveOption1; // ".tft" variant: 0 plain, 1 compressed, 2 JPEG
    uint32_t saveOption2; // quality
    uint32_t saveOption3;
    uint32_t saveOption4; // handed to the FITS writer
    uint32_t saveOption5; // handed to the FITS writer
    // The camera's pixel size in micrometres: the 32 bits hold an IEEE float,
    // so the value crosses to and from CaptureMetadata without loss.
    uint32_t pixelSizeX;
    uint32_t pixelSizeY;
    double resolution; // pixels per metre; 0 = uncalibrated
    uint32_t gain;
    uint32_t binning;
    char ccdTemperature[32];
    char object[256];
    char imageType[128];
};
#pragma pack(pop)

static_assert(sizeof(void*) == 8, "the record layout is the 64-bit one");
static_assert(sizeof(ImageSaveInfo) == 2184);
static_assert(alignof(ImageSaveInfo) == 8); // keeps the blob pointer at 48 aligned
static_assert(offsetof(ImageSaveInfo, formatOptions) == 4);
static_assert(offsetof(ImageSaveInfo, formatOption8) == 8);
static_assert(offsetof(ImageSaveInfo, formatOption9) == 9);
static_assert(offsetof(ImageSaveInfo, openFlag) == 10);
static_assert(offsetof(ImageSaveInfo, formatOptions11) == 11);
static_assert(offsetof(ImageSaveInfo, unused15) == 15);
static_assert(offsetof(ImageSaveInfo, exposureNum) == 32);
static_assert(offsetof(ImageSaveInfo, exposureDen) == 36);
static_assert(offsetof(ImageSaveInfo, latitude) == 40);
static_assert(offsetof(ImageSaveInfo, longitude) == 44);
static_assert(offsetof(ImageSaveInfo, measureBlob) == 48);
static_assert(offsetof(ImageSaveInfo, measureBlobSize) == 56);
static_assert(offsetof(ImageSaveInfo, timestamp) == 60);
static_assert(offsetof(ImageSaveInfo, frameNumber) == 68);
static_assert(offsetof(ImageSaveInfo, imageIdEnabled) == 72);
static_assert(offsetof(ImageSaveInfo, dateTimeOrg) == 73);
static_assert(offsetof(ImageSaveInfo, dateTimeDig) == 97);
static_assert(offsetof(ImageSaveInfo, model) == 121);
static_assert(offsetof(ImageSaveInfo, serialNumber) == 153);
static_assert(offsetof(ImageSaveInfo, copyright) == 185);
static_assert(offsetof(ImageSaveInfo, observer) == 441);
static_assert(offsetof(ImageSaveInfo, comment) == 697);
static_assert(offsetof(ImageSaveInfo, description) == 953);
static_assert(offsetof(ImageSaveInfo, siteGiven) == 1209);
static_assert(offsetof(ImageSaveInfo, errorText) == 1210);
static_assert(offsetof(ImageSaveInfo, mono) == 1722);
static_assert(offsetof(ImageSaveInfo, unused1723) == 1723);
static_assert(offsetof(ImageSaveInfo, saveOption1) == 1724);
static_assert(offsetof(ImageSaveInfo, saveOption2) == 1728);
static_assert(offsetof(ImageSaveInfo, saveOption3) == 1732);
static_assert(offsetof(ImageSaveInfo, saveOption4) == 1736);
static_assert(offsetof(ImageSaveInfo, saveOption5) == 1740);
static_assert(offsetof(ImageSaveInfo, pixelSizeX) == 1744);
static_assert(offsetof(ImageSaveInfo, pixelSizeY) == 1748);
static_assert(offsetof(ImageSaveInfo, resolution) == 1752);
static_assert(offsetof(ImageSaveInfo, gain) == 1760);
static_assert(offsetof(ImageSaveInfo, binning) == 1764);
static_assert(offsetof(ImageSaveInfo, ccdTemperature) == 1768);
static_assert(offsetof(ImageSaveInfo, object) == 1800);
static_assert(offsetof(ImageSaveInfo, imageType) == 2056);

// A coordinate of the site is given when the record says so (0 degrees is then a true value) or
// holds another value than 0: a record filled without the flags knows no given 0.
inline constexpr uint8_t SiteLatitudeGiven = 0x1;
inline constexpr uint8_t SiteLongitudeGiven = 0x2;
inline bool HasLatitude(const ImageSaveInfo& info)
{
    return (info.siteGiven & SiteLatitudeGiven) != 0 || info.latitude != 0;
}
inline bool HasLongitude(const ImageSaveInfo& info)
{
    return (info.siteGiven & SiteLongitudeGiven) != 0 || info.longitude != 0;
}

// The options record of a can-save query is the first 1724 bytes of the
// same layout (format id and blob size set).
constexpr size_t ImageSaveOptionsSize = offsetof(ImageSaveInfo, saveOption1);

// Releases a blob block: the image-file library's free for blobs it returned,
// the run-time free (ReleaseWithFree) for blocks the save roads allocated.
using SaveInfoBlobRelease = void (*)(void*);
void ReleaseWithFree(void* block);

// Frees the measurement blob when one is set and clears the pointer (the
// size stays, as it is also the request for the next open). A null record
// is ignored; a null release function means the run-time free.
void FreeSaveInfoBlob(ImageSaveInfo* info, SaveInfoBlobRelease release = &ReleaseWithFree);
