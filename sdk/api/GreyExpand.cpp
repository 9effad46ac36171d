// GreyExpand: grey to RGB row expansion, 8-bit and 16-bit input.
#include "sdk/api/GreyExpand.h"

#include <cstring>

namespace pelmora {

bool ExpandGrey(const void* input, void* output, int32_t width, int32_t height, uint8_t bitDepth,
                uint8_t bitCount) {
    if (input == nullptr || output == nullptr || width <= 0 || height <= 0 || bitDepth >= 16)
        return false;
    const bool deep = bitDepth > 8;
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    // Only 24 and 48 bits need padding, since 4 and 8 byte pixels already end on a 4-byte
    // boundary. A width of 3 gives 12 bytes at 24 bits (9 used) and 20 at 48 bits (18 used).
    uint32_t stride = 0;
    switch (bitCount) {
    case 24:
        stride = DibStride(w, 24);
        break;
    case 32:
        stride = w * 4;
        break;
    case 48:
        stride = DibStride(w, 48);
        break;
    case 64:
        stride = w * 8;
        break;
    default:
        return false;
    }
    if (!deep && (bitCount == 48 || bitCount == 64))
        return false;
    // Brings deep samples down to 8 bits by dropping the low ones: at depth 12 the shift is 4, so
    // 4095 becomes 255.
    const unsigned shift = deep ? bitDepth - 8u : 0u;
    auto* out = static_cast<uint8_t*>(output);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = out + static_cast<size_t>(y) * stride;
        for (uint32_t x = 0; x < w; ++x) {
            // The input has no row padding, so the index runs on across rows; only output rows use
            // stride.
            const size_t i = static_cast<size_t>(y) * w + x;
            if (bitCount == 24 || bitCount == 32) {
                const uint8_t v =
                    deep ? static_cast<uint8_t>(static_cast<const uint16_t*>(input)[i] >> shift)
                         : static_cast<const uint8_t*>(input)[i];
                const size_t step = bitCount / 8;
                row[x * step] = row[x * step + 1] = row[x * step + 2] = v;
                if (bitCount == 32)
                    row[x * step + 3] = 0;
            } else {
                // Words are copied unscaled: a 12-bit 4095 stays 4095.
                const uint16_t v = static_cast<const uint16_t*>(input)[i];
                const size_t step = bitCount / 16;
                uint16_t px[4] = {v, v, v, 0};
                // Copies 6 bytes for 48 bits and 8 for 64, so the trailing zero word is written
                // only at 64.
                std::memcpy(row + x * step * 2, px, step * 2);
            }
        }
    }
    return true;
}

} // namespace pelmora
