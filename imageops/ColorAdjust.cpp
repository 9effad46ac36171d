// Colour-model adjustment and the HSI and HLS conversions.
#include "imageops/ColorAdjust.h"

#include "imageops/DibAccess.h"
#include "imageops/RowRanges.h"

#include <algorithm>
#include <cmath>

namespace {

// Shifts the colours of a packed DIB in place. AdjustDibColor checks the image and bounds the
// amounts, then passes each colour-table entry, or each pixel when there is no table, to
// ShiftColor. RGB and CMYK amounts change the bytes directly, while HSI and HLS convert to
// doubles, shift and limit there, and convert back. Colours share nothing but the constant Shift,
// so rows can run in any order.
constexpr double DegPerRad = 57.29577951308238;
constexpr double RadPerDeg = 3.14159265358979323846 / 180.0;

// Limiting before the cast keeps a large v within int range. Halves round up, so 127.5 gives 128.
uint8_t ClampRounded(double v)
{
    const int i = int(std::clamp(v, -1.0, 256.0) + 0.5);
    return ClampByte(i);
}

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

HsiValue RgbToHsi(uint8_t r8, uint8_t g8, uint8_t b8)
{
    const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
    HsiValue out{};
    out.intensity = (r + g + b) / 3.0;
    out.saturation = out.intensity < 1e-5 ? 0.0 : 1.0 - 3.0 * std::min({r, g, b}) / (r + g + b);
    // Equal channels would make the root in q zero, so grey must leave before it.
    if (std::max({r, g, b}) == std::min({r, g, b})) {
        out.saturation = 0.0;
        out.hue = UndefinedHue;
        return out;
    }
    // q is the cosine of the hue. acos covers only 0 to 180 degrees, so blue above green mirrors
    // the angle: pure blue gives -0.5, 120 degrees, then 240. The tests on q catch rounding past 1
    // or -1, where acos returns NaN.
    const double q = 0.5 * ((r - g) + (r - b)) / std::sqrt((r - g) * (r - g) + (r - b) * (g - b));
    if (q > 1.0)
        out.hue = 0.0;
    else if (q < -1.0)
        out.hue = 3.1415926535 * DegPerRad;
    else
        out.hue = std::acos(q) * DegPerRad;
    if (g < b)
        out.hue = 360.0 - out.hue;
    return out;
}

void HsiToRgb(double h, double s, double i, uint8_t& r, uint8_t& g, uint8_t& b)
{
    if (s == 0.0) {
        if (h == UndefinedHue)
            r = g = b = ClampRounded(i * 255.0);
        return; // a defined hue with no saturation keeps the colour it had
    }
    if (h > 360.0)
        h -= 360.0;
    else if (h < 0.0)
        h += 360.0;
    // pr, pg and pb are shares of the channel sum and add up to 1; k is the smallest share. Hue 60
    // at saturation 1 gives 0.5, 0.5 and 0, which is yellow.
    const double k = (1.0 - s) / 3.0;
    auto part = [s](double angle) {
        return (1.0 + s * std::cos(angle * RadPerDeg) / std::cos((60.0 - angle) * RadPerDeg)) / 3.0;
    };
    double pr, pg, pb;
    if (h > 0.0 && h <= 120.0) {
        pr = part(h);
        pb = k;
        pg = 1.0 - pr - k;
    } else if (h > 120.0 && h <= 240.0) {
        pg = part(h - 120.0);
        pr = k;
        pb = 1.0 - pg - k;
    } else {
        pb = part(h - 240.0);
        pg = k;
        pr = 1.0 - pb - k;
    }
    const double m = std::max({pr, pg, pb});
    // Normally a channel is 3 * i times its share. If that would pass 1 for the largest, f becomes
    // 1 / m, so the largest lands on 255 and the ratios, hence the hue, survive.
    const double f = 3.0 * (3.0 * i * m > 1.0 ? 1.0 / (3.0 * m) : i);
    r = ClampRounded(pr * 255.0 * f);
    g = ClampRounded(pg * 255.0 * f);
    b = ClampRounded(pb * 255.0 * f);
}

HlsValue RgbToHls(uint8_t r8, uint8_t g8, uint8_t b8)
{
    const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    HlsValue out{};
    out.lightness = (mx + mn) / 2.0;
    if (mx == mn) {
        out.saturation = 0.0;
        out.hue = UndefinedHue;
        return out;
    }
    const double d = mx - mn;
    out.saturation = out.lightness < 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    // mx is a copy of one channel, so exact comparison works. Magenta gives -1 here, then -60
    // degrees, then 300.
    if (r == mx)
        out.hue = (g - b) / d;
    else if (g == mx)
        out.hue = (b - r) / d + 2.0;
    else
        out.hue = (r - g) / d + 4.0;
    out.hue *= 60.0;
    if (out.hue < 0.0)
        out.hue += 360.0;
    else if (out.hue > 360.0)
        out.hue -= 360.0;
    return out;
}

// One channel as a function of hue: it climbs from m1 to m2 over 60 degrees, holds to 180, falls
// back by 240 and stays at m1. The result may be -1 or 256, so callers pass it through ClampByte.
int HlsComponent(double m1, double m2, double h)
{
    if (h > 360.0)
        h -= 360.0;
    else if (h < 0.0)
        h += 360.0;
    double v;
    if (h < 60.0)
        v = m1 + (m2 - m1) * h / 60.0;
    else if (h < 180.0)
        v = m2;
    else if (h < 240.0)
        v = m1 + (m2 - m1) * (240.0 - h) / 60.0;
    else
        v = m1;
    return int(std::clamp(v * 255.0 + 0.5, -1.0, 256.0));
}

void HlsToRgb(double h, double l, double s, uint8_t& r, uint8_t& g, uint8_t& b)
{
    if (s == 0.0) {
        r = g = b = ClampRounded(l * 255.0);
        return;
    }
    // m2 and m1 are the largest and smallest channel, with l as their mean: l = 0.5 and s = 1 give
    // 1 and 0.
    const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    r = ClampByte(HlsComponent(m1, m2, h + 120.0));
    g = ClampByte(HlsComponent(m1, m2, h));
    b = ClampByte(HlsComponent(m1, m2, h - 120.0));
}

namespace {

// a2 and a3 swap roles between models: saturation then intensity for HSI, lightness then
// saturation for HLS.
struct Shift {
    int model;
    double a1, a2, a3;
};

void ShiftColor(const Shift& k, uint8_t& b, uint8_t& g, uint8_t& r)
{
    switch (k.model) {
    case ColorModelRgb:
    case ColorModelCmyk: {
        const int sign = k.model == ColorModelRgb ? 1 : -1;
        r = ClampByte(std::clamp(r + sign * int(k.a1), -1, 256));
        g = ClampByte(std::clamp(g + sign * int(k.a2), -1, 256));
        b = ClampByte(std::clamp(b + sign * int(k.a3), -1, 256));
        break;
    }
    case ColorModelHsi: {
        const double shift = k.a1 < 0 ? k.a1 + 360.0 : k.a1;
        const double p2 = k.a2 / 100.0, p3 = k.a3 / 100.0;
        HsiValue v = RgbToHsi(r, g, b);
        v.hue += shift;
        v.intensity = Clamp01(v.intensity + p3);
        // Raising adds and lowering scales: from 0.4, +20 gives 0.6 and -50 gives 0.2.
        v.saturation = Clamp01(p2 >= 0 ? v.saturation + p2 : v.saturation * (1.0 + p2));
        HsiToRgb(v.hue, v.saturation, v.intensity, r, g, b);
        break;
    }
    case ColorModelHls: {
        const double shift = k.a1 < 0 ? k.a1 + 360.0 : k.a1;
        const double p2 = k.a2 / 100.0, p3 = k.a3 / 100.0;
        HlsValue v = RgbToHls(r, g, b);
        v.hue += shift;
        v.lightness = Clamp01(v.lightness * (1.0 + p2));
        v.saturation = Clamp01(p3 >= 0 ? v.saturation + p3 : v.saturation * (1.0 + p3));
        HlsToRgb(v.hue, v.lightness, v.saturation, r, g, b);
        break;
    }
    }
}

} // namespace

int AdjustDibColor(PackedDib* dib, int model, double a1, double a2, double a3)
{
    if (!dib || model < ColorModelRgb || model > ColorModelHls)
        return 0;
    if (a1 == 0.0 && a2 == 0.0 && a3 == 0.0)
        return 1;
    // The bounds keep the int casts in ShiftColor defined.
    const Shift k{model, std::clamp(a1, -1e6, 1e6), std::clamp(a2, -1e6, 1e6),
                  std::clamp(a3, -1e6, 1e6)};
    const uint32_t count = DibColorCount(dib);
    // Pixels of a table image are indices, so changing the entries recolours them.
    if (count != 0) {
        RgbQuad* table = DibColors(dib);
        for (uint32_t i = 0; i < count; ++i)
            ShiftColor(k, table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed);
        return 1;
    }
    const auto& h = dib->header;
    if (h.biBitCount != 24 && h.biBitCount != 32)
        return 0;
    const int step = h.biBitCount / 8;
    // Every pixel is independent, so row ranges run at once on the row pool.
    ForRowRanges(h.biHeight, DibRowStride(dib), [&](int64_t begin, int64_t end) {
        for (int64_t row = begin; row < end; ++row) {
            uint8_t* p = DibRow(dib, row);
            for (int64_t x = 0; x < h.biWidth; ++x, p += step)
                ShiftColor(k, p[0], p[1], p[2]);
        }
    });
    return 1;
}
