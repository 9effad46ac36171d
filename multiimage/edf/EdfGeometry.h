// Working geometry of the EDF pyramid family: padded sizes, border, pyramid levels, band count.
#pragma once

#include <cstdint>

// Largest frame side the engine accepts; larger frames end the job as out of memory.
inline constexpr int32_t EdfMaxSide = 1 << 16;

// The smallest n >= size + 4 that is a multiple of 4 and whose odd part is 1,
// 3, 5, 7, 9, 15, 21, 25 or 27, so that the FFT of the plane has only the
// prime factors 2, 3, 5 and 7 and the plane carries a mirrored border.
int32_t EdfPaddedSize(int32_t size);

// Where the image sits in its padded plane (column and row).
int32_t EdfBorder(int32_t width, int32_t height, int32_t paddedWidth, int32_t paddedHeight);

// Bytes of one working plane: (W' + 16) x (H' + 16) int32 words.
int64_t EdfPlaneBytes(int32_t paddedWidth, int32_t paddedHeight);

// Number of band threads for a job: 0, 2 or 4.
int EdfBandThreadCount(int64_t frames, int32_t width, int32_t height, int32_t paddedWidth,
                       int32_t paddedHeight, int processors);

inline constexpr int EdfMaxPyramidLevels = 24;

// Levels 1 .. L + 1 of a pyramid area; level 0 is the base plane (W' + 4) x (H' + 4)
// with a margin of 2 on every side. Level L + 1 is the residual, as large as L.
struct EdfPyramidGeometry {
    int32_t levelCount = 0; // L
    int32_t offset[EdfMaxPyramidLevels + 2]{};
    int32_t width[EdfMaxPyramidLevels + 2]{};
    int32_t height[EdfMaxPyramidLevels + 2]{};
    int64_t areaSize = 0; // Z: words of one pyramid area (levels 1 .. L + 1)

    int64_t stride(int k) const { return width[k]; }
    // True when level k was rounded up to an even size, so it is not half of
    // level k - 1 plus the margin, and three margin columns (rows) repeat.
    bool oddColumns(int k) const { return k > 0 && 2 * width[k] != width[k - 1] + 4; }
    bool oddRows(int k) const { return k > 0 && 2 * height[k] != height[k - 1] + 4; }
};

EdfPyramidGeometry EdfMakePyramidGeometry(int32_t paddedWidth, int32_t paddedHeight);
