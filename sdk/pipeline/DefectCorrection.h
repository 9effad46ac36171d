// Defect-pixel correction from the camera's stored tables and from the hot pixels of dark frames.
#pragma once

#include "sdk/pipeline/Pl.h"

#include <cstdint>
#include <type_traits>

namespace pel {

// One stored defect. interior: the neighbours two pixels away in every direction lie inside
// the frame.
struct DefectEntry {
    int16_t x;
    int16_t y;
    int16_t interior;
};
static_assert(sizeof(DefectEntry) == 6 && std::is_trivially_copyable_v<DefectEntry>);
static_assert(offsetof(DefectEntry, y) == 2 && offsetof(DefectEntry, interior) == 4);

// Corrects a raw frame (width x height samples, 4:2:2 frames 2 x width bytes a row) in place
// from a stored list; region: the sensor area the frame shows, entries then in sensor
// coordinates. Only while the defect switch and option bit 0x1000 are on. Entries that do not
// lie in the frame are skipped, and an interior flag that the position does not bear out is
// treated as clear.
template <typename Sample>
void PL_CorrectDefects(const PL<Sample>* pl, int32_t count, const DefectEntry* entries,
                       int32_t width, int32_t height, Sample* pixels, const PlRect* region);

// The per-list work; d = 2 for Bayer mosaics, 1 for mono frames (2 in region mode).
template <typename Sample>
void CorrectDefectsBayer(int32_t count, const DefectEntry* entries, int32_t width, int32_t height,
                         Sample* pixels, const PlRect* region);
template <typename Sample>
void CorrectDefectsMono(int32_t count, const DefectEntry* entries, int32_t width, int32_t height,
                        Sample* pixels, const PlRect* region);
// 4:2:2 frames: interior entries only, the first byte of the pixel's pair.
void CorrectDefectsYuv(int32_t count, const DefectEntry* entries, int32_t width, int32_t height,
                       uint8_t* pixels);

// The dark frames' hot pixels on a raw frame of width x height samples, and on an RGB frame of
// width x height pixels in bitmap rows; nothing unless the list was found at that frame size.
template <typename Sample>
void CorrectHotPixels(int32_t width, int32_t height, Sample* pixels, const PL<Sample>* pl);
void CorrectHotPixelsRgb(int32_t width, int32_t height, uint8_t* pixels, const PL8* pl);

} // namespace pel
