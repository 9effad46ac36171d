// The hue strip of the dye dialogs: 360 colours round the hue circle, and the nearest of them.
#pragma once

#include <array>
#include <cstdint>

using HueColors = std::array<uint32_t, 360>; // COLORREF 0x00BBGGRR

// The hue circle at the base colour's saturation and lightness, starting at its hue.
HueColors GetHueColors(uint32_t baseColour);
// The index of the strip colour nearest to colour (squared RGB distance; ties: lowest index).
int NearestHueIndex(const HueColors& strip, uint32_t colour);
// Strip column x of a strip w pixels wide shows colour min(x * 360 / w, 359).
int HueStripIndex(int x, int width);
