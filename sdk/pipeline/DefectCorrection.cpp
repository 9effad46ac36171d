// Defect-pixel correction: stored per-resolution lists and the hot pixels of dark frames.
#include "sdk/pipeline/DefectCorrection.h"

#include "sdk/pipeline/PlServices.h"

namespace pel {
namespace {

// Replaces defective pixels in place with values taken from their neighbours. Stored lists enter
// through PL_CorrectDefects, which chooses Bayer, mono or 4:2:2 handling from the pixel format and
// the sensor type; hot pixels found in dark frames come from the pipeline's own list, for raw or
// RGB frames. The distance to the neighbours is two on a Bayer mosaic, to stay on the same colour,
// and one where adjacent samples are comparable. Lists are worked through in order, so a neighbour
// corrected earlier is read with its new value.
template <typename S> struct Frame {
    S* p;
    int32_t w, h;
    // The rows are packed, with w samples from one row to the next, and coordinates are not
    // checked here; callers must keep x, y and the neighbours inside the frame.
    uint32_t at(int32_t x, int32_t y) const { return p[static_cast<std::size_t>(y) * w + x]; }
    void set(int32_t x, int32_t y, uint32_t v) const
    {
        p[static_cast<std::size_t>(y) * w + x] = static_cast<S>(v);
    }
    uint32_t mean4(int32_t x, int32_t y, int32_t d) const
    {
        // Four 16-bit samples fit in the 32-bit sum, and the mean is truncated: 10, 11, 12 and 14
        // sum to 47 and give 11.
        return (at(x, y - d) + at(x, y + d) + at(x - d, y) + at(x + d, y)) >> 2;
    }
};

// The first border rule that matches, else the four-neighbour mean.
template <typename S> void CorrectAtBorder(const Frame<S>& f, int32_t x, int32_t y, int32_t d)
{
    // Columns are tested before rows, so a corner pixel copies from its own row. With d = 2 and a
    // width of 100, x = 1 copies from x = 3 and x = 98 from x = 96. A frame too narrow to have
    // that neighbour keeps the pixel.
    if (x < d) {
        if (x + d < f.w) {
            f.set(x, y, f.at(x + d, y));
        }
    } else if (x >= f.w - d) {
        // x is at least d here because the first rule failed, so the left neighbour exists. The
        // bottom rule relies on the row test in the same way.
        f.set(x, y, f.at(x - d, y));
    } else if (y < d) {
        if (y + d < f.h) {
            f.set(x, y, f.at(x, y + d));
        }
    } else if (y >= f.h - d) {
        f.set(x, y, f.at(x, y - d));
    } else {
        f.set(x, y, f.mean4(x, y, d));
    }
}

template <typename S>
void CorrectList(int32_t count, const DefectEntry* entries, int32_t width, int32_t height,
                 S* pixels, const PlRect* region, int32_t d)
{
    if (count <= 0 || entries == nullptr || pixels == nullptr || width <= 0 || height <= 0) {
        return;
    }
    if (region != nullptr) {
        // right and bottom are exclusive, so the differences are the size of the frame in memory.
        const int32_t w = region->right - region->left;
        const int32_t h = region->bottom - region->top;
        if (w <= 0 || h <= 0 || w > width || h > height) {
            return;
        }
        // In region mode the buffer holds just the region, so its width is the row step, not the
        // width parameter.
        const Frame<S> f{pixels, w, h};
        for (int32_t i = 0; i < count; ++i) {
            const DefectEntry& e = entries[i];
            if (e.x < region->left || e.x >= region->right || e.y < region->top ||
                e.y >= region->bottom) {
                continue;
            }
            // The entry moves into region coordinates: with left = 100, sensor column 101 becomes
            // 1 and takes the left border rule. The stored interior flag is ignored because it
            // describes the whole sensor frame, not the region.
            CorrectAtBorder(f, e.x - region->left, e.y - region->top, 2);
        }
        return;
    }
    const Frame<S> f{pixels, width, height};
    for (int32_t i = 0; i < count; ++i) {
        const DefectEntry& e = entries[i];
        if (e.x < 0 || e.x >= width || e.y < 0 || e.y >= height) {
            continue; // not prepared for this frame size
        }
        // The flag is confirmed against the position before four neighbours are read. An entry
        // whose flag is clear but which lies far enough inside still gets the same mean at the end
        // of CorrectAtBorder.
        const bool interior =
            e.interior != 0 && e.x >= d && e.x < width - d && e.y >= d && e.y < height - d;
        if (interior) {
            f.set(e.x, e.y, f.mean4(e.x, e.y, d));
        } else {
            CorrectAtBorder(f, e.x, e.y, d);
        }
    }
}

} // namespace

template <typename Sample>
void CorrectDefectsBayer(int32_t count, const DefectEntry* entries, int32_t width, int32_t height,
                         Sample* pixels, const PlRect* region)
{
    CorrectList(count, entries, width, height, pixels, region, 2);
}
template void CorrectDefectsBayer(int32_t, const DefectEntry*, int32_t, int32_t, uint8_t*,
                                  const PlRect*);
template void CorrectDefectsBayer(int32_t, const DefectEntry*, int32_t, int32_t, uint16_t*,
                                  const PlRect*);

template <typename Sample>
void CorrectDefectsMono(int32_t count, const DefectEntry* entries, int32_t width, int32_t height,
                        Sample* pixels, const PlRect* region)
{
    CorrectList(count, entries, width, height, pixels, region, 1);
}
template void CorrectDefectsMono(int32_t, const DefectEntry*, int32_t, int32_t, uint8_t*,
                                 const PlRect*);
template void CorrectDefectsMono(int32_t, const DefectEntry*, int32_t, int32_t, uint16_t*,
                                 const PlRect*);

void CorrectDefectsYuv(int32_t count, const DefectEntry* entries, int32_t width, int32_t height,
                       uint8_t* pixels)
{
    if (count <= 0 || entries == nullptr || pixels == nullptr || width <= 0 || height <= 0) {
        return;
    }
    auto B = [pixels](int64_t k) -> uint32_t { return pixels[k]; };
    for (int32_t i = 0; i < count; ++i) {
        const DefectEntry& e = entries[i];
        // Interior entries read a row up and down and a pixel either side.
        if (e.interior == 0 || e.x < 1 || e.x >= width - 1 || e.y < 1 || e.y >= height - 1) {
            continue;
        }
        // Positions are widened to 64 bits before the byte offsets, at two bytes a pixel, are
        // computed.
        const int64_t x = e.x, y = e.y;
        const int64_t p = 2 * (y * width + x);
        const uint32_t up = B(2 * (x + int64_t{width} * (y - 1)));
        const uint32_t down = B(2 * (x + int64_t{width} * (y + 1)));
        // Odd columns use the pixels above and below; even columns add the first bytes of the
        // pixels to the left and right. With width 100, x = 3 and y = 2, byte 406 becomes the mean
        // of bytes 206 and 606.
        pixels[p] = static_cast<uint8_t>((x & 1) ? (up + down) >> 1
                                                 : (B(p - 2) + B(p + 2) + up + down) >> 2);
    }
}

template <typename Sample>
void PL_CorrectDefects(const PL<Sample>* pl, int32_t count, const DefectEntry* entries,
                       int32_t width, int32_t height, Sample* pixels, const PlRect* region)
{
    if (pl == nullptr || !GetPipelineSwitches().defectCorrection ||
        (pl->params.options & kOptDefect) == 0) {
        return;
    }
    // Formats that are not listed are left unchanged. The 4:2:2 case takes no region and treats
    // the buffer as bytes whatever Sample is.
    switch (pl->pixelFormatIndex) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 9:
    case 10:
        if (pl->colorSensor) {
            CorrectDefectsBayer(count, entries, width, height, pixels, region);
        } else {
            CorrectDefectsMono(count, entries, width, height, pixels, region);
        }
        break;
    case 6:
    case 11:
        CorrectDefectsYuv(count, entries, width, height, reinterpret_cast<uint8_t*>(pixels));
        break;
    default:
        break;
    }
}
template void PL_CorrectDefects(const PL<uint8_t>*, int32_t, const DefectEntry*, int32_t, int32_t,
                                uint8_t*, const PlRect*);
