// Image-file library interface: the calls the application makes to open and save image files.
#pragma once

#include "image/PackedDib.h"

#include <cstddef>
#include <cstdint>

// The 2184-byte save and open record; only its address crosses this interface here.
struct ImageSaveInfo;

// Opens an image file. Returns a block owned by the library (release it with Imgora_Free)
// or null. info may be null (no options, no metadata wanted); it may also be the short
// options record (its first 1724 bytes), as an open writes nothing behind that. With info:
// the format id and default options of the file's format are filled in, the file's EXIF
// metadata unless the open flag asks for a thumbnail or preview, and on failure the error
// text. A non-zero blob size before the call asks for the measurement blob of a format that
// holds one: afterwards the blob pointer is a library-owned block (or null) and the size
// its length.
PackedDib* Imgora_Open(const char16_t* path, ImageSaveInfo* info);

// Opens an image file for a preview fitted into a boxWidth x boxHeight box. A JPEG of grey or
// colour 8-bit samples is decoded at the smallest of its decoder's scales (1/8, 1/4, 1/2, 1)
// that is still at least min(full side, box side) in both sides, upright by its EXIF
// orientation; any other file opens as Imgora_Open(path, nullptr) opens it. Either way the
// block has the bit depth the full open gives, and fullWidth and fullHeight receive the size
// of the full picture. Null (sizes 0) when the file does not open.
PackedDib* Imgora_OpenReduced(const char16_t* path, int32_t boxWidth, int32_t boxHeight,
                              uint32_t* fullWidth, uint32_t* fullHeight);

// The same for a file held in memory; its format is told by its content.
PackedDib* Imgora_OpenMemory(const void* bytes, size_t size, ImageSaveInfo* info);

// Releases a block or blob handed out by the library. Null is ignored.
void Imgora_Free(void* block);

// Writes image to path in the format of the path's extension (the record's format id when
// the extension is not one of the library's), with the record's options and metadata, and
// the measurement blob it carries when the format can hold one. The file is written under a
// temporary name beside the target and renamed over it, so a failed save leaves an old file
// whole. Non-zero on success; on failure 0 and the error text in info (when given).
int Imgora_Save(const char16_t* path, const PackedDib* image, ImageSaveInfo* info);

// Non-zero when the format of the options record (its format id; the blob size for formats
// that hold measurements) can store this image.
int Imgora_CanSave(const PackedDib* image, const ImageSaveInfo* options);

// One row of the extension table: extension without dot, format id.
struct ImgoraExtFmt {
    const char16_t* ext;
    int32_t fmt;
};
// The table of extensions the library knows, ended by a row with a null ext.
const ImgoraExtFmt* Imgora_ExtFmt();

// Non-zero when every pixel of a 24-bit or three-channel 16-bit image has
// equal blue, green and red samples.
int imgora_checkgreyscale(const PackedDib* image);

// One-channel raw record of a grey colour image: a 40-byte header whose
// biBitCount holds the significant bits (8 for 24-bit input, else bitCount/3),
// then width x height unpadded samples (bytes, or 16-bit little-endian words),
// rows in the same order as the source. Library-owned; null on failure.
PackedDib* imgora_convertgreyscale(const PackedDib* image, int flags);
