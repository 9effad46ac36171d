// Hand-vectorised row kernels of demosaic method 2 for 8- and 16-bit samples (SSE4.1, AVX2).
#pragma once

#include "sdk/pipeline/DemosaicFrame.h"

#include <cstddef>
#include <cstdint>

namespace pel {

// Rows split by column parity and planes zipped back into pixels. T is the frame's sample,
// P the planes' sample (T itself, or 16 bits for 8-bit frames).
template <typename T, typename P = T> struct DemosaicPlaneKernels {
    // even[i] = src[2i], odd[i] = src[2i + 1] for the w samples of a row; returns the bits of
    // every 16-bit sample or-ed together (0 for bytes).
    P (*split)(const T* src, int32_t w, P* even, P* odd);
    // Three-sample pixels from planes split by parity: pixel 2k takes even[c][k] as sample c,
    // pixel 2k + 1 takes odd[c][k]; pairs pixel pairs are written from out on.
    void (*interleave3)(const P* const even[3], const P* const odd[3], int32_t pairs, T* out);
    // The same for four-sample pixels; the fourth sample keeps what the output held.
    void (*interleave4)(const P* const even[3], const P* const odd[3], int32_t pairs, T* out);
};

// Raw rows, green rows and results are planes of 16-bit samples, for 8-bit frames too, so the
// kernels load and store their lanes as they are; they are split by column parity as in the
// compiler-vectorised kernels: a row pointer p of the first site x reads the sample at x + 2m
// as p[m] and the one at x + 2m + 1 as p[other + m]. 8-bit samples run in 16-bit lanes, 16-bit
// samples in 32-bit lanes, where every sum of the method fits; only the proportional hue transit
// leaves the integers for its quotient, taken in float from a refined reciprocal (for 16-bit
// samples then set right by its integer remainder) and exact after truncation. Each kernel
// handles count sites and writes the same values as the scalar definition.
template <typename T> struct DirectionalKernels {
    DemosaicPlaneKernels<T, uint16_t> planes;
    // planes.interleave3 storing past the caches where the instruction set allows it, for
    // frames too large to stay cached for whoever reads them next; the caller fences the
    // stores once the frame is done.
    void (*interleave3Streamed)(const uint16_t* const even[3], const uint16_t* const odd[3],
                                int32_t pairs, T* out);
    // Green at red and blue sites from raw rows y - 2 .. y + 2.
    void (*greens)(const uint16_t* const raw[5], std::ptrdiff_t other, int32_t count,
                   int32_t maxValue, uint16_t* green);
    // At green sites: the left-right and up-down colours, from green rows and raw rows
    // y - 1 .. y + 1.
    void (*greenSites)(const uint16_t* const green[3], const uint16_t* const raw[3],
                       std::ptrdiff_t other, int32_t count, int32_t maxValue, uint16_t* leftRight,
                       uint16_t* upDown);
    // At red and blue sites: the diagonal colour, from green rows y - 1 .. y + 1 and raw rows
    // y - 2 .. y + 2.
    void (*colourSites)(const uint16_t* const green[3], const uint16_t* const raw[5],
                        std::ptrdiff_t other, int32_t count, int32_t maxValue, uint16_t* diagonal);
};
using DirectionalKernels8 = DirectionalKernels<uint8_t>;
using DirectionalKernels16 = DirectionalKernels<uint16_t>;

// Byte planes of 8-bit frames, for the methods that keep their rows in bytes.
const DemosaicPlaneKernels<uint8_t>& DemosaicBytePlanesSse41();
const DemosaicPlaneKernels<uint8_t>& DemosaicBytePlanesAvx2();

// The kernels of each instruction set; the caller checks the processor first.
const DirectionalKernels8& DirectionalKernels8Sse41();
const DirectionalKernels8& DirectionalKernels8Avx2();
const DirectionalKernels16& DirectionalKernels16Sse41();
const DirectionalKernels16& DirectionalKernels16Avx2();
// 16-bit samples in 16-bit lanes, twice as many a vector, for rows whose samples and greens
// are all at most kDirectionalNarrowMax (12-bit data), with results clamped no higher: up to
// there every sum of the method fits.
constexpr int32_t kDirectionalNarrowMax = 4095;
const DirectionalKernels16& DirectionalKernels16NarrowSse41();
const DirectionalKernels16& DirectionalKernels16NarrowAvx2();

// Rows 2 .. h - 3 of the frame, for w and h of at least 5: the ring's sides by sides, then
// columns 2 .. w - 3. The ring's top and bottom rows must be filled already (their greens feed
// the rows next to them). map is the pattern's four channel entries; the output holds three or
// four samples a pixel, the fourth left alone. The 16-bit form takes narrow, the kernels in
// 16-bit lanes, for the rows where they apply.
void DirectionalRowsSplit(const DirectionalKernels8& kernels, const uint8_t* map, int32_t w,
                          int32_t h, const uint8_t* raw, const DemosaicOutput<uint8_t>& out,
                          int32_t maxValue, const DemosaicBorderSides<uint8_t>& sides);
void DirectionalRowsSplit(const DirectionalKernels16& kernels, const DirectionalKernels16& narrow,
                          const uint8_t* map, int32_t w, int32_t h, const uint16_t* raw,
                          const DemosaicOutput<uint16_t>& out, int32_t maxValue,
                          const DemosaicBorderSides<uint16_t>& sides);

} // namespace pel
