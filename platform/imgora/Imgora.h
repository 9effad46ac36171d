// Image-file library interface: the calls the application makes to open image files.
#pragma once

#include "view/PackedDib.h"

#include <cstdint>

// The 2184-byte save and open record; only its address crosses this interface here.
struct ImageSaveInfo;

// Opens an image file. Returns a block owned by the library (release it with
// Imgora_Free) or null. info may be null (no options, no metadata wanted).
PackedDib* Imgora_Open(const char16_t* path, ImageSaveInfo* info);

// Releases a block or blob handed out by the library. Null is ignored.
void Imgora_Free(void* block);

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
