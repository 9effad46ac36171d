// Colour stage: hue/saturation matrix with the colour-correction matrix, grey output, tone.
// First, so that every function of this file, library templates included, is compiled
// with the same vectoriser settings (mixed settings block inlining).
#include "sdk/pipeline/SimdClones.h"

#include "sdk/pipeline/ColorAdjust.h"

#include "sdk/pipeline/CheckedConvert.h"
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/ToneCurves.h"

#include <algorithm>
#include <cmath>

namespace pel {
namespace {

// Turns hue, saturation and brightness into lookup tables and applies them in place to pixels of
// three or more samples. PL_SetHSB clamps and stores the settings, then PL_BuildHsbMatrix
// multiplies the hue/saturation matrix by the colour-correction matrix in fixed point and fills
// nine product tables, so the matrix kernel needs additions but no multiplications. PL_ApplyColor
// picks at most one kernel per call: processor output, grey, matrix with or without tone, or tone
// alone. Tables are swapped under TableWrite; the kernels take no lock themselves and hold raw
// pointers into the tables while they run.
template <typename S> struct Rows {
    S* first;
    std::size_t stride; // in samples
    uint32_t n;
    // Here bpp counts samples, not bytes: the kernels advance a Sample pointer by n, so a 16-bit
    // three-colour pixel has n = 3.
    Rows(S* f, int32_t width, uint8_t bpp)
        : first(f), stride(StrideBytes<S>(width, bpp) / sizeof(S)), n(bpp)
    {
    }
    S* row(int32_t y) const { return first + y * stride; }
};

template <typename S> uint32_t Tmax(const PL<S>* pl)
{
    return MaxSample<S>(pl->bitDepth);
}

// Truncated luminance of a pixel from the double tables, summed red, green, blue.
template <typename S> inline uint32_t LumaOf(const PL<S>* pl, S r, S g, S b)
{
    // The order of the additions matters because the sum is truncated: a rounding difference
    // between 99.9999 and 100.0 changes the result by one.
    const double y = (pl->lumaTables[0][r] + pl->lumaTables[1][g]) + pl->lumaTables[2][b];
    return static_cast<uint32_t>(y);
}

template <typename S>
void ApplyToneToColour(const PL<S>* pl, int32_t width, int32_t rows, S* firstRow)
{
    const Rows<S> img(firstRow, width, pl->bytesPerPixel);
    const S* lut = pl->toneLut.data();
    for (int32_t y = 0; y < rows; ++y) {
        S* p = img.row(y);
        for (int32_t x = 0; x < width; ++x, p += img.n) {
            // Samples index the table unclamped, so toneLut must reach the largest sample value
            // present. All three channels share one table, which is why the channel order is not
            // needed here.
            p[0] = lut[p[0]];
            p[1] = lut[p[1]];
            p[2] = lut[p[2]];
        }
    }
}

} // namespace

template <typename Sample> bool PL_SetHSB(PL<Sample>* pl, const HsbValues* values)
{
    if (pl == nullptr) {
        return false;
    }
    if (!pl->colorSensor || values == nullptr) {
        return true;
    }
    PlParams& p = pl->params;
    // The incoming values are compared before clamping. A hue of 200 never equals the stored 180,
    // so repeating it rebuilds the same matrix, which costs time but changes nothing.
    if (values->hue == p.hue && values->saturation == p.saturation &&
        values->brightness == p.brightness) {
        return true;
    }
    if (TraceOn()) {
        LogPrintf("%s: %d, %d, %d", "PL_SetHSB", values->hue, values->saturation,
                  values->brightness);
    }
    // Kept for comparison after the clamp: going from 64 to a requested 70 stores 64 again and
    // leaves the tone table alone.
    const int32_t oldBrightness = p.brightness;
    // A running frame sees the old values and tables or the new ones, never a mix.
    TableWrite<Sample> lock(*pl);
    p.hue = std::clamp(values->hue, -180, 180);
    p.saturation = std::clamp(values->saturation, 0, 255);
    p.brightness = std::clamp(values->brightness, -64, 64);
    // PL_BuildHsbMatrix takes TableWrite again while this function holds it, so the lock has to
    // allow nesting on one thread.
    PL_BuildHsbMatrix(pl);
    if (p.brightness != oldBrightness) {
        PL_UpdateLut(pl);
    }
    return true;
}
template bool PL_SetHSB(PL<uint8_t>*, const HsbValues*);
template bool PL_SetHSB(PL<uint16_t>*, const HsbValues*);

template <typename Sample> void PL_BuildHsbMatrix(PL<Sample>* pl)
{
    const double h = pl->params.hue * 3.141592653589793 / 180;
    // Saturation 128 gives a scale of 1.0. With hue 0 that makes the matrix the identity up to
    // rounding; saturation 0 makes all three rows the luminance weights 0.299, 0.587, 0.114, which
    // is grey.
    const double s = pl->params.saturation * 0.0078125;
    const double sn = s * std::sin(h);
    const double cs = s * std::cos(h);
    // Matrix and tables are built aside and swapped in under the table lock.
    double m[9];
    int32_t combined[9];
    std::vector<int64_t> tables[9];
    m[0] = 0.299 + 0.701 * cs + 0.16774 * sn;
    m[1] = 0.587 - 0.587 * cs + 0.329309 * sn;
    m[2] = 0.114 - 0.114 * cs - 0.497049 * sn;
    m[3] = 0.299 - 0.299 * cs - 0.328113 * sn;
    m[4] = 0.587 + 0.413 * cs + 0.035467 * sn;
    m[5] = 0.114 - 0.114 * cs + 0.292646 * sn;
    m[6] = 0.299 - 0.299 * cs + 1.249547 * sn;
    m[7] = 0.587 - 0.587 * cs - 1.046339 * sn;
    m[8] = 0.114 + 0.886 * cs - 0.203207 * sn;
    const double* c = pl->colorMatrix;
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) {
            // The product applies the colour correction first and hue/saturation second, scaled by
            // 2^14: a coefficient of 1.5 becomes 24576.
            const double v =
                (m[3 * r] * c[col] + m[3 * r + 1] * c[3 + col] + m[3 * r + 2] * c[6 + col]) * 16384;
            // A matrix from outside may hold NaN or huge values: limited, never undefined.
            combined[3 * r + col] = static_cast<int32_t>(TruncClamp(v, INT32_MIN, INT32_MAX));
        }
    }
    // Every sample value gets its product, so samples above the bit depth stay in range.
    for (int k = 0; k < 9; ++k) {
        auto& t = tables[k];
        t.resize(PL<Sample>::N);
        // The product needs 64 bits: a 16-bit sample times a coefficient near the int32_t limit is
        // about 1.4e14, and ApplyMatrix adds three of them.
        const int64_t kk = combined[k];
        for (uint32_t v = 0; v < PL<Sample>::N; ++v) {
            t[v] = static_cast<int64_t>(v) * kk;
        }
    }
    {
        TableWrite<Sample> lock(*pl);
        std::copy(m, m + 9, pl->hsbMatrix);
        std::copy(combined, combined + 9, pl->combinedMatrix);
        for (int k = 0; k < 9; ++k) {
            // The swap keeps the locked section short. The old vectors end up in the local array
            // and are freed when the function returns, after this lock is released.
            pl->matrixTables[k].swap(tables[k]);
        }
    }
    if (pl->hasIsp && pl->callbacks.onColorMatrix != nullptr) {
        double k[9];
        for (int i = 0; i < 9; ++i) {
            // The camera receives the truncated fixed-point coefficients converted back, so 16384
            // is reported as 1.0, and not the double values they came from.
            k[i] = combined[i] * (1.0 / 16384);
        }
        pl->callbacks.onColorMatrix(k, pl->callbacks.context);
    }
}
template void PL_BuildHsbMatrix(PL<uint8_t>*);
template void PL_BuildHsbMatrix(PL<uint16_t>*);

