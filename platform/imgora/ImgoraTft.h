// Writing ".tft" files, the program's own image format with the measurement blob behind the pixels.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>
#include <string>

// Variant 0 plain bitmap, 1 bzip2-compressed bitmap, 2 JPEG data (quality 1..100); any other
// variant number writes the compressed variant. Images of 1, 4, 8 and 24 bits only; the
// blob (may be null with size 0) follows the image. The file is written under a temporary
// name and renamed over path. False with the reason in error.
bool WriteTftFile(const std::string& path, const PackedDib* image, uint32_t variant, int quality,
                  const void* blob, uint32_t blobSize, std::string& error);

// Bit counts a ".tft" file stores.
bool TftStoresBitCount(int bitCount);
