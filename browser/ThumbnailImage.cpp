// Thumbnail images: loading a file by its kind and scaling it into the large and small boxes.
#include "browser/ThumbnailImage.h"

#include "browser/files/FitsFile.h"
#include "imageops/VectorClones.h"
#include "image/DibConvert.h"
#include "platform/imgora/Imgora.h"
#include "platform/imgora/TftFile.h"
#include "video/SerFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

uint8_t Round255(float v)
{
    const float r = v + 0.5f;
    return r >= 255.f ? 255 : r <= 0.f ? 0 : uint8_t(r);
}

ThumbnailPixels Allocate(int32_t w, int32_t h)
{
    return ThumbnailPixels(
        static_cast<uint8_t*>(std::calloc(size_t(h), size_t(ThumbnailStride(w)))));
}

// Nearest-neighbour stretch of any depth through a 24-bit copy: the drop-
// scanlines stretching that the display path uses for small pictures.
ThumbnailPixels StretchAnyDepth(const PackedDib* image, int32_t w, int32_t h)
{
    PackedDibPtr converted;
    const PackedDib* src = image;
    if (image->header.biBitCount != 24) {
        converted = ConvertDibTo24(image);
        if (!converted)
            return nullptr;
        src = converted.get();
    }
    ThumbnailPixels out = Allocate(w, h);
    if (!out)
        return nullptr;
    const int64_t sw = src->header.biWidth;
    const int64_t sh = src->header.biHeight;
    const int64_t stride = ThumbnailStride(w);
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* row = DibStoredRow(src, y * sh / h);
        uint8_t* dst = out.get() + y * stride;
        for (int64_t x = 0; x < w; ++x)
            std::memcpy(dst + 3 * x, row + 3 * (x * sw / w), 3);
    }
    return out;
}

} // namespace

int64_t ThumbnailStride(int64_t width)
{
    return ((width * 24 + 31) / 32) * 4;
}

bool HasExtension(const std::u16string& path, std::u16string_view ext)
{
    const size_t dot = path.rfind(u'.');
    const size_t slash = path.rfind(u'/');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return false;
    const std::u16string_view have = std::u16string_view(path).substr(dot + 1);
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return have.size() == ext.size() &&
           std::equal(have.begin(), have.end(), ext.begin(),
                      [&](char16_t a, char16_t b) { return lower(a) == lower(b); });
}

void FitThumbnailSize(int64_t sw, int64_t sh, int64_t bw, int64_t bh, int32_t& w, int32_t& h)
{
    int64_t rw = sw;
    int64_t rh = sh;
    if (bw < sw || bh < sh) {
        if (double(sw) / double(sh) > double(bw) / double(bh)) {
            rw = bw;
            rh = bw * sh / sw;
        } else {
            rw = sw * bh / sh;
            rh = bh;
        }
    }
    w = int32_t(std::max<int64_t>(rw, 1));
    h = int32_t(std::max<int64_t>(rh, 1));
}

