// Lazy conversions of HslColor between RGB and HSL.
#include "imageops/HslColor.h"

#include <algorithm>

// Keeps one colour in two representations, each with a valid flag. A setter marks its own side
// valid and the other stale, and UpdateHsl or UpdateRgb converts when its side is stale, so
// callers must run the matching update before reading the fields.
void HslColor::SetRgb(uint8_t r, uint8_t g, uint8_t b)
{
    red = r;
    green = g;
    blue = b;
    rgbValid = true;
    hslValid = false;
}

void HslColor::SetHsl(float h, float s, float l)
{
    UpdateHsl();
    hue = h;
    saturation = s;
    lightness = l;
    hslValid = true;
    rgbValid = false;
}

void HslColor::UpdateHsl()
{
    if (hslValid)
        return;
    const float r = red, g = green, b = blue;
    const float mx = std::max({r, g, b});
    const float mn = std::min({r, g, b});
    lightness = (mx + mn) / 510.0f;
    if (mx == mn) {
        hue = 0.0f;
        saturation = 0.0f;
    } else {
        const float d = mx - mn;
        saturation = lightness <= 0.5f ? d / (mx + mn) : d / (510.0f - mx - mn);
        // Later matches override earlier ones, so a pure red keeps hue 360.
        if (r == mx)
            hue = (6.0f + (g - b) / d) * 60.0f;
        if (g == mx)
            hue = (2.0f + (b - r) / d) * 60.0f;
        if (b == mx)
            hue = (4.0f + (r - g) / d) * 60.0f;
        // With red highest the hue comes out between 300 and 420: for 200, 100, 0 it is 6.5 * 60 =
        // 390, brought back to 30.
        if (hue > 360.0f)
            hue -= 360.0f;
    }
    hslValid = true;
}

// Rises from m1 to m2 over 0..60 degrees, holds to 180 and falls back by 240. One wrap is enough
// for a hue in 0..360 shifted by 120.
int HslComponent(float m1, float m2, float h)
{
    if (h > 360.0f)
        h -= 360.0f;
    else if (h < 0.0f)
        h += 360.0f;
    float v;
    if (h < 60.0f)
        v = m1 + (m2 - m1) * h / 60.0f;
    else if (h < 180.0f)
        v = m2;
    else if (h < 240.0f)
        v = m1 + (m2 - m1) * (240.0f - h) / 60.0f;
    else
        v = m1;
    return int(std::clamp(v * 255.0f, 0.0f, 255.0f));
}

void HslColor::UpdateRgb()
{
    if (rgbValid)
        return;
    if (saturation == 0.0f) {
        const int v = int(std::clamp(lightness * 255.0f, 0.0f, 255.0f));
        red = green = blue = uint8_t(v);
    } else {
        const float m2 = lightness <= 0.5f ? lightness * saturation + lightness
                                           : saturation + lightness - lightness * saturation;
        // m1 and m2 are the lowest and highest channel values, with lightness midway.
        const float m1 = 2.0f * lightness - m2;
        red = uint8_t(HslComponent(m1, m2, hue + 120.0f));
        green = uint8_t(HslComponent(m1, m2, hue));
        blue = uint8_t(HslComponent(m1, m2, hue - 120.0f));
    }
    rgbValid = true;
}
