// RotateDib and ResizeDib with their bilinear and bicubic samplers.
#include "imageops/Resample.h"

#include "imageops/DibAccess.h"
#include "imageops/GeometryOps.h"
#include "imageops/GreyScaleRows.h"
#include "imageops/RotateBilinear.h"
#include "imageops/RowForms.h"
#include "imageops/RowRanges.h"
#include "platform/pixolan/Pixolan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

float CubicWeight(float x)
{
    const float t = std::fabs(x);
    if (t < 1.0f)
        return 1.0f - 2.0f * t * t + t * t * t;
    if (t < 2.0f)
        return 4.0f - 8.0f * t + 5.0f * t * t - t * t * t;
    return 0.0f;
}

int32_t MulDiv32(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    const int64_t num = int64_t(a) * b;
    const int64_t den = c;
    const bool negative = (num < 0) != (den < 0);
    const int64_t an = num < 0 ? -num : num, ad = den < 0 ? -den : den;
    const int64_t q = (an + ad / 2) / ad;
    const int64_t v = negative ? -q : q;
    return v > INT32_MAX || v < INT32_MIN ? -1 : int32_t(v);
}

namespace {

// Bits value of an 8-bit image whose table is the grey ramp: its index is its
// level, so one channel is interpolated and the nearest entry is the level itself.
constexpr int GreyRampBits = 0;

// Interpolated channels of a source layout.
template <int Bits> constexpr int kChannels = Bits == GreyRampBits ? 1 : 3;

// The source image as the samplers read it: a colour per stored position.
// Bits is the source bit count (1, 4, 8 or 24, or GreyRampBits), fixed at
// compile time so the pixel fetch has no branch.
template <int Bits> class SourceImage {
public:
    explicit SourceImage(const PackedDib* dib)
        : width_(dib->header.biWidth), height_(dib->header.biHeight), rows_(GetDibBits(dib)),
          stride_(DibRowStride(dib))
    {
        if (Bits != 24 && Bits != GreyRampBits) {
            const RgbQuad* table = DibColors(dib);
            const uint32_t count = DibColorCount(dib);
            for (uint32_t i = 0; i < 256; ++i) {
                const RgbQuad q = i < count ? table[i] : RgbQuad{0, 0, 0, 0};
                entries_[i][0] = q.rgbBlue;
                entries_[i][1] = q.rgbGreen;
                entries_[i][2] = q.rgbRed;
            }
        }
    }

    int64_t Width() const { return width_; }
    int64_t Height() const { return height_; }
    const uint8_t* Row(int64_t y) const { return rows_ + y * stride_; }

    // Blue, green, red of column x of a stored row (inside the image).
    const uint8_t* Color(const uint8_t* row, int64_t x) const
    {
        if constexpr (Bits == 24)
            return row + 3 * x;
        else if constexpr (Bits == GreyRampBits)
            return row + x;
        else
            return entries_[size_t(GetRowIndex(row, x, Bits))];
    }

private:
    int64_t width_;
    int64_t height_;
    const uint8_t* rows_;
    int64_t stride_;
    uint8_t entries_[256][3]{};
};

// Interpolated blue, green, red at (ix + fx, iy + fy); every read stays inside the image.
template <int Bits>
[[gnu::always_inline]] inline void Interpolate(const SourceImage<Bits>& src, bool bicubic,
                                               int64_t ix, int64_t iy, float fx, float fy,
                                               int out[3])
{
    const int64_t w = src.Width(), h = src.Height();
    if (!bicubic) {
        // The right or top neighbour is held at the last column or row: a
        // position past the last pixel centre takes the last pixel itself.
        const int64_t x1 = std::min(ix + 1, w - 1), y1 = std::min(iy + 1, h - 1);
        const uint8_t* row0 = src.Row(iy);
        const uint8_t* row1 = src.Row(y1);
        const uint8_t* p00 = src.Color(row0, ix);
        const uint8_t* p10 = src.Color(row0, x1);
        const uint8_t* p01 = src.Color(row1, ix);
        const uint8_t* p11 = src.Color(row1, x1);
        const float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy,
                    w11 = fx * fy;
        for (int c = 0; c < kChannels<Bits>; ++c) {
            const float v = w00 * p00[c] + w10 * p10[c] + w01 * p01[c] + w11 * p11[c];
            out[c] = int(std::clamp(v, 0.0f, 255.0f));
        }
        return;
    }
    const float wx[4] = {CubicWeight(1 + fx), CubicWeight(fx), CubicWeight(1 - fx),
                         CubicWeight(2 - fx)};
    const float wy[4] = {CubicWeight(1 + fy), CubicWeight(fy), CubicWeight(1 - fy),
                         CubicWeight(2 - fy)};
    int64_t xs[4];
    const uint8_t* rows[4];
    for (int k = 0; k < 4; ++k) {
        // Indexes of the 4 x 4 block are held at the first and last column and row.
        xs[k] = std::clamp<int64_t>(ix - 1 + k, 0, w - 1);
        rows[k] = src.Row(std::clamp<int64_t>(iy - 1 + k, 0, h - 1));
    }
    float sum[3] = {0, 0, 0};
    for (int m = 0; m < 4; ++m) {
        for (int n = 0; n < 4; ++n) {
            const uint8_t* p = src.Color(rows[m], xs[n]);
            const float wgt = wy[m] * wx[n];
            for (int c = 0; c < kChannels<Bits>; ++c)
                sum[c] += wgt * p[c];
        }
    }
    for (int c = 0; c < kChannels<Bits>; ++c)
        out[c] = int(std::clamp(sum[c], 0.0f, 255.0f));
}

// Stores a colour: 24-bit bytes, or the nearest index of the source palette.
template <int Bits>
inline void Store(uint8_t* row, int64_t x, const int bgr[3], const DibPalette* palette)
{
    if constexpr (Bits == 24) {
        row[3 * x] = uint8_t(bgr[0]);
        row[3 * x + 1] = uint8_t(bgr[1]);
        row[3 * x + 2] = uint8_t(bgr[2]);
    } else if constexpr (Bits == GreyRampBits) {
        row[x] = uint8_t(bgr[0]);
    } else {
        SetRowIndex(row, x, Bits, palette->NearestIndex(bgr[2], bgr[1], bgr[0]));
    }
}

bool SamplerServes(const PackedDib* dib)
{
    const int bits = dib->header.biBitCount;
    return (IsPaletteBits(bits) || bits == 24) && dib->header.biWidth > 0 &&
           dib->header.biHeight > 0;
}

// One destination pixel of the rotation: the background stays where the
// inverse position falls outside the source.
template <int Bits>
[[gnu::always_inline]] inline void SampleRotatedPixel(const SourceImage<Bits>& src,
                                                      const DibPalette* palette, bool bicubic,
                                                      uint8_t* row, int64_t j, float sx, float sy)
{
    const int64_t ix = int64_t(sx), iy = int64_t(sy);
    if (ix < 0 || ix >= src.Width() || iy < 0 || iy >= src.Height())
        return;
    // Positions in (-1, 0) cut to 0; they sample the first pixel, not beyond it.
    const float fx = std::max(sx - float(ix), 0.0f), fy = std::max(sy - float(iy), 0.0f);
    int bgr[3];
    Interpolate(src, bicubic, ix, iy, fx, fy, bgr);
    Store<Bits>(row, j, bgr, palette);
}

template <int Bits>
inline void SampleScaledPixel(const SourceImage<Bits>& src, const DibPalette* palette, bool bicubic,
                              uint8_t* row, int64_t j, int64_t ix, float fx, int64_t iy, float fy)
{
    int bgr[3];
    Interpolate(src, bicubic, ix, iy, fx, fy, bgr);
    Store<Bits>(row, j, bgr, palette);
}

template <int Bits>
void RotateRows(const PackedDib* source, PackedDib* out, const DibPalette* palette, bool bicubic,
                float c, float s, uint8_t fill)
{
    const SourceImage<Bits> src(source);
    const int64_t halfW = src.Width() / 2, halfH = src.Height() / 2;
    const int64_t outW = out->header.biWidth, outH = out->header.biHeight;
    const int64_t halfNewW = outW / 2, halfNewH = outH / 2;
    const int64_t outStride = DibRowStride(out);
    // The column terms c * dx and s * dx are the same for every row; the sums below add them in
    // the order of the full formula c * dx + s * dy + halfW, so every position is bit for bit
    // what it is computed from scratch.
    std::vector<float> cdx(static_cast<size_t>(outW)), sdx(static_cast<size_t>(outW));
    for (int64_t j = 0; j < outW; ++j) {
        const float dx = float(j - halfNewW);
        cdx[size_t(j)] = c * dx;
        sdx[size_t(j)] = s * dx;
    }
    const float fHalfW = float(halfW), fHalfH = float(halfH);
    // Rows through the middle of the picture sample many more pixels than the corner rows, so
    // each thread takes a few ranges as it comes free rather than one fixed share.
    // Sampling costs several times a copy of the bytes it writes; the range count weighs that.
    const int64_t outBytes = outW * (Bits == 24 ? 3 : 1) * (bicubic ? 8 : 2);
    const int threads = RowRangeCount(outH, outBytes);
    const int parts =
        threads == 1 ? 1
                     : int(std::max<int64_t>(threads, std::min<int64_t>(4 * threads, outH / 16)));
    // Bilinear samples of grey levels and 24-bit colours go through the vector rows.
    constexpr bool kVectorBilinear = Bits == 24 || Bits == GreyRampBits;
    const RotateSource vectorSource{GetDibBits(source), DibRowStride(source), src.Width(),
                                    src.Height(), kChannels<Bits>};
    const RowForm form = BestRowForm();
    // Output blocks of kBlockRows x kBlockCols pixels read a compact, slanted patch of the
    // source that stays in the first-level cache, where whole rows would sweep a diagonal
    // through thousands of source rows.
    constexpr int64_t kBlockRows = 32, kBlockCols = 64;
    // The sampler is inlined with its quality fixed, so each loop carries one kernel only.
    auto rows = [&](auto quality, int64_t begin, int64_t end) {
        for (int64_t i0 = begin; i0 < end; i0 += kBlockRows) {
            const int64_t i1 = std::min(i0 + kBlockRows, end);
            // The background goes in here rather than before the split, so that each thread
            // first touches (and faults in) its own rows, and writes them while cached.
            std::memset(DibRow(out, i0), fill, size_t(outStride * (i1 - i0)));
            for (int64_t j0 = 0; j0 < outW; j0 += kBlockCols) {
                const int64_t j1 = std::min(j0 + kBlockCols, outW);
                for (int64_t i = i0; i < i1; ++i) {
                    uint8_t* row = DibRow(out, i);
                    const float dy = float(halfNewH - i);
                    const float sdy = s * dy, cdy = c * dy;
                    if constexpr (kVectorBilinear) {
                        if (!decltype(quality)::value) {
                            const RotateRowPlan plan{cdx.data(), sdx.data(), sdy,
                                                     cdy,        fHalfW,     fHalfH};
                            RotateBilinearRow(form, vectorSource, plan, row, j0, j1);
                            continue;
                        }
                    }
                    for (int64_t j = j0; j < j1; ++j) {
                        const float sx = cdx[size_t(j)] + sdy + fHalfW;
                        const float sy = sdx[size_t(j)] - cdy + fHalfH;
                        SampleRotatedPixel(src, palette, decltype(quality)::value, row, j, sx, sy);
                    }
                }
            }
        }
    };
    RunRowRanges(parts, outH, [&](int, int64_t begin, int64_t end) {
        if (bicubic)
            rows(std::true_type{}, begin, end);
        else
            rows(std::false_type{}, begin, end);
    });
}

// Grey levels, bilinear: the vector scaler, output rows split into ranges on the row pool.
// False without memory.
bool ScaleGreyBilinear(const PackedDib* source, PackedDib* out)
{
    const int64_t w = source->header.biWidth, h = source->header.biHeight;
    const int64_t newW = out->header.biWidth, newH = out->header.biHeight;
    GreyScaler scaler;
    if (!scaler.Prepare(w, h, newW, newH))
        return false;
    const RowForm form = BestRowForm();
    std::atomic<bool> ok{true};
    // A few ranges per thread, claimed as threads come free, so a thread that the system
    // holds back leaves its share to the others; each range gathers at most two rows anew.
    const int threads = RowRangeCount(newH, newW);
    const int parts =
        threads == 1 ? 1
                     : int(std::max<int64_t>(threads, std::min<int64_t>(4 * threads, newH / 16)));
    RunRowRanges(parts, newH, [&](int, int64_t begin, int64_t end) {
        if (!scaler.Run(form, GetDibBits(source), DibRowStride(source), GetDibBits(out),
                        DibRowStride(out), begin, end))
            ok = false;
    });
    return ok;
}

template <int Bits>
void ScaleRows(const PackedDib* source, PackedDib* out, const DibPalette* palette, bool bicubic)
{
    if constexpr (Bits == GreyRampBits) {
        if (!bicubic) {
            if (!ScaleGreyBilinear(source, out))
                throw std::bad_alloc();
            return;
        }
    }
    const SourceImage<Bits> src(source);
    const int64_t w = src.Width(), h = src.Height();
    const int64_t newW = out->header.biWidth, newH = out->header.biHeight;
    const float scaleX = float(w) / float(newW), scaleY = float(h) / float(newH);
    // Source columns and fractions are the same for every row.
    std::vector<int64_t> ixs(static_cast<size_t>(newW));
    std::vector<float> fxs(static_cast<size_t>(newW));
    for (int64_t j = 0; j < newW; ++j) {
        const float sx = scaleX * float(j);
        ixs[size_t(j)] = std::min(int64_t(sx), w - 1);
        fxs[size_t(j)] = sx - float(ixs[size_t(j)]);
    }
    for (int64_t i = 0; i < newH; ++i) {
        uint8_t* row = DibRow(out, i);
        const float sy = scaleY * float(i);
        const int64_t iy = std::min(int64_t(sy), h - 1);
        const float fy = sy - float(iy);
        for (int64_t j = 0; j < newW; ++j)
            SampleScaledPixel(src, palette, bicubic, row, j, ixs[size_t(j)], fxs[size_t(j)], iy,
                              fy);
    }
}

// True for an 8-bit image whose 256 entries are (i, i, i).
bool HasGreyRamp(const PackedDib* dib)
{
    if (dib->header.biBitCount != 8 || DibColorCount(dib) != 256)
        return false;
    const RgbQuad* t = DibColors(dib);
    for (int i = 0; i < 256; ++i) {
        if (t[i].rgbBlue != i || t[i].rgbGreen != i || t[i].rgbRed != i)
            return false;
    }
    return true;
}

template <template <int> class Run, class... Args>
void DispatchBits(const PackedDib* src, Args&&... args)
{
    const int bits = src->header.biBitCount;
    if (HasGreyRamp(src)) {
        Run<GreyRampBits>::Do(src, args...);
        return;
    }
    switch (bits) {
    case 1:
        Run<1>::Do(src, args...);
        break;
    case 4:
        Run<4>::Do(src, args...);
        break;
    case 8:
        Run<8>::Do(src, args...);
        break;
    default:
        Run<24>::Do(src, args...);
    }
}

template <int Bits> struct RotateRun {
    static void Do(const PackedDib* s, PackedDib* o, const DibPalette* p, bool b, float c, float sn,
                   uint8_t fill)
    {
        RotateRows<Bits>(s, o, p, b, c, sn, fill);
    }
};

template <int Bits> struct ScaleRun {
    static void Do(const PackedDib* s, PackedDib* o, const DibPalette* p, bool b)
    {
        ScaleRows<Bits>(s, o, p, b);
    }
};

} // namespace