namespace {

// How a source pixel [pos, pos + 1) divides between target cells k and k + 1 of size step: the
// part before cell k's end stays in k, the rest goes to k + 1 (none past the last cell).
struct AreaSplit {
    float here = 1.f;
    float next = 0.f;
};

AreaSplit SplitSourcePixel(float pos, float step, int64_t k, int64_t cells)
{
    const float end = float(k + 1) * step;
    if (pos + 1.f <= end || k + 1 >= cells)
        return {};
    const float here = std::max(0.f, end - pos);
    return {here, 1.f - here};
}

// acc[i] += p[i] * w over one source row: the loop that the area averaging spends its time in,
// vectorised for AVX2 where the processor has it (the same products and sums either way).
ORB_VECTOR_CLONES void AddWeightedRow(float* acc, const uint8_t* p, size_t n, float w)
{
    for (size_t i = 0; i < n; ++i)
        acc[i] += float(p[i]) * w;
}

// Area averaging: each source pixel adds to the target pixels it overlaps, weighted by the
// overlapped fraction; one pass over the source rows. The sum is separable: each source row adds,
// by its vertical weights, to two running column rows (the current and the next target row) in
// plain sequential loops; when a target row is complete, its columns are split between target
// columns by weights found once. The result is each target cell's weighted sum (dh rows of
// 3 * dw samples, in the source's row order), not yet divided by the cell's area.
std::vector<float> AreaSumsRgb24(int32_t dw, int32_t dh, const uint8_t* rows,
                                 const BitmapInfoHeader& source)
{
    const int64_t sw = source.biWidth;
    const int64_t sh = source.biHeight;
    const int64_t sstride = ThumbnailStride(sw);
    const float fx = float(sw) / float(dw);
    const float fy = float(sh) / float(dh);
    std::vector<int32_t> column(static_cast<size_t>(sw));
    std::vector<float> hCur(static_cast<size_t>(sw)), hNext(static_cast<size_t>(sw));
    for (int64_t x = 0; x < sw; ++x) {
        const int64_t k = std::min<int64_t>(int64_t(float(x) / fx), dw - 1);
        const AreaSplit split = SplitSourcePixel(float(x), fx, k, dw);
        column[size_t(x)] = int32_t(3 * k);
        hCur[size_t(x)] = split.here;
        hNext[size_t(x)] = split.next;
    }
    const size_t samples = size_t(3 * sw);
    const size_t targetSamples = size_t(3 * dw);
    std::vector<float> cur(samples, 0.f);
    std::vector<float> next(samples, 0.f);
    std::vector<float> sums(targetSamples * size_t(dh), 0.f);
    // Target column k takes the source pixels [first[k], first[k + 1]) at their weights, after
    // the part of the pixel before them that crosses into it: per cell, the same additions in
    // the same order as spreading every pixel over its two cells, with no store between them.
    std::vector<int64_t> first(size_t(dw) + 1, sw);
    for (int64_t x = sw - 1; x >= 0; --x)
        first[size_t(column[size_t(x)] / 3)] = x;
    int64_t r = 0; // target row being accumulated
    auto flush = [&](int64_t row) {
        if (row >= dh)
            return;
        float* t = sums.data() + size_t(row) * targetSamples;
        const float* v = cur.data();
        for (int64_t k = 0; k < dw; ++k) {
            float s0 = 0.f, s1 = 0.f, s2 = 0.f;
            const int64_t x0 = first[size_t(k)];
            if (x0 > 0) {
                const float b = hNext[size_t(x0 - 1)];
                const float* p = v + 3 * (x0 - 1);
                s0 += p[0] * b;
                s1 += p[1] * b;
                s2 += p[2] * b;
            }
            for (int64_t x = x0; x < first[size_t(k + 1)]; ++x) {
                const float a = hCur[size_t(x)];
                const float* p = v + 3 * x;
                s0 += p[0] * a;
                s1 += p[1] * a;
                s2 += p[2] * a;
            }
            t[3 * k] = s0;
            t[3 * k + 1] = s1;
            t[3 * k + 2] = s2;
        }
    };
    for (int64_t y = 0; y < sh; ++y) {
        const float bottom = float(y + 1);
        const float rowEnd = float(r + 1) * fy;
        // Vertical split of this source row between target rows r and r+1.
        const AreaSplit split = SplitSourcePixel(float(y), fy, r, dh);
        const uint8_t* p = rows + y * sstride;
        AddWeightedRow(cur.data(), p, samples, split.here);
        if (split.next != 0.f)
            AddWeightedRow(next.data(), p, samples, split.next);
        if (bottom >= rowEnd && r + 1 < dh) {
            flush(r);
            std::swap(cur, next);
            std::fill(next.begin(), next.end(), 0.f);
            ++r;
        }
    }
    // The last target row (and any left unfinished by rounding) from what it holds.
    for (; r < dh; ++r) {
        flush(r);
        std::swap(cur, next);
        std::fill(next.begin(), next.end(), 0.f);
    }
    return sums;
}

// 8-bit averages of the cells' sums into padded rows.
void WriteAreaAverages(uint8_t* out, int32_t dw, int32_t dh, const float* sums, float area)
{
    const int64_t dstride = ThumbnailStride(dw);
    const size_t n = size_t(3 * dw);
    for (int64_t row = 0; row < dh; ++row) {
        const float* t = sums + size_t(row) * n;
        uint8_t* dst = out + row * dstride;
        for (size_t k = 0; k < n; ++k)
            dst[k] = Round255(t[k] / area);
    }
}

} // namespace

