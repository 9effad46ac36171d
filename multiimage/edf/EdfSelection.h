// Maximum-selection pyramid: per position the detail of the frame with the greatest grey energy.
#pragma once

#include "multiimage/edf/EdfContext.h"

#include <cstdint>

// Index-map entry: flag 1 in the low 16 bits, the frame index in the high 16 bits; 0 = never set.
inline constexpr int32_t EdfMapEntry(int32_t frame)
{
    return int32_t((uint32_t(frame) << 16) | 1u);
}
inline constexpr int32_t EdfMapFrame(int32_t entry)
{
    return int32_t(uint32_t(entry) >> 16);
}
inline constexpr bool EdfMapSet(int32_t entry)
{
    return (entry & 0xFFFF) != 0;
}

// Selection of frame a into the kept details and index maps, in frame order.
void EdfSelectFrame(EdfContext& ctx, int32_t frame);
// Puts the kept details together again into the result plane.
void EdfReconstructSelection(EdfContext& ctx, int32_t brightness, int32_t foreground,
                             int32_t background);
