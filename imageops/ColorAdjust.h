// Colour shifts in the RGB, CMYK, HSI and HLS models, with their colour-space conversions.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>

enum ColorModel : int {
    ColorModelRgb = 0,
    ColorModelCmyk = 1,
    ColorModelHsi = 2,
    ColorModelHls = 3
};

// Hue of a grey colour (all channels equal): undefined.
constexpr double UndefinedHue = -1.0;

// In place: shifts every colour-table entry (when the image has a colour
// table) or every 24/32-bit pixel. 1 when processed or when all amounts are
// 0; 0 for a null image, an unknown model or a layout it does not walk.
int AdjustDibColor(PackedDib* dib, int model, double a1, double a2, double a3);

struct HsiValue {
    double hue;
    double saturation;
    double intensity;
};
struct HlsValue {
    double hue;
    double lightness;
    double saturation;
};

HsiValue RgbToHsi(uint8_t r, uint8_t g, uint8_t b);
// Writes r, g, b; a zero saturation with a defined hue writes nothing.
void HsiToRgb(double hue, double saturation, double intensity, uint8_t& r, uint8_t& g, uint8_t& b);
HlsValue RgbToHls(uint8_t r, uint8_t g, uint8_t b);
void HlsToRgb(double hue, double lightness, double saturation, uint8_t& r, uint8_t& g, uint8_t& b);
int HlsComponent(double m1, double m2, double hue);
