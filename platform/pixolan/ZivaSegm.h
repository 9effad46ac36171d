// The processing library's segmentation: the records its callers hand over and the sixteen
// calls of automatic counting. A segmentation keeps a copy of the image it was started on; its
// calls write their output image (the picked pixels or the found objects painted in their
// category colour) into the caller's image, which must keep the size and bit count it had.
#pragma once

#include "image/PackedDib.h"

#include <cstddef>
#include <cstdint>

// Low and high bounds of the library's channels 0, 1, 2 (red, green, blue; for HSV thresholds
// value, saturation, hue).
struct ColorRange {
    int32_t rmin = 0;
    int32_t rmax = 0;
    int32_t gmin = 0;
    int32_t gmax = 0;
    int32_t bmin = 0;
    int32_t bmax = 0;
    bool operator==(const ColorRange&) const = default;
};
static_assert(sizeof(ColorRange) == 24);

// One colour box of the colour cube: colours to include (invert 0) or to exclude (invert 1).
struct ColorCubeSample {
    ColorRange r;
    int32_t invert = 0;
    bool operator==(const ColorCubeSample&) const = default;
};
static_assert(sizeof(ColorCubeSample) == 28);

// How one category picks its pixels.
struct SegmRequest {
    int32_t enable = 0;
    int32_t method = 0; // 0 RGB thresholds, 1 HSV thresholds, 2 colour cube
    int32_t rmin = 0, rmax = 0, gmin = 0, gmax = 0, bmin = 0, bmax = 0;
    int32_t sampleCount = 0;
    int32_t reserved = 0;
    const ColorCubeSample* samples = nullptr;
};
static_assert(sizeof(SegmRequest) == 48);
static_assert(offsetof(SegmRequest, sampleCount) == 32);
static_assert(offsetof(SegmRequest, samples) == 40);

// How one category's objects are drawn and filtered.
struct SegmParams {
    int32_t blue = 0, green = 0, red = 0; // object colour, in the image's channel range
    int32_t reserved = 0;
    double areaMax = 0, areaMin = 0, perimeterMax = 0, perimeterMin = 0;
    uint32_t labelColor = 0;
    uint32_t reserved2 = 0;
};
static_assert(sizeof(SegmParams) == 56);
static_assert(offsetof(SegmParams, areaMax) == 16);
static_assert(offsetof(SegmParams, labelColor) == 48);

// One found object.
struct SegmObject {
    int32_t number = 0;   // 1, 2, ... in category order
    int32_t category = 0; // index of its category
    float x = 0, y = 0;   // centroid, image pixels, rows from the top
    float r = 0, b = 0;   // circle radius or the ellipse's semi-axes (by the shape setting)
    double mean = 0;      // mean intensity
    double area = 0;      // pixels squared
    double perimeter = 0; // pixels
};
static_assert(sizeof(SegmObject) == 48);
static_assert(offsetof(SegmObject, mean) == 24);

struct ZivaSegm;
using ZivaSegmHandle = ZivaSegm*;

// Starts a segmentation of image (8-bit grey-palette, 24, 32 or deep colour) with the outline
// style (0 outline, 1 filled, 2 none), the hole switch and the shape approximation (0 none,
// 1 circle, 2 ellipse). Null when the image cannot be segmented.
ZivaSegmHandle ziva_segm_init(const PackedDib* image, int32_t outlineStyle, int32_t withHoles,
                              int32_t shape);
void ziva_segm_fini(ZivaSegmHandle handle);
// Split lines: a step of cuts (x, y pairs in image pixels, rows from the top, drawn as a
// polyline), kept under its id; a step without points marks a state to return to. 0 on
// success.
int ziva_segm_split_add(ZivaSegmHandle handle, PackedDib* image, const int32_t* points,
                        int32_t pairCount, int32_t stepId);
int ziva_segm_split_del(ZivaSegmHandle handle, PackedDib* image, int32_t stepId);
// Returns to the state of that step: cuts of later steps are left out until it is left.
int ziva_segm_split_uid(ZivaSegmHandle handle, PackedDib* image, int32_t stepId);
// Segments all categories (count 0: none) and paints their objects.
int ziva_segm_pro(ZivaSegmHandle handle, PackedDib* image, int32_t count,
                  const SegmRequest* requests, const SegmParams* params);
// Removes category index; later categories move down one.
int ziva_segm_del(ZivaSegmHandle handle, PackedDib* image, int32_t index);
// Preview of one category: its pixels painted over the input image; the categories and
// objects of the last ziva_segm_pro stay.
int ziva_segm_render(ZivaSegmHandle handle, PackedDib* image, const SegmRequest* request,
                     const SegmParams* params);
// The input image, unpainted.
int ziva_segm_inimg(ZivaSegmHandle handle, PackedDib* image);
// The objects of the current categories painted again.
int ziva_segm_outimg(ZivaSegmHandle handle, PackedDib* image);
// The colour at (x, y) (image pixels, rows from the top) averaged over 1, 3 x 3 or 5 x 5
// pixels (averaging 0, 1, 2): red, green, blue (rgb 1) or hue, saturation, value (rgb 0), in
// the channel range. c0 is -1 outside the image.
int ziva_segm_pos(ZivaSegmHandle handle, int32_t rgb, int32_t x, int32_t y, int32_t averaging,
                  int32_t* c0, int32_t* c1, int32_t* c2);
// Three histograms of 2^(bits per channel) bins each, the library's channel 0 first (red, or
// value for HSV); out receives an automatic (Otsu) threshold of each channel.
int ziva_segm_histogram_rgb(ZivaSegmHandle handle, uint32_t* counts, int32_t out[3]);
int ziva_segm_histogram_hsv(ZivaSegmHandle handle, uint32_t* counts, int32_t out[3]);
// The objects: count (0 none) and an array the caller frees with free(); referenceArea (may be
// null) receives the counted area (the region, or the whole image).
int ziva_segm_result(ZivaSegmHandle handle, double* referenceArea, SegmObject** objects);
int ziva_segm_global(ZivaSegmHandle handle, PackedDib* image, int32_t outlineStyle,
                     int32_t withHoles, int32_t shape);
// Counting region in stored (bottom-up) rows: x0, y0 inclusive, x1, y1 exclusive; all 0 for
// the whole image. Non-zero when the region, and so the results, changed.
int ziva_segm_roi(ZivaSegmHandle handle, PackedDib* image, int32_t x0, int32_t y0, int32_t x1,
                  int32_t y1);
