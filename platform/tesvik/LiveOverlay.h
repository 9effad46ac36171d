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
// The overlay of an open source; false for an unknown handle.
bool tesvik_get_overlay(TesvikHandle handle, TesvikOverlay* out);
// Forgets a freed source's overlay.
void TesvikForgetOverlay(TesvikHandle handle);
