// A frame size in one integer, as the capture panel and the main frame pass a video device's
// resolution: width in the low 16 bits, height in the high 16 bits.
#pragma once

#include <cstdint>

constexpr uint32_t PackSize(uint32_t width, uint32_t height)
{
    return (width & 0xFFFFu) | (height & 0xFFFFu) << 16;
}
constexpr uint32_t PackedWidth(uint32_t packed)
{
    return packed & 0xFFFFu;
}
constexpr uint32_t PackedHeight(uint32_t packed)
{
    return packed >> 16;
}
