// TesvikCapability: one entry of the capture library's capability lists (a size the source
// streams or takes stills in, and the format code it comes in).
#pragma once

#include <cstdint>

struct TesvikCapability {
    uint32_t reserved0 = 0;
    int32_t width = 0;  // byte 4
    int32_t height = 0; // byte 8
    uint32_t reserved12 = 0;
    uint32_t fourcc = 0; // byte 16
    uint8_t reserved[60] = {};
};
static_assert(sizeof(TesvikCapability) == 80);
