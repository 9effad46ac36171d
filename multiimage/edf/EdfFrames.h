// Frames in and out of the EDF working context: storing, mirrored borders, loaders, the result.
#pragma once

#include "multiimage/edf/EdfContext.h"

#include <cstdint>

// The pixel word of a frame plane: blue, green, red, flag byte.
inline constexpr uint32_t EdfPixel(uint32_t b, uint32_t g, uint32_t r, uint32_t flag)
{
    return b | (g << 8) | (r << 16) | (flag << 24);
}

// Where border index j of a plane reads from when the image covers [first,
// first + size): reflection about the edge pixels without repeating them.
int32_t EdfReflect(int32_t j, int32_t first, int32_t size);

// Copies a 24-bit bottom-up image (W x H) into frame plane `index` at row
// B + i, column B + j with flag byte 1, then mirrors the border. The plane
// stays locked for the rest of the job. 0, or -3 when it cannot be had.
int32_t EdfStoreFrame(EdfContext& ctx, int32_t index, const uint8_t* pixels);
void EdfMirrorBorder(EdfContext& ctx, int32_t index);

// The loaders report their own progress and failures; false ends the job.
bool EdfLoadFrames(EdfContext& ctx, const void* const* frames, int32_t count, int32_t width,
                   int32_t height);
bool EdfLoadFiles(EdfContext& ctx, const void* const* names, int32_t count);

// Writes the image pixels of the result (the result plane) as 24-bit bottom-up rows.
void EdfWriteResult(EdfContext& ctx, uint8_t* rows);