template <typename Sample>
void ApplyMatrix(const PL<Sample>* pl, bool bgr, bool withTone, int32_t width, int32_t rows,
                 Sample* firstRow)
{
    const Rows<Sample> img(firstRow, width, pl->bytesPerPixel);
    const int64_t tmax = Tmax(pl);
    const int64_t* t[9];
    for (int k = 0; k < 9; ++k) {
        t[k] = pl->matrixTables[k].data();
    }
    const Sample* lut = pl->toneLut.data();
    const int ir = bgr ? 2 : 0;
    const int ib = bgr ? 0 : 2;
    for (int32_t y = 0; y < rows; ++y) {
        Sample* p = img.row(y);
        for (int32_t x = 0; x < width; ++x, p += img.n) {
            // All three inputs are read before the first write because the result replaces the
            // pixel in place.
            const Sample r = p[ir], g = p[1], b = p[ib];
            // The shift removes the 2^14 scale and the clamp keeps the result a valid tone index.
            // Coefficients 24576, -4096, -4096 on 200, 100, 60 sum to 4259840, which shifts to 260
            // and is limited to 255 when tmax is 255; negative sums become 0.
            const int64_t r2 = std::clamp<int64_t>((t[0][r] + t[1][g] + t[2][b]) >> 14, 0, tmax);
            const int64_t g2 = std::clamp<int64_t>((t[3][r] + t[4][g] + t[5][b]) >> 14, 0, tmax);
            const int64_t b2 = std::clamp<int64_t>((t[6][r] + t[7][g] + t[8][b]) >> 14, 0, tmax);
            if (withTone) {
                p[ir] = lut[r2];
                p[1] = lut[g2];
                p[ib] = lut[b2];
            } else {
                p[ir] = static_cast<Sample>(r2);
                p[1] = static_cast<Sample>(g2);
                p[ib] = static_cast<Sample>(b2);
            }
        }
    }
}

