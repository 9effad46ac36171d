// The pseudo-colour gradient and palette.
#include "analysis/PseudoPalette.h"

#include "imageops/DibAccess.h"
#include "imageops/HslColor.h"

#include <algorithm>

std::vector<GradientColour> BuildGradient(GradientColour start, GradientColour end, int count)
{
    std::vector<GradientColour> out;
    // Must come before the end colours are set below, since front() needs an element.
    if (count <= 0)
        return out;
    HslColor a, b;
    a.SetRgb(start.red, start.green, start.blue);
    b.SetRgb(end.red, end.green, end.blue);
    a.UpdateHsl();
    b.UpdateHsl();
    // Five colours take four steps, so hues 0 to 240 advance by 60. The floor of 1 avoids dividing
    // by zero for a single colour.
    const int steps = std::max(1, count - 1);
    // The plain signed difference: from hue 350 to 10 in four steps the hue falls by 85 each time
    // and does not cross 360.
    const float dh = (b.hue - a.hue) / float(steps);
    const float ds = (b.saturation - a.saturation) / float(steps);
    const float dl = (b.lightness - a.lightness) / float(steps);
    float h = a.hue, s = a.saturation, l = a.lightness;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        HslColor c;
        c.SetHsl(h, s, l);
        c.UpdateRgb();
        out.push_back({c.red, c.green, c.blue});
        // Keeps rounding error that builds up over the steps from leaving the valid ranges.
        h = std::clamp(h + dh, 0.0f, 360.0f);
        s = std::clamp(s + ds, 0.0f, 1.0f);
        l = std::clamp(l + dl, 0.0f, 1.0f);
    }
    // The ends are the chosen colours exactly, whatever the float steps round to.
    out.front() = start;
    // A single colour stays the start colour.
    if (count > 1)
        out.back() = end;
    return out;
}

int PseudoPaletteSize(const PackedDib* dib)
{
    if (!dib)
        return 0;
    // A stated count takes precedence over the bit depth. The cap is applied while still unsigned,
    // so a huge count cannot turn negative in the cast.
    if (dib->header.biClrUsed)
        return int(std::min<uint32_t>(dib->header.biClrUsed, 256));
    switch (dib->header.biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

bool ApplyPseudoPalette(PackedDib* dib, GradientColour start, GradientColour end)
{
    if (!dib || dib->header.biBitCount > 8 || IsColorDib(dib))
        return false;
    // A palette takes 2..256 entries; one entry would leave nothing to interpolate.
    const int n = std::clamp(PseudoPaletteSize(dib), 2, 256);
    const int entries = DibColorTableEntries(dib);
    if (entries <= 0)
        return false;
    const std::vector<GradientColour> colours = BuildGradient(start, end, n);
    RgbQuad* table = DibColorTable(dib);
    // The gradient spans n colours even when the table holds fewer, in which case its tail is not
    // written; entries beyond n keep their colours. RgbQuad takes blue first.
    for (int i = 0; i < std::min(n, entries); ++i)
        table[i] =
            RgbQuad{colours[size_t(i)].blue, colours[size_t(i)].green, colours[size_t(i)].red, 0};
    return true;
}
