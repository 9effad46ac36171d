// Small steps the frame processors share: work buffers, black level, histogram merge, orientation.
#pragma once

#include "sdk/pipeline/Pl.h"

#include <cstddef>
#include <cstdint>

namespace pel {

// The working frame for rw x rh pixels in bitmap rows, grown on first need and kept; null when
// the memory is not available.
template <typename Sample> Sample* WorkFrame(PL<Sample>* pl, int32_t rw, int32_t rh);
// The method-3 demosaic work images, made on first use and kept with the pipeline.
template <typename Sample> HomogeneityWork<Sample>* HomogeneityWorkOf(PL<Sample>* pl);

// True when the level range is the full range on every channel.
bool DefaultLevels(const PlParams& p);

// Black-level subtraction of a Bayer frame by site (8-bit instance: the low byte of each level),
// unless the camera subtracts it or all levels are 0.
template <typename Sample>
void SubtractBlackLevel(const PL<Sample>* pl, uint8_t pattern, int32_t w, int32_t h, Sample* raw);
// Every sample of w x h becomes linearLut[sample] while the table is set and stageMask bit 2 on.
template <typename Sample>
void ApplyLinearLut(const PL<Sample>* pl, Sample* raw, std::size_t count);

// histogram = (frame thread's counts + the workers' counts) / (rw x rh), under histMutex; all four
// tables from the luma counts for mono. histCountsBottom keeps the workers' sum.
template <typename Sample>
void MergeHistogram(PL<Sample>* pl, int32_t rw, int32_t rh, bool mono, uint32_t workers);

// Flip, negative and the first rotation bit on an 8-bit image of w x h pixels (imageBytes
// holding either orientation), with the rotation scratch of the pipeline.
void OrientOutput8(PL8* pl, uint8_t* image, std::size_t imageBytes, int32_t w, int32_t h);
// The same with a scratch buffer of the caller's and 16-bit samples.
template <typename Sample>
void OrientImage8(const PL<Sample>& pl, uint8_t* image, std::size_t imageBytes, int32_t w,
                  int32_t h, unsigned char* scratch, std::size_t scratchBytes);
template <typename Sample>
void OrientImage16(const PL<Sample>& pl, uint16_t* image, std::size_t imageBytes, int32_t w,
                   int32_t h, unsigned char* scratch, std::size_t scratchBytes);

} // namespace pel
