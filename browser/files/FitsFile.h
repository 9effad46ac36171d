// FITS images: reading into a PackedDib, writing images and raw camera frames with header keywords.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>
#include <optional>
#include <string>

// A raw camera frame: a 40-byte header (biBitCount = significant bits 8..16,
// biCompression = the raw code, "YYYY" for mono) followed by width x height
// unpadded samples, bytes up to 8 bits, else 16-bit little-endian; the last
// row in memory is the top image row.
struct RawFrame {
    BitmapInfoHeader header;
};

// Tile compression of the written image.
enum FitsCompression : int32_t {
    FitsNoCompression = 0,
    FitsGzip = 1,
    FitsRice = 2,
    FitsHcompress = 3,
};

// The observation and camera values of the header writer.
struct FitsHeaderValues {
    double exposureSeconds = 0;
    uint32_t gain = 0;
    std::string model;
    float pixelWidth = 0;  // micrometres
    float pixelHeight = 0; // micrometres
    int32_t binning = 0;
    std::string observationDate; // "%Y-%m-%dT%H:%M:%S"
    std::string fileDate;
    std::string objectName;
    std::string sensorTemperature; // "%.1f"
    std::string setPointTemperature;
    std::string imageType;
    int64_t timestampMicroseconds = 0;
    uint32_t sequenceNumber = 0;
    // The user's texts and site the picture carries (its own, or those set in the metadata
    // list): written into every file, captured or not. UTF-8.
    std::string observer;
    std::string comment;
    std::string description;
    std::optional<double> latitude;  // degrees
    std::optional<double> longitude; // degrees
};

// Product name and version texts for the CREATOR, PROGRAM and SWCREATE keywords.
struct FitsSoftwareInfo {
    std::u16string productName = u"Orbelund";
    std::string version;       // the application's full version text
    std::u16string oemVersion; // empty without an OEM version
};
void SetFitsSoftwareInfo(const FitsSoftwareInfo& info);
FitsSoftwareInfo CurrentFitsSoftwareInfo();
// "%ls V%s" without, "%ls V%ls.%s" (build part) with an OEM version; at most 255 characters.
std::string FormatFitsSoftwareText(const FitsSoftwareInfo& info);

constexpr int32_t FitsNotImplemented = int32_t(0x80004001u); // E_NOTIMPL

// Why a sound FITS image does not open: the sample type (BITPIX) of samples that are neither 8-
// nor 16-bit integers, the number of planes of a cube of other than 1 or 3 planes, or 16-bit
// samples below 0 (signed data without the offset of unsigned data); none of them for any other
// failure (a damaged file, or one that holds no image).
struct FitsUnsupported {
    int bitpix = 0;
    int64_t planes = 0;
    bool belowZero = false;
};

// A new image (24-bit, or deep colour 27..48) or null; never shows a message.
// The path is always opened as a plain disk file name. A cube of one plane opens as a grey
// image. unsupported, when given, says why a sound image did not open.
PackedDibPtr ReadFitsImage(const std::u16string& path, FitsUnsupported* unsupported = nullptr);

// 0 on success, the library status of the first failing step, or
// FitsNotImplemented for an image kind that is not written. The file is
// written under a temporary name beside the target and renamed over it.
int32_t SaveFitsImage(const std::u16string& path, const PackedDib* image, bool withMetadata,
                      const FitsHeaderValues& values, int32_t compression, bool stretch,
                      bool greyAsOnePlane);
int32_t SaveFitsBayer(const std::u16string& path, const RawFrame* frame, bool withMetadata,
                      const FitsHeaderValues& values, int32_t compression, bool stretch);

// Swaps row i with row height-1-i for every i below height/2.
void FlipRowsInPlace(void* samples, int64_t width, int64_t height, int bytesPerSample);