template <typename Sample>
void ApplyIspTone(const PL<Sample>* pl, bool bgr, int32_t width, int32_t rows, Sample* firstRow)
{
    const bool mono = pl->params.monochrome != 0;
    // The pipeline's own table: a processor without one, or samples summed after it.
    const bool ownLut = pl->ispNoLut || pl->toneAfterSum;
    // Without an own table and without grey output there is nothing left to do to the processor's
    // pixels.
    if (!ownLut && !mono) {
        return;
    }
    if (ownLut && !mono) {
        ApplyToneToColour(pl, width, rows, firstRow);
        return;
    }
    const Rows<Sample> img(firstRow, width, pl->bytesPerPixel);
    const uint32_t tmax = Tmax(pl);
    const Sample* lut = pl->toneLut.data();
    const int ir = bgr ? 2 : 0;
    const int ib = bgr ? 0 : 2;
    for (int32_t y = 0; y < rows; ++y) {
        Sample* p = img.row(y);
        for (int32_t x = 0; x < width; ++x, p += img.n) {
            // Samples above the bit depth can give a luminance above tmax, so it is limited before
            // it indexes the table.
            const uint32_t yv = std::min(LumaOf(pl, p[ir], p[1], p[ib]), tmax);
            const Sample v = ownLut ? lut[yv] : static_cast<Sample>(yv);
            p[0] = p[1] = p[2] = v;
        }
    }
}

template <typename Sample>
void ApplyMonochrome(const PL<Sample>* pl, bool bgr, int32_t width, int32_t rows, Sample* firstRow)
{
    const Rows<Sample> img(firstRow, width, pl->bytesPerPixel);
    const uint32_t tmax = Tmax(pl);
    const Sample* lut = pl->toneLut.data();
    const int ir = bgr ? 2 : 0;
    const int ib = bgr ? 0 : 2;
    // The neutral setting skips the multiplication by rowSum, whose rounding could turn a
    // luminance of 100 into 99.
    const bool plain = pl->params.hue == 0 && pl->params.saturation == 128;
    const double* m = pl->hsbMatrix;
    // In the matrix built above, the hue and saturation terms of the first row cancel, so this sum
    // is 1 up to rounding for all settings.
    const double rowSum = (m[1] + m[0]) + m[2];
    for (int32_t y = 0; y < rows; ++y) {
        Sample* p = img.row(y);
        for (int32_t x = 0; x < width; ++x, p += img.n) {
            const uint32_t yv = LumaOf(pl, p[ir], p[1], p[ib]);
            uint32_t index;
            if (plain) {
                index = std::min(yv, tmax);
            } else {
                const double g = yv * rowSum;
                // Limits are tested on the double, before the cast, because converting an
                // out-of-range double to an unsigned integer is undefined.
                index = g > tmax ? tmax : (g < 0 ? 0 : static_cast<uint32_t>(g));
            }
            const Sample v = lut[index];
            p[0] = p[1] = p[2] = v;
        }
    }
}

template <typename Sample>
void PL_ApplyColor(const PL<Sample>* pl, bool bgr, int32_t width, int32_t rows, Sample* firstRow)
{
    if (pl == nullptr || firstRow == nullptr || width <= 0 || rows <= 0 || pl->bytesPerPixel < 3) {
        return;
    }
    if (!GetPipelineSwitches().pipelineMatrix) {
        return;
    }
    // This test comes before the matrix branches, so frames from a camera with hasIsp never pass
    // through the pipeline's own matrix.
    if (pl->hasIsp) {
        ApplyIspTone(pl, bgr, width, rows, firstRow);
        return;
    }
    const PlParams& p = pl->params;
    // Grey output goes through the tone table even when contrast, gamma and brightness are
    // neutral.
    if (p.monochrome) {
        ApplyMonochrome(pl, bgr, width, rows, firstRow);
        return;
    }
    // Saturation is neutral at 128, not 0. matrixActive forces the matrix even when hue and
    // saturation are neutral.
    const bool adjust = pl->matrixActive || p.hue != 0 || p.saturation != 128;
    // With neutral tone settings the table lookup is skipped, and with a neutral matrix as well
    // the pixels stay untouched.
    if (p.contrast == 0 && p.gamma == 100 && p.brightness == 0) {
        if (adjust) {
            ApplyMatrix(pl, bgr, false, width, rows, firstRow);
        }
        return;
    }
    if (adjust) {
        ApplyMatrix(pl, bgr, true, width, rows, firstRow);
        return;
    }
    ApplyToneToColour(pl, width, rows, firstRow);
}

template void PL_ApplyColor(const PL<uint8_t>*, bool, int32_t, int32_t, uint8_t*);
template void PL_ApplyColor(const PL<uint16_t>*, bool, int32_t, int32_t, uint16_t*);
template void ApplyMatrix(const PL<uint8_t>*, bool, bool, int32_t, int32_t, uint8_t*);
template void ApplyMatrix(const PL<uint16_t>*, bool, bool, int32_t, int32_t, uint16_t*);
template void ApplyIspTone(const PL<uint8_t>*, bool, int32_t, int32_t, uint8_t*);
template void ApplyIspTone(const PL<uint16_t>*, bool, int32_t, int32_t, uint16_t*);
template void ApplyMonochrome(const PL<uint8_t>*, bool, int32_t, int32_t, uint8_t*);
template void ApplyMonochrome(const PL<uint16_t>*, bool, int32_t, int32_t, uint16_t*);

} // namespace pel
