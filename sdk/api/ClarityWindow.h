// ClarityWindow: the centred window in which the exported focus measure looks at an image.
#pragma once

#include <cstdint>

namespace pelmora {

struct ClarityWindow {
    uint32_t left;
    uint32_t top;
    uint32_t width;
    uint32_t height;
};

// A fifth of the image in each direction, centred (integer divisions).
constexpr ClarityWindow CentredClarityWindow(uint32_t width, uint32_t height) {
    const uint32_t w = width / 5, h = height / 5;
    return {(width - w) / 2, (height - h) / 2, w, h};
}

} // namespace pelmora
