// The convolution engine and the edge filters (Sobel, Roberts, the Edge page dispatcher).
#pragma once

#include "image/PackedDib.h"
#include "imageops/Kernel.h"

// EdgeFilterCode: the Edge page's filter choice.
enum EdgeFilterCode : int {
    EdgeSobel = 0,
    EdgeRoberts = 1,
    EdgeSculpt = 2,
    EdgeLaplace = 3,
    EdgeVariance = 4,
    EdgeHorizontal = 5,
    EdgeVertical = 6,
};

// In place on 8- and 24-bit images: passes of the kernel, each blended with its
// input by strength 0..10 (10 = filtered value only). Pixels where the kernel
// does not fit keep the pass input. 1 when done (also for passes <= 0);
// 0 for a null image, another bit count, a kernel with points outside its
// rectangle or weights that could overflow, or no memory.
int ConvolveDib(PackedDib* dib, const KERNAL& kernel, int passes, int strength);
// Gradient magnitudes of 8- and 24-bit images, per channel; other bit counts
// and images too small for the operator stay unchanged (result 1).
int SobelEdgeDib(PackedDib* dib);
int RobertsEdgeDib(PackedDib* dib);
// sizeIndex 0..2 picks 3x3, 5x5, 7x7. 0 when the code or size selects nothing.
int ApplyEdgeFilter(PackedDib* dib, int sizeIndex, int passes, int strength, int code);
