// The capture library's picture corrections on 24-bit bottom-up rows (4-byte aligned), used on
// stills that arrive outside the capture road.
#pragma once

#include <cstdint>

// Grey picture: every pixel becomes its BT.601 luma in all three channels.
void marker_grey(void* rows, int32_t width, int32_t height);
// Negative: every sample becomes 255 minus itself.
void marker_negative(void* rows, int32_t width, int32_t height);
// direction 1 mirrors left to right, 2 turns the picture upside down.
void marker_flip(void* rows, int32_t width, int32_t height, int32_t direction);
