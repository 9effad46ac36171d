// The overlay records the capture library keeps and draws into live video: the geometric marker,
// the text block and the watermark. Layouts shared with the program.
#pragma once

#include <cstddef>
#include <cstdint>

struct MarkerGeoSettings {
    int32_t
        kind; // 0 none, 1 cross, 2 rectangle, 3 circle, 4 cross and rectangle, 5 cross and circle
    uint32_t colour;                    // COLORREF
    int32_t flags;                      // bit 0: the graduated scale
    int32_t size1, size2, size3, size4; // 1..100, meaning by kind
    int32_t xOffset, yOffset;           // -50..50
    int32_t rotation;                   // degrees x 1000
};
static_assert(sizeof(MarkerGeoSettings) == 40);
static_assert(offsetof(MarkerGeoSettings, xOffset) == 28);

struct MarkerTextSettings {
    int32_t position;   // 1 left top, 2 right top, 3 left bottom, 4 right bottom
    int32_t fontSize;   // 0..6
    int32_t fontWeight; // 0 normal, 1 bold, 2 heavy
    int32_t background; // 0 transparent, 1 black, 2 white
    int32_t scaleSize;  // 0..6
    int32_t showScale;
    int32_t showMagnification;
    uint32_t scaleColour;
    int32_t dateType; // 0 none, 1 short, 2 long, 3 numeric
    uint32_t dateColour;
    int32_t showClarity;
    uint32_t clarityColour;
};
static_assert(sizeof(MarkerTextSettings) == 48);
static_assert(offsetof(MarkerTextSettings, scaleColour) == 28);

// The watermark handed to a capture: a drawing's path or a 32-bit bitmap (premultiplied), or
// neither (no watermark).
struct WatermarkSource {
    const char16_t* path;
    const void* bitmap; // a 40-byte header followed by 32-bit bottom-up rows
};

// The program-wide overlay settings of the capture library (kept for the next capture too).
void marker_get_geo(MarkerGeoSettings* out);
void marker_set_geo(const MarkerGeoSettings* settings);
void marker_get_txt(MarkerTextSettings* out);
void marker_set_txt(const MarkerTextSettings* settings);
// Whether captured images get the marker and watermark burnt in.
int32_t marker_get_captureafter();
void marker_set_captureafter(int32_t on);
