// Point operations on tone and channels: brightness, contrast, gamma, HMS, invert, grey, channels.
#pragma once

#include "image/PackedDib.h"

// Channel numbers of the channel operations.
constexpr int ChannelRed = 1;
constexpr int ChannelGreen = 2;
constexpr int ChannelBlue = 3;

// In place. Palette images (1/4/8 bits) change their colour table, 24-bit images their pixels.
void AdjustDibBrightness(PackedDib* dib, int amount);
void AdjustDibContrast(PackedDib* dib, int amount);
// 1 when applied, 0 for gamma 1, a null image or a layout it does not walk.
int AdjustDibGamma(PackedDib* dib, double gamma);
// Highlight, midtone (applied by the shadow rule) and shadow amounts; 0 when all are 0.
int AdjustDibHms(PackedDib* dib, int highlight, int midtone, int shadow);
int AdjustDibHighlights(PackedDib* dib, int amount);
int AdjustDibShadows(PackedDib* dib, int amount);
int InvertDib(PackedDib* dib);
// Sets one channel (1 red, 2 green, 3 blue) to 0.
int FilterDibColor(PackedDib* dib, int channel);

// Replacing: 24-bit images become 8-bit; palette images change their table only.
int GrayScaleDib(PackedDibPtr& dib);
// Keeps one channel (1 red, 2 green, 3 blue).
int ExtractDibColor(PackedDibPtr& dib, int channel);
