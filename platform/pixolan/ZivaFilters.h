// The processing library's image filters: denoising, sharpening, contrast, colour and
// smoothing filters that change a PackedDib in place, and the decolorisation that returns a new
// one.
#pragma once

#include "image/PackedDib.h"

// Results of the in-place filters: 0 or more done; a negative value failed and the image is
// left exactly as it was (every filter computes into buffers of its own and writes the image
// only at the end).
constexpr int ZivaDone = 0;
constexpr int ZivaUnsupported = -1; // image format or argument the filter does not serve
constexpr int ZivaNoMemory = -2;
constexpr int ZivaFailed = -3;

// Images the filters serve, by family:
// - grey or colour 8-bit: 8-bit images (the bytes as grey levels) and 24-bit images;
// - any depth: those, and deep colour (three 16-bit samples of bitCount / 3 bits).

// Non-local means (grey or colour 8-bit): h and hColor are the filter strengths of the
// luminance and the colour components, the windows odd sides in pixels.
int ziva_nlm(PackedDib* image, float h, float hColor, int templateWindow, int searchWindow);
// Block-matching 3-D denoising of 8-bit images: blockSize a power of two from 2 to 32, search
// the side of the window searched for similar blocks (above blockSize).
int ziva_bm3d(PackedDib* image, float strength, int blockSize, int searchWindow);
// Bilateral filter (any depth): valueDomain 1..10 spreads the grey-level weight, spaceDomain
// 1..100 the spatial one.
int ziva_bilateral(PackedDib* image, int valueDomain, int spaceDomain);
// Contrast-limited adaptive histogram equalisation (grey or colour 8-bit) on the luminance:
// strength 1..200, the clip limit in tenths.
int ziva_clahe(PackedDib* image, int strength);
// Unsharp mask (any depth): Gaussian radius 1..5, threshold 1..255 (8-bit levels) below which a
// difference is left alone, amount 1..255 times the difference added.
int ziva_unsharp_mask(PackedDib* image, int radius, int threshold, int amount);
// Local colour correction (grey or colour 8-bit): each pixel's gamma follows the blurred
// inverse luminance around it; radius 1..100 the blur's spread in pixels.
int ziva_llc(PackedDib* image, int radius);
// Edge-preserving smoothing of 24-bit and deep-colour images: mode 1 recursive, 2 normalised
// convolution; spatial sigma 0..200 pixels, range sigma 0..100 hundredths.
int ziva_edgepreservingsmooth(PackedDib* image, int mode, int spatialSigma, int rangeSigma);
// Detail enhancement of 24-bit and deep-colour images, sigmas as for the smoothing.
int ziva_detailenhance(PackedDib* image, int spatialSigma, int rangeSigma);
// Adaptive Wiener filter (any depth): 5 x 5 local statistics, the noise their mean variance.
int ziva_awf(PackedDib* image);
// Sharpening by the 4-neighbour Laplacian (any depth).
int ziva_laplaciansharp(PackedDib* image);
// Adaptive multi-scale retinex (any depth).
int ziva_amsr(PackedDib* image);
// Deinterlacing (any depth): every second displayed row, from the second, is made again from
// the rows above and below it.
int ziva_deinterlace(PackedDib* image);
// Contrast-preserving decolorisation of a 24-bit image into a new 8-bit grey image allocated
// through the allocator given to ziva_init (malloc before it); null with a negative status on
// failure. The caller frees the result.
PackedDib* ziva_decolor(const PackedDib* image, int* status);
