// HslColor: one colour held as 8-bit RGB and as hue, saturation, lightness, converted lazily.
#pragma once

#include <cstdint>

struct HslColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    float hue = 0.0f;        // degrees 0..360
    float saturation = 0.0f; // 0..1
    float lightness = 0.0f;  // 0..1
    bool rgbValid = true;
    bool hslValid = false;

    // Sets the RGB side; the HSL side is recomputed on the next UpdateHsl.
    void SetRgb(uint8_t r, uint8_t g, uint8_t b);
    // Sets the HSL side; the RGB side is recomputed on the next UpdateRgb.
    void SetHsl(float h, float s, float l);

    void UpdateHsl();
    void UpdateRgb();
};

// One channel of UpdateRgb, cut toward zero.
int HslComponent(float m1, float m2, float hue);
