// The hue strip: colours from the HSL model of the image operations.
#include "multiimage/composite/HueStrip.h"

#include "imageops/HslColor.h"

#include <algorithm>

// Builds a table of 360 packed colours by stepping the hue one degree at a time at fixed
// saturation and lightness, and finds entries by colour or by pixel column. Index 0 has the base
// colour's hue, so an index is an offset from that hue: from 350, index 20 wraps to hue 10.
HueColors GetHueColors(uint32_t baseColour)
{
    HslColor base;
    base.SetRgb(uint8_t(baseColour), uint8_t(baseColour >> 8), uint8_t(baseColour >> 16));
    base.UpdateHsl();
    const float h = std::clamp(base.hue, 0.0f, 360.0f);
    const float s = std::clamp(base.saturation, 0.0f, 1.0f);
    const float l = std::clamp(base.lightness, 0.0f, 1.0f);
    HueColors out{};
    for (int i = 0; i < 360; ++i) {
        float hue = float(i) + h;
        if (hue > 360.0f)
            hue -= 360.0f;
        else if (hue < 0.0f)
            hue += 360.0f;
        HslColor c;
        c.SetHsl(hue, s, l);
        c.UpdateRgb();
        out[size_t(i)] = uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16;
    }
    return out;
}

int NearestHueIndex(const HueColors& strip, uint32_t colour)
{
    const double r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    int best = 0;
    double bestDistance = -1;
    for (int i = 0; i < 360; ++i) {
        const uint32_t c = strip[size_t(i)];
        const double dr = double(c & 0xFF) - r;
        const double dg = double((c >> 8) & 0xFF) - g;
        const double db = double((c >> 16) & 0xFF) - b;
        const double d = dr * dr + dg * dg + db * db;
        // The negative start lets the first entry in; after that only a strictly smaller distance
        // wins.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

int HueStripIndex(int x, int width)
{
    if (width <= 0 || x < 0)
        return 0;
    // The product is 64-bit so wide strips cannot overflow it. Column 100 of 720 gives 50; columns
    // at or past the width give 359.
    return std::min(int(int64_t(x) * 360 / width), 359);
}
