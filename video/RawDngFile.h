// Raw camera frames as DNG files: the mosaic (or the mono samples) as the sensor gave them.
#pragma once

#include "image/ImageSaveInfo.h"
#include "image/PackedDib.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

// What a DNG file tells beside the samples.
struct RawDngInfo {
    std::string model;    // camera model (UniqueCameraModel, Model); "Camera" when empty
    std::string software; // the program that wrote the file
    std::string dateTime; // "YYYY:MM:DD HH:MM:SS", or empty
    uint32_t exposureNum = 0; // exposure in seconds as a fraction; 0/0 leaves it out
    uint32_t exposureDen = 0;
};

// True when the block is a raw grab a DNG file can hold: a Bayer or mono ("YYYY") code in the
// compression field, 8 to 16 significant bits, packed bottom-up rows of one sample a site.
bool IsRawDngFrame(const PackedDib* raw);

// The bytes of a DNG file of a raw grab (top row first, CFA pattern named for that order); empty
// when the block is no raw grab or its size does not fit a file of 4 GiB.
std::vector<uint8_t> EncodeRawDng(const PackedDib* raw, const RawDngInfo& info);

// Writes the DNG under a temporary name and renames it into place; false with the system's
// reason in error.
bool WriteRawDng(const std::string& path, const PackedDib* raw, const RawDngInfo& info,
                 std::string& error);

// The DNG header's values of a save record: its camera, its time ("%Y-%m-%dT%H:%M:%S" becomes
// the TIFF form "%Y:%m:%d %H:%M:%S") and its exposure.
RawDngInfo DngInfoOfRecord(const ImageSaveInfo& record);

// A raw grab written as DNG under the path (a file name of any text) with the record's values;
// false with the reason in reason.
bool WriteRawDngCapture(const QString& path, const PackedDib* raw, const ImageSaveInfo& record,
                        QString& reason);
