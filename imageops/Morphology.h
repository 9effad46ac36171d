// Morphology: flat erosion and dilation, open, close, gradient, distance map, thinning.
#pragma once

#include "image/PackedDib.h"
#include "imageops/Kernel.h"

// StructElementCode: the element of Erode, Dilate, Open and Close.
enum StructElementCode : int {
    StructSquare2 = 0,
    StructRow3 = 1,
    StructColumn3 = 2,
    StructCross3 = 3,
    StructCircle5 = 4,
    StructCircle7 = 5,
    StructCircle11 = 6,
};

// MorphFilterCode: the Morphological page's filter choice.
enum MorphFilterCode : int {
    MorphErode = 0,
    MorphDilate = 1,
    MorphOpen = 2,
    MorphClose = 3,
    MorphTopHat = 4,
    MorphWell = 5,
    MorphGradient = 6,
    MorphDistance = 7,
    MorphThinning = 8,
    MorphWatershed = 9,
};

// bitCount must be the image's own bit count (8 or 24).
int ApplyMorphFilter(PackedDib* dib, int bitCount, int passes, int strength, int element,
                     int sizeIndex, int code, int thresholdPercent);

// Flat erosion and dilation over the element points inside the image. The
// 8-bit forms serve 8-bit images, the 24-bit forms 24-bit images (per channel).
int ErodeDib8(PackedDib* dib, const KernelPoint* points, int pointCount, int passes);
int DilateDib8(PackedDib* dib, const KernelPoint* points, int pointCount, int passes);
int ErodeDib24(PackedDib* dib, const KernelPoint* points, int pointCount, int passes);
int DilateDib24(PackedDib* dib, const KernelPoint* points, int pointCount, int passes);
int OpenDib8(PackedDib* dib, const KERNAL& element, int passes);
int CloseDib8(PackedDib* dib, const KERNAL& element, int passes);
int OpenDib24(PackedDib* dib, const KERNAL& element, int passes);
int CloseDib24(PackedDib* dib, const KERNAL& element, int passes);

int MorphGradientDib(PackedDib* dib, const KERNAL& element);
int DilateDibWeighted(PackedDib* dib, const KernelPoint* points, const int32_t* weights,
                      int pointCount);
int ErodeDibWeighted(PackedDib* dib, const KernelPoint* points, const int32_t* weights,
                     int pointCount);
// image byte := max(0, image byte - other byte) over the first width bytes of each row.
int SubtractDibClamped(PackedDib* dib, const PackedDib* other);
// Complements the first width bytes of each row.
int InvertDibBytes(PackedDib* dib);
int BinarizeDibPercent(PackedDib* dib, int percent);
// Ten times the Euclidean distance of each foreground pixel to the background, capped at 255.
int DistanceMapDib(PackedDib* dib, int thresholdPercent);
// One-pixel skeletons (255) of the foreground on a background of 0.
int ThinDib(PackedDib* dib, int thresholdPercent);
