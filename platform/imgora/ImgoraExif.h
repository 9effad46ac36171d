// EXIF metadata of image files: the fields of the save record, read and written through exiv2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ImageSaveInfo;

// Fills the record's metadata fields (dates, camera model and serial number, copyright,
// artist, comment, description, exposure, GPS position, frame number, timestamp) from the
// file's EXIF block. Fields the file lacks are left alone; nothing behind the options-record
// size is written. False when the file has no readable metadata.
bool ReadExifFromFile(const std::string& path, ImageSaveInfo* info);
bool ReadExifFromMemory(const uint8_t* bytes, size_t size, ImageSaveInfo* info);

// True when the record holds any field the EXIF writer stores.
bool HasExifFields(const ImageSaveInfo& info);

// Adds the record's metadata to an encoded JPEG, PNG, TIFF, WebP or JPEG 2000 file held in
// memory. False (bytes unchanged) when exiv2 cannot write into it.
bool AddExifToEncoded(std::vector<uint8_t>& bytes, const ImageSaveInfo& info);

// "%Y-%m-%dT%H:%M:%S" and EXIF's "YYYY:MM:DD HH:MM:SS", in either direction; an empty
// text for anything else.
std::string ExifDateFromRecord(const char* recordDate);
std::string RecordDateFromExif(const std::string& exifDate);
