// What the capture library draws over a source's live video: the scale bar and its texts, the
// tick spacing, the marker, the text block and the watermark. The program hands the values in;
// the view that paints the source's frames reads them back to draw them.
#pragma once

#include "platform/tesvik/MarkerSettings.h"
#include "platform/tesvik/TesvikSource.h"

#include <string>
#include <vector>

struct TesvikOverlay {
    double barLength = 0; // video pixels; 0: no bar
    std::u16string barText;
    int32_t stillBarLength = 0; // still pixels
    std::u16string stillText;
    std::u16string calibration; // the active calibration's name; empty when none
    double tickSpacing = 0;     // view pixels between the graduated scale's ticks
    MarkerGeoSettings geo{};
    MarkerTextSettings txt{};
    // Watermark: a drawing's path, or a 32-bit premultiplied bitmap (header and rows).
    std::u16string waterPath;
    std::vector<uint8_t> waterBitmap;
    int32_t waterLiveWidth = 0, waterLiveHeight = 0;
    // Where the watermark sits: offset from the picture's top left in video pixels, and its
    // turn about its centre in thousandths of a degree (0..359999).
    int32_t waterX = 0, waterY = 0;
    int32_t waterAngle = 0;
};

int32_t tesvik_set_scale(TesvikHandle handle, double barLength, const char16_t* text,
                         int32_t stillBarLength, const char16_t* stillText,
                         const char16_t* calibration);
int32_t tesvik_set_tick(TesvikHandle handle, double spacing);
int32_t tesvik_put_markergeo(TesvikHandle handle, const MarkerGeoSettings* settings);
int32_t tesvik_put_markertxt(TesvikHandle handle, const MarkerTextSettings* settings);
// E_INVALIDARG when the bitmap is no 32-bit bitmap or the drawing cannot be read.
int32_t tesvik_set_water(TesvikHandle handle, const WatermarkSource* source, int32_t liveWidth,
                         int32_t liveHeight, const char16_t* magnification);
// Watermark and marker moves, relative to where they are. The moves return the new offset with
// x in the low and y in the high 32 bits; the rotation returns the new angle. The "can" calls
// are non-zero while the source has a watermark or a marker.
int32_t tesvik_water_can(TesvikHandle handle);
int64_t tesvik_water_move(TesvikHandle handle, int32_t dx, int32_t dy);
int32_t tesvik_water_rotate(TesvikHandle handle, int32_t milliDegrees);
int32_t tesvik_markergeo_can(TesvikHandle handle);
int64_t tesvik_markergeo_move(TesvikHandle handle, int32_t dx, int32_t dy);
// The overlay of an open source; false for an unknown handle.
bool tesvik_get_overlay(TesvikHandle handle, TesvikOverlay* out);
// The program-wide marker settings are kept in a file between runs: the path of that file for a
// company and product (under the user's configuration folder; empty when there is none), and
// the call that reads it (when present and whole) and keeps later changes there.
std::string TesvikMarkerSettingsPath(const std::u16string& company, const std::u16string& product);
void TesvikKeepMarkerSettings(const std::string& path);
// Forgets a freed source's overlay.
void TesvikForgetOverlay(TesvikHandle handle);
