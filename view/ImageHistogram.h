// The histogram a still image feeds to the histogram pane: bins per channel, bit depth and
// whether the image is grey.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>
#include <vector>

struct ImageHistogram {
    // 0 when the image has no histogram (the pane is cleared).
    int bitDepth = 0;
    bool grey = true;
    // One block of 2^bitDepth bins for a grey-palette image; three blocks (red, green, blue)
    // for colour images. Empty when bitDepth is 0.
    std::vector<uint32_t> counts;
};

// 8-bit grey-palette images: 256 bins of the pixel bytes. 24-bit images: three 256-bin blocks,
// grey when every pixel has equal red, green and blue. Deep colour of 30, 36, 42 or 48 bits:
// three blocks of 2^(bits / 3) bins over the 16-bit samples (a sample above the depth's top
// level counts in the top bin). Any other image: bitDepth 0.
ImageHistogram ComputeImageHistogram(const PackedDib* dib);
