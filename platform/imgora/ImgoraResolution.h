// The image's resolution in the files that have a field for it: a PNG's pHYs chunk, a BMP's
// header, a JPEG's JFIF density, a TIFF's resolution tags and a JPEG 2000 file's resolution box;
// written after encoding, read back when a file is opened.
#pragma once

#include "image/PackedDib.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Pixels per metre across and down; 0 when the file names none.
struct FileResolution {
    int32_t x = 0;
    int32_t y = 0;
};

// The encoder's parameters that make a TIFF carry resolution tags (whole dots per inch); the
// exact value is put in afterwards by AddResolutionToEncoded. Empty without a resolution.
std::vector<int> TiffResolutionParams(const FileResolution& resolution);

// Writes the resolution into encoded bytes of a PNG, BMP, JPEG, TIFF or JP2. A resolution of whole
// dots per inch is kept as such; others in pixels per metre or centimetre. Nothing for other
// formats, without a resolution, or for bytes not laid out as the format's encoder lays them.
void AddResolutionToEncoded(int32_t format, std::vector<uint8_t>& bytes,
                            const FileResolution& resolution);

// The resolution a PNG, BMP, JPEG or JP2 names in its first bytes (those an opener has read); every
// offset is checked against size.
FileResolution ResolutionOfEncoded(int32_t format, const uint8_t* bytes, size_t size);

// The resolution of a TIFF's first directory.
FileResolution ResolutionOfTiffFile(const std::string& file);

// Puts a file's resolution into the header of the image read from it; nothing when it names none.
void ApplyFileResolution(PackedDib* image, const FileResolution& resolution);