void ResampleRgb24(uint8_t* out, int32_t dw, int32_t dh, const uint8_t* rows,
                   const BitmapInfoHeader& source)
{
    const int64_t sw = source.biWidth;
    const int64_t sh = source.biHeight;
    const int64_t sstride = ThumbnailStride(sw);
    const int64_t dstride = ThumbnailStride(dw);
    const float fx = float(sw) / float(dw);
    const float fy = float(sh) / float(dh);
    auto px = [&](int64_t x, int64_t y) { return rows + y * sstride + 3 * x; };

    if (dw >= sw || dh >= sh) {
        for (int64_t i = 0; i < dh; ++i) {
            const float y = float(i) * fy;
            const int64_t y0 = std::min<int64_t>(int64_t(y), sh - 1);
            const int64_t y1 = std::min<int64_t>(y0 + 1, sh - 1);
            const float ay = y - float(y0);
            for (int64_t j = 0; j < dw; ++j) {
                const float x = float(j) * fx;
                const int64_t x0 = std::min<int64_t>(int64_t(x), sw - 1);
                const int64_t x1 = std::min<int64_t>(x0 + 1, sw - 1);
                const float ax = x - float(x0);
                for (int c = 0; c < 3; ++c) {
                    const float v = (px(x1, y1)[c] * ay + px(x1, y0)[c] * (1 - ay)) * ax +
                                    (px(x0, y1)[c] * ay + px(x0, y0)[c] * (1 - ay)) * (1 - ax);
                    out[i * dstride + 3 * j + c] = Round255(v);
                }
            }
        }
        return;
    }

    std::vector<float> sums;
    try {
        sums = AreaSumsRgb24(dw, dh, rows, source);
    } catch (const std::bad_alloc&) {
        return;
    }
    WriteAreaAverages(out, dw, dh, sums.data(), fx * fy);
}

ThumbnailPixels ScaleThumbnail(const PackedDib* image, int32_t width, int32_t height)
{
    if (!image || image->header.biWidth <= 0 || image->header.biHeight <= 0 || width <= 0 ||
        height <= 0)
        return nullptr;
    const int64_t sw = image->header.biWidth;
    const int64_t sh = image->header.biHeight;
    if (image->header.biBitCount == 24 && (width < sw || height < sh)) {
        ThumbnailPixels out = Allocate(width, height);
        if (out)
            ResampleRgb24(out.get(), width, height, DibBits(image), image->header);
        return out;
    }
    return StretchAnyDepth(image, width, height);
}