int RotateDib(PackedDibPtr& dib, float angle, int quality)
{
    if (!dib || !std::isfinite(angle) || std::fabs(angle) > 1e9f)
        return 0;
    angle = angle - float((int64_t(angle) / 360) * 360);
    if (std::fabs(angle) < 0.01f)
        return 0;
    if (std::fabs(angle - 90.0f) < 0.01f)
        return RotateDib90(dib);
    if (std::fabs(angle - 180.0f) < 0.01f)
        return RotateDib180(dib);
    if (std::fabs(angle - 270.0f) < 0.01f)
        return RotateDib270(dib);
    if (!SamplerServes(dib.get()))
        return 0;

    const double theta = angle / 180.0 * 3.14159265358979323846;
    const float c = float(std::cos(theta)), s = float(std::sin(theta));
    const int64_t w = dib->header.biWidth, h = dib->header.biHeight;
    const float fw = float(w), fh = float(h);
    const int64_t newW =
        int64_t(std::max(std::fabs(fw * c - fh * s), std::fabs(fw * c + fh * s)) + 0.5f);
    const int64_t newH =
        int64_t(std::max(std::fabs(fh * c - fw * s), std::fabs(fw * s + fh * c)) + 0.5f);
    // The rows are filled with the background as they are sampled.
    PackedDibPtr out =
        NewDibLike(dib.get(), std::max<int64_t>(newW, 1), std::max<int64_t>(newH, 1), false);
    if (!out)
        return 0;
    const int bits = dib->header.biBitCount;
    std::optional<DibPalette> palette;
    uint8_t fill = 255;
    if (bits != 24) {
        palette = CreateDibPalette(dib.get());
        if (!palette)
            return 0;
        // The background is the image's own colour nearest to white, so the
        // index exists even in a short colour table.
        const int white = palette->NearestIndex(255, 255, 255);
        fill =
            bits == 8 ? uint8_t(white) : (bits == 4 ? uint8_t(white * 0x11) : (white ? 0xFF : 0));
    }
    const bool bicubic = quality != RotateQualityBilinear;
    try {
        DispatchBits<RotateRun>(dib.get(), out.get(), palette ? &*palette : nullptr, bicubic, c, s,
                                fill);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    dib = std::move(out);
    return 1;
}

int ResizeDib(PackedDibPtr& dib, int32_t newWidth, int32_t newHeight, int method)
{
    if (!dib || newWidth <= 0 || newHeight <= 0)
        return 0;
    const int32_t w = dib->header.biWidth, h = dib->header.biHeight;
    if (newWidth == w && newHeight == h)
        return 0;
    if (!SamplerServes(dib.get()) || (method != ResizeBilinear && method != ResizeBicubic))
        return 0;
    // Every pixel is written (by the outside library or the samplers), so only the row padding
    // and the packed bit counts need clearing: clearing the whole block first would cost a pass
    // over the output on the calling thread alone.
    const int bits = dib->header.biBitCount;
    PackedDibPtr out = NewDibLike(dib.get(), newWidth, newHeight, bits < 8);
    if (!out)
        return 0;
    out->header.biXPelsPerMeter = MulDiv32(dib->header.biXPelsPerMeter, newWidth, w);
    out->header.biYPelsPerMeter = MulDiv32(dib->header.biYPelsPerMeter, newHeight, h);
    const int64_t outStride = DibRowStride(out.get());
    if (bits >= 8) {
        const int64_t used = int64_t(newWidth) * (bits / 8);
        if (used < outStride) {
            for (int64_t r = 0; r < newHeight; ++r)
                std::memset(DibRow(out.get(), r) + used, 0, size_t(outStride - used));
        }
    }
    if (bits == 24 && pixolan_resize(dib.get(), out.get(), 0) >= 0) {
        dib = std::move(out);
        return 1;
    }
    std::optional<DibPalette> palette;
    if (bits != 24) {
        palette = CreateDibPalette(dib.get());
        if (!palette)
            return 0;
    }
    try {
        DispatchBits<ScaleRun>(dib.get(), out.get(), palette ? &*palette : nullptr,
                               method == ResizeBicubic);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    dib = std::move(out);
    return 1;
}
