// One frame binned in place by the camera's binning byte: the kernel of its factor and mode, and
// the wrapped sum at factor 2 that has no kernel.
#pragma once

#include <cstdint>

namespace pel {

// Bins `data` (width x height samples, 16-bit when bitDepth is above 8) by factor 2..8 in the
// mode of the binning byte's high nibble (0x00 saturated sum, 0x40 wrapped sum, 0x80 average);
// bayer combines samples of one mosaic colour. The result fills the first
// BinnedSize(width) x BinnedSize(height) samples; other factors leave the frame as it is.
void BinFrame(uint8_t* data, uint32_t width, uint32_t height, uint32_t factor, uint8_t mode,
              uint32_t bitDepth, bool bayer);

} // namespace pel