namespace {

// Both thumbnails of a 24-bit picture that both shrink, when the small size divides the large
// one: each small cell then covers whole large cells and its sum is theirs, so one pass over
// the picture gives both. Null pixels when that road does not apply.
bool ScaleBothFromOnePass(const PackedDib* image, DecodedThumbnails& d)
{
    const int64_t sw = image->header.biWidth, sh = image->header.biHeight;
    const int32_t lw = d.largeWidth, lh = d.largeHeight, tw = d.smallWidth, th = d.smallHeight;
    if (image->header.biBitCount != 24 || lw >= sw || lh >= sh || tw <= 0 || th <= 0 ||
        tw > lw || th > lh || lw % tw != 0 || lh % th != 0)
        return false;
    const int32_t kx = lw / tw, ky = lh / th;
    try {
        const std::vector<float> sums = AreaSumsRgb24(lw, lh, DibBits(image), image->header);
        std::vector<float> small(size_t(3 * tw) * size_t(th), 0.f);
        const size_t largeRow = size_t(3 * lw), smallRow = size_t(3 * tw);
        for (int32_t row = 0; row < lh; ++row) {
            const float* from = sums.data() + size_t(row) * largeRow;
            float* to = small.data() + size_t(row / ky) * smallRow;
            for (int32_t x = 0; x < lw; ++x)
                for (int c = 0; c < 3; ++c)
                    to[size_t(3 * (x / kx) + c)] += from[size_t(3 * x + c)];
        }
        ThumbnailPixels large = Allocate(lw, lh), smallPixels = Allocate(tw, th);
        if (!large || !smallPixels)
            return false;
        const float area = (float(sw) / float(lw)) * (float(sh) / float(lh));
        WriteAreaAverages(large.get(), lw, lh, sums.data(), area);
        WriteAreaAverages(smallPixels.get(), tw, th, small.data(), area * float(kx * ky));
        d.large = std::move(large);
        d.small = std::move(smallPixels);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

ThumbnailPixels MakeThumbnail(const PackedDib* image, int32_t boxWidth, int32_t boxHeight,
                              int32_t& width, int32_t& height)
{
    if (!image || image->header.biWidth <= 0 || image->header.biHeight <= 0)
        return nullptr;
    FitThumbnailSize(image->header.biWidth, image->header.biHeight, boxWidth, boxHeight, width,
                     height);
    return ScaleThumbnail(image, width, height);
}

DecodedThumbnails DecodeImageForThumbnail(const std::u16string& path, bool astronomyEdition,
                                          int32_t largeBox, int32_t smallBox)
{
    DecodedThumbnails d;
    if (path.empty())
        return d;
    // Our own readers give C-heap blocks; the library's blocks go back to it.
    PackedDibPtr own;
    PackedDib* library = nullptr;
    uint32_t fullWidth = 0, fullHeight = 0;
    if (astronomyEdition && HasExtension(path, u"ser"))
        own = SerLoadFirstFrame(path);
    else if (astronomyEdition && (HasExtension(path, u"fit") || HasExtension(path, u"fits")))
        own = ReadFitsImage(path);
    else if (!astronomyEdition && HasExtension(path, u"tft"))
        own = ReadTftFile(path);
    else
        // A picture as large as the larger box needs: a JPEG decodes at a fraction of its
        // size, and the facts below still name the full picture.
        library = Imgora_OpenReduced(path.c_str(), std::max(largeBox, smallBox),
                                     std::max(largeBox, smallBox), &fullWidth, &fullHeight);
    const PackedDib* image = own ? own.get() : library;
    if (!image)
        return d;
    d.imageWidth = own ? uint32_t(image->header.biWidth) : fullWidth;
    d.imageHeight = own ? uint32_t(image->header.biHeight) : fullHeight;
    d.imageBitCount = image->header.biBitCount;
    if (IsGreyDib(image))
        d.imageFlags = ThumbnailFlagGrey;
    PackedDibPtr copy24;
    if (IsDeepColorDib(image)) {
        copy24 = ConvertDib48To24(image);
        image = copy24.get();
    }
    if (image) {
        // Sizes from the full picture: a reduced one, rounded up at its scale, may fit one
        // pixel differently.
        FitThumbnailSize(d.imageWidth, d.imageHeight, largeBox, largeBox, d.largeWidth,
                         d.largeHeight);
        FitThumbnailSize(d.imageWidth, d.imageHeight, smallBox, smallBox, d.smallWidth,
                         d.smallHeight);
        if (!ScaleBothFromOnePass(image, d)) {
            d.large = ScaleThumbnail(image, d.largeWidth, d.largeHeight);
            d.small = ScaleThumbnail(image, d.smallWidth, d.smallHeight);
        }
    }
    if (library)
        Imgora_Free(library);
    return d;
}