template void PL_CorrectDefects(const PL<uint16_t>*, int32_t, const DefectEntry*, int32_t, int32_t,
                                uint16_t*, const PlRect*);

namespace {

template <typename P> bool HotPixelsApply(const P* pl, int32_t width, int32_t height)
{
    // Hot-pixel coordinates hold for the frame size at which they were found, so another size
    // disables the correction instead of changing wrong pixels. pl must not be null.
    return GetPipelineSwitches().defectCorrection && (pl->params.options & kOptDefect) != 0 &&
           !pl->defectList.empty() && pl->defectWidth == width && pl->defectHeight == height;
}

} // namespace

template <typename Sample>
void CorrectHotPixels(int32_t width, int32_t height, Sample* pixels, const PL<Sample>* pl)
{
    if (pixels == nullptr || !HotPixelsApply(pl, width, height)) {
        return;
    }
    const int32_t d = pl->colorSensor ? 2 : 1;
    const Frame<Sample> f{pixels, width, height};
    const std::vector<int16_t>& list = pl->defectList;
    // The list is flat, x followed by y; testing i + 1 ignores an unpaired last value.
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
        const int32_t x = list[i], y = list[i + 1];
        // Unlike the stored lists there is no border rule: a hot pixel closer than d to an edge
        // stays as it is.
        if (x >= d && x < width - d && y >= d && y < height - d) {
            f.set(x, y, f.mean4(x, y, d));
        }
    }
}
template void CorrectHotPixels(int32_t, int32_t, uint8_t*, const PL<uint8_t>*);
template void CorrectHotPixels(int32_t, int32_t, uint16_t*, const PL<uint16_t>*);

void CorrectHotPixelsRgb(int32_t width, int32_t height, uint8_t* pixels, const PL8* pl)
{
    if (pixels == nullptr || pl->bytesPerPixel < 3 || !HotPixelsApply(pl, width, height)) {
        return;
    }
    const uint32_t n = pl->bytesPerPixel;
    // Bitmap rows may be padded, so the row step comes from Stride8 and not from width x n.
    const std::size_t stride = Stride8(static_cast<uint32_t>(width), n);
    const std::vector<int16_t>& list = pl->defectList;
    for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
        const int32_t x = list[i], y = list[i + 1];
        // A distance of one is enough for colour sensors too, since an RGB pixel already holds all
        // three colours.
        if (x < 1 || x >= width - 1 || y < 1 || y >= height - 1) {
            continue;
        }
        uint8_t* p =
            pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * n;
        // The first three channels are averaged separately; a fourth one is not touched.
        for (uint32_t c = 0; c < 3; ++c) {
            const uint32_t sum = (p - stride)[c] + (p + stride)[c] + (p - n)[c] + (p + n)[c];
            p[c] = static_cast<uint8_t>(sum >> 2);
        }
    }
}

} // namespace pel
