// Entry points of the processing library that join several images: the panorama stitcher and
// the merge of differently exposed pictures of one scene.
#pragma once

#include "image/PackedDib.h"

#include <atomic>
#include <cstdint>

// Told the percentage done (0..100) with the argument the caller handed over.
using ZivaProgress = void (*)(int32_t percent, uint64_t argument);

// Joins count (at least two) images into one panorama. Grey (8-bit grey-palette), colour
// (24-bit, 8-bit through its palette) and deep-colour images are taken; the first image decides
// whether the job is deep (then only images of its bit count take part) or not, and the result
// is grey when every image was, else 24-bit, or of the deep bit count. wrapType 0..6 plane (a
// flat field: shifts and affine changes only), cylindrical, spherical, fisheye, stereographic,
// mercator, transverse mercator; feature is reserved (0); seamFinder 0 none, 1 Voronoi, 2 graph
// cut on colour, 3 graph cut on colour and gradient; exposure 0 none, 1 gain, 2 block gain;
// bundleAdjust 0 ray, 1 reprojection; matchConf and confThresh in percent 1..100; blendStrength
// and matchStrength 0..100; direction 0 horizontal, 1 vertical, 2 none (the wave correction).
// progress may be null; cancel (may be null) is looked at between short steps, so a cancel ends
// the job within a fraction of a second. Returns a new block from the program's allocator, or
// null: fewer than two images, a cancel, or no panorama found.
PackedDib* ziva_stitch(int32_t wrapType, int32_t feature, int32_t seamFinder, int32_t exposure,
                       int32_t bundleAdjust, int32_t matchConf, int32_t confThresh,
                       int32_t blendStrength, int32_t matchStrength, const PackedDib* const* images,
                       int32_t count, int32_t direction, ZivaProgress progress,
                       uint64_t progressArgument, const std::atomic<int32_t>* cancel);

// Fuses count (at least two) images of one size and kind (as for stitching), exposed
// differently, into one image of that kind that keeps the detail of the dark and the bright
// parts (exposure fusion). progress and cancel as for stitching: a cancel ends the merge within
// a fraction of a second whatever the pictures' number and size. Returns a new block from the
// program's allocator, or null for bad input or a cancel.
PackedDib* ziva_hdr(const PackedDib* const* images, int32_t count, ZivaProgress progress = nullptr,
                    uint64_t progressArgument = 0, const std::atomic<int32_t>* cancel = nullptr);
