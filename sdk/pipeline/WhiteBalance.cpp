// White balance: black-body white points, gains and tables, one-shot measurements, bitmap balance.
#include "sdk/pipeline/WhiteBalance.h"

#include "sdk/pipeline/CheckedConvert.h"
#include "sdk/pipeline/ColorAdjust.h"
#include "sdk/pipeline/MeasureArea.h"
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/PlSettings.h"
#include "sdk/pipeline/Statistics.h"
#include "sdk/pipeline/ToneCurves.h"
#include "sdk/pipeline/Vignetting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace pel {

// Turns a colour temperature and tint, three direct gains or a measured area into channel gains,
// and the gains into per-channel lookup tables. The measuring functions reduce their sums to gains
// in WhiteBalanceFinish, which passes them to PL_SetWhiteBalanceFromGains; that and the setters
// store wbGain and then call PL_UpdateWhiteBalanceGain, which multiplies in wbInitGain and swaps
// the tables in. WbTempTintMode decides how gains are kept: 256 is unity beside a temperature and
// tint, while direct gains centre on 128. AwbOnceBitmap stands apart and balances a bitmap in
// place without PL state.
void PlanckianWhitePoint(double t, double rgb[3])
{
    const double a = t * t;
    double x;
    // Chromaticity x is a polynomial in 1/t with a separate fit for each temperature range, and y
    // follows from x. At t = 6500 this gives x of about 0.3128 and y of about 0.3292, close to
    // daylight white.
    if (t <= 4000) {
        x = 2.7475e8 / (a * t) - 985980 / a + 1174.44 / t + 0.145986;
    } else if (t <= 7000) {
        x = 2967800 / a - 4.607e9 / (a * t) + 99.11 / t + 0.244063;
    } else {
        x = 1901800 / a - 2.0064e9 / (a * t) + 247.48 / t + 0.23704;
    }
    const double y = 2.87 * x - 3 * x * x - 0.275;
    const double X = x / y;
    const double Z = (1 - x - y) / y;
    // XYZ to linear sRGB with Y fixed at 1, so the middle column of the matrix appears as bare
    // constants.
    const double r = 3.24071 * X - 1.53726 - 0.498571 * Z;
    const double g = 1.87599 - 0.969258 * X + 0.0415557 * Z;
    const double b = 0.0556352 * X - 0.203996 + 1.05707 * Z;
    const double m = std::max({b, g, r, 0.0});
    rgb[0] = r / m;
    rgb[1] = g / m;
    rgb[2] = b / m;
}

void TempTintToGain(int32_t temp, int32_t tint, int32_t gain[3])
{
    // This pair is neutral by definition and gets exact unity, which the fitted curve need not
    // return. GainToTempTint maps equal gains back to the same pair, so neutral survives a round
    // trip.
    if (temp == 6503 && tint == 1000) {
        gain[0] = gain[1] = gain[2] = 256;
        return;
    }
    temp = std::clamp(temp, 2000, 15000);
    tint = std::clamp(tint, 200, 2500);
    double wp[3];
    PlanckianWhitePoint(temp, wp);
    gain[0] = TruncInt32Or(256 / wp[0], 256);
    // A gain is the reciprocal of the white point in units of 1/256. Tint divides the green of the
    // white point, so 2000 doubles the green gain and 500 halves it.
    gain[1] = TruncInt32Or(256 / (wp[1] / (tint / 1000.0)), 256);
    gain[2] = TruncInt32Or(256 / wp[2], 256);
}

// Inverse of TempTintToGain: blue over red fixes the temperature by bisection, then green fixes
// the tint. A false result can still carry a usable temperature with a tint outside 200 to 2500,
// which PL_SetWhiteBalanceFromGains clamps.
bool GainToTempTint(const int32_t gain[3], int32_t* temp, int32_t* tint)
{
    if (gain[0] == gain[1] && gain[1] == gain[2]) {
        *temp = 6503;
        *tint = 1000;
        return true;
    }
    if (gain[0] <= 0 || gain[1] <= 0 || gain[2] <= 0) {
        // No white point corrects a channel with no gain.
        *temp = 6503;
        *tint = 1000;
        return false;
    }
    double pr = 256.0 / gain[0], pg = 256.0 / gain[1], pb = 256.0 / gain[2];
    const double least = std::min({pr, pg, pb});
    pr /= least;
    pg /= least;
    pb /= least;
    const double target = pb / pr;
    double lo = 2000, hi = 15000, t = 8500;
    double wp[3];
    // Blue over red rises with t, so a ratio above the target moves hi down. The interval of 13000
    // is halved 11 times to about 6.3. A target beyond the range ends beside 2000 or 15000, still
    // inside the limits, which leaves the tint to fail the final check.
    do {
        PlanckianWhitePoint(t, wp);
        if (wp[2] / wp[0] > target) {
            hi = t;
        } else {
            lo = t;
        }
        t = (hi + lo) * 0.5;
    } while (hi - lo > 10);
    *temp = TruncInt32Or(t, 6503);
    *tint = TruncInt32Or((wp[1] / wp[0]) / (pg / pr) * 1000, 0);
    return *temp >= 2000 && *temp <= 15000 && *tint >= 200 && *tint <= 2500;
}

// Folds wbInitGain and wbGain into one scale per channel. Every caller in this file already holds
// TableWrite, so the lock here nests and the callback runs while the caller's lock is still held.
template <typename Sample> void PL_UpdateWhiteBalanceGain(PL<Sample>* pl)
{
    int64_t p[3];
    for (int c = 0; c < 3; ++c) {
        p[c] = static_cast<int64_t>(pl->wbInitGain[c]) * pl->wbGain[c];
    }
    if (p[0] == p[1] && p[1] == p[2]) {
        {
            TableWrite<Sample> lock(*pl);
            pl->wbActive = 0;
        }
        if (pl->hasIsp && pl->callbacks.onWbTable != nullptr) {
            const int32_t neutral[3] = {256, 256, 256};
            pl->callbacks.onWbTable(neutral, pl->callbacks.context, pl);
        }
        return;
    }
    // Dividing by the smallest product, when it is positive, keeps every scale at 1 or more, so
    // full-scale input reaches top in every channel. Products 32768, 16384 and 32768 give scales
    // 2, 1 and 2, and an 8-bit red of 200 saturates at 255.
    const int64_t m = std::min({p[0], p[1], p[2]});
    const uint32_t top = MaxSample<Sample>(pl->bitDepth);
    std::vector<Sample> tables[3];
    for (int c = 0; c < 3; ++c) {
        std::vector<Sample>& t = tables[c];
        t.resize(PL<Sample>::N);
        for (uint32_t i = 0; i < PL<Sample>::N; ++i) {
            t[i] = static_cast<Sample>(i);
        }
        // With a zero or negative product there is no usable ratio, so all three tables remain
        // identity.
        if (m <= 0) {
            continue;
        }
        const double s = static_cast<double>(p[c]) / static_cast<double>(m);
        for (uint32_t i = 0; i <= top; ++i) {
            const double v = i * s;
            t[i] = v > top ? static_cast<Sample>(top) : static_cast<Sample>(v);
        }
    }
    {
        TableWrite<Sample> lock(*pl);
        for (int c = 0; c < 3; ++c) {
            pl->wbLut[c].swap(tables[c]);
        }
        pl->wbActive = 1;
    }
    if (pl->hasIsp && pl->callbacks.onWbTable != nullptr) {
        int32_t q[3] = {256, 256, 256};
        if (m > 0) {
            // The ratios are sent in units of 1/256 and must fit 16 bits. If one does not, all
            // three stay at 256, as limiting one alone would shift the colour.
            bool fits = true;
            int64_t v[3];
            for (int c = 0; c < 3; ++c) {
                v[c] = p[c] * 256 / m;
                fits = fits && v[c] <= 0xFFFF;
            }
            if (fits) {
                for (int c = 0; c < 3; ++c) {
                    q[c] = static_cast<int32_t>(v[c]);
                }
            }
        }
        pl->callbacks.onWbTable(q, pl->callbacks.context, pl);
    }
}
template void PL_UpdateWhiteBalanceGain(PL<uint8_t>*);
template void PL_UpdateWhiteBalanceGain(PL<uint16_t>*);

template <typename Sample> void PL_ApplyWhiteBalance(PL<Sample>* pl, bool paramsGiven)
{
    PlParams& p = pl->params;
    // The whole colour path changes at once for a running frame.
    TableWrite<Sample> lock(*pl);
    PL_RectFromRelative(pl, &pl->aeRectPx, p.aeRect);
    PL_RectFromRelative(pl, &pl->awbRectPx, p.awbRect);
    PL_RectFromRelative(pl, &pl->abbRectPx, p.abbRect);
    if (WbTempTintMode(pl)) {
        TempTintToGain(static_cast<int32_t>(p.wbTemp), static_cast<int32_t>(p.wbTint), pl->wbGain);
    } else {
        // In this mode wbTemp packs two gains, red in the low 16 bits and green in the high, and
        // wbTint holds blue: 0x00800040 means red 64 and green 128. Without paramsGiven the gains
        // already held are kept and only clamped.
        if (paramsGiven) {
            pl->wbGain[0] = static_cast<int32_t>(p.wbTemp & 0xFFFF);
            pl->wbGain[1] = static_cast<int32_t>(p.wbTemp >> 16);
            pl->wbGain[2] = static_cast<int32_t>(p.wbTint);
        }
        for (int32_t& g : pl->wbGain) {
            g = std::clamp(g, 1, 255);
        }
    }
    PL_BuildLevelLut(pl);
    PL_UpdateWhiteBalanceGain(pl);
    PL_BuildHsbMatrix(pl);
    PL_UpdateLut(pl);
    if (p.vignetEnable) {
        PL_RebuildVignetCache(pl);
    }
}
template void PL_ApplyWhiteBalance(PL<uint8_t>*, bool);
template void PL_ApplyWhiteBalance(PL<uint16_t>*, bool);

template <typename Sample>
void WhiteBalanceInit(PL<Sample>* pl, const Sample* rawFrame, const PlRect* frameRoi, uint8_t bin)
{
    MeasureArea a;
    if (rawFrame == nullptr || !AreaOf("WhiteBalanceInit", RectOf(pl, &PL<Sample>::awbRectPx),
                                       pl->rawWidth, pl->rawHeight, frameRoi, &a)) {
        return;
    }
    // With an ISP the sums are read, not computed: they are trailer words 3 to 5 behind the last
    // sample of the frame. This comes before BinArea because offset and count use the unbinned
    // size.
    if (pl->hasIsp) {
        const uint8_t* t = reinterpret_cast<const uint8_t*>(rawFrame) +
                           static_cast<std::size_t>(a.width) * a.height * sizeof(Sample);
        const double s[3] = {static_cast<double>(TrailerWord(t, 3)),
                             static_cast<double>(TrailerWord(t, 4)),
                             static_cast<double>(TrailerWord(t, 5))};
        if (TraceOn()) {
            LogPrintf("%s: %f, %f, %f", "WhiteBalanceInit", s[0], s[1], s[2]);
        }
        const auto count = static_cast<uint32_t>((a.right - a.left) * (a.bottom - a.top));
        WhiteBalanceFinish(pl, s[0], s[1], s[2], count, count, count);
        return;
    }
    BinArea(&a, bin);
    // Colours follow the Bayer pattern of the frame's own origin.
    const uint8_t pattern = FramePattern(pl, frameRoi);
    double sum[3] = {};
    uint32_t count[3] = {};
    for (int32_t y = a.top; y < a.bottom; ++y) {
        // The area counts rows from the top while the buffer holds the bottom row first, so with
        // height 1080 row 0 is read at 1079.
        const int32_t s = a.height - 1 - y;
        const Sample* row = rawFrame + static_cast<std::size_t>(s) * a.width;
        for (int32_t x = a.left; x < a.right; ++x) {
            // Each site carries one colour, so every colour needs its own count; in a Bayer mosaic
            // green has about twice the sites of red or blue.
            const int c = SiteColour(pl, pattern, x, s);
            sum[c] += row[x];
            ++count[c];
        }
    }
    WhiteBalanceFinish(pl, sum[0], sum[1], sum[2], count[0], count[1], count[2]);
}
template void WhiteBalanceInit(PL<uint8_t>*, const uint8_t*, const PlRect*, uint8_t);
template void WhiteBalanceInit(PL<uint16_t>*, const uint16_t*, const PlRect*, uint8_t);

void WhiteBalanceInitBmp(PL8* pl, const uint8_t* rgbFrame, const PlRect* frameRoi, uint8_t bin,
                         const uint8_t* rawFrame)
{
    MeasureArea a;
    if (!AreaOf("WhiteBalanceInitBmp", RectOf(pl, &PL8::awbRectPx), pl->rawWidth, pl->rawHeight,
                frameRoi, &a)) {
        return;
    }
    // Here the trailer sits behind a raw frame of 2 bytes per sample although the bitmap is 8-bit,
    // so rawFrame is required and rgbFrame is not read.
    if (pl->hasIsp) {
        if (rawFrame == nullptr) {
            return;
        }
        const uint8_t* t = rawFrame + static_cast<std::size_t>(a.width) * a.height * 2;
        const double s[3] = {static_cast<double>(TrailerWord(t, 3)),
                             static_cast<double>(TrailerWord(t, 4)),
                             static_cast<double>(TrailerWord(t, 5))};
        if (TraceOn()) {
            LogPrintf("%s: %f, %f, %f", "WhiteBalanceInitBmp", s[0], s[1], s[2]);
        }
        const auto count = static_cast<uint32_t>((a.right - a.left) * (a.bottom - a.top));
        WhiteBalanceFinish(pl, s[0], s[1], s[2], count, count, count);
        return;
    }
    if (rgbFrame == nullptr) {
        return;
    }
    BinArea(&a, bin);
    const uint32_t n = pl->bytesPerPixel;
    const std::size_t stride = Stride8(static_cast<uint32_t>(a.width), n);
    const int ir = pl->colorBgr ? 2 : 0;
    const int ib = pl->colorBgr ? 0 : 2;
    double sum[3] = {};
    uint32_t count = 0;
    for (int32_t y = a.top; y < a.bottom; ++y) {
        const uint8_t* row = rgbFrame + static_cast<std::size_t>(a.height - 1 - y) * stride;
        for (int32_t x = a.left; x < a.right; ++x) {
            const uint8_t* px = row + static_cast<std::size_t>(x) * n;
            sum[0] += px[ir];
            sum[1] += px[1];
            sum[2] += px[ib];
            ++count;
        }
    }
    WhiteBalanceFinish(pl, sum[0], sum[1], sum[2], count, count, count);
}

// Finds red and blue gains that bring the channel means to green, with green fixed at 256. Means
// of 50, 100 and 80 with equal initial gains give 512, 256 and 320.
template <typename Sample>
void WhiteBalanceFinish(PL<Sample>* pl, double sumR, double sumG, double sumB, uint32_t countR,
                        uint32_t countG, uint32_t countB)
{
    double mR = sumR / countR;
    const double mG = sumG / countG;
    const double mB = sumB / countB;
    const double eps = 1.0 / 8388608.0;
    // A nearly empty red or blue makes the ratio meaningless. The tiny mR then pushes the red gain
    // past 32 bits when green is, say, 100, and the -1 fallback leads to neutral gains.
    if (mR <= eps || mB <= eps) {
        mR = 1e-10;
    }
    // The tables multiply wbGain by wbInitGain, so the initial gains are divided out here to make
    // the products balance.
    const double k = pl->wbInitGain[1] * mG / 256 * 256;
    // A channel without samples (NaN), or a gain that does not fit, counts as negative.
    int32_t gR = TruncInt32Or(k / (pl->wbInitGain[0] * mR / 256), -1);
    int32_t gB = TruncInt32Or(k / (pl->wbInitGain[2] * mB / 256), -1);
    if (gR <= 0 || gB <= 0) {
        gR = gB = 256;
    }
    const int32_t g[3] = {gR, 256, gB};
    PL_SetWhiteBalanceFromGains(pl, g);
}
template void WhiteBalanceFinish(PL<uint8_t>*, double, double, double, uint32_t, uint32_t,
                                 uint32_t);
template void WhiteBalanceFinish(PL<uint16_t>*, double, double, double, uint32_t, uint32_t,
                                 uint32_t);

template <typename Sample> void PL_SetWhiteBalanceFromGains(PL<Sample>* pl, const int32_t gain[3])
{
    int32_t g[3] = {gain[0], gain[1], gain[2]};
    PlParams& p = pl->params;
    TableWrite<Sample> lock(*pl);
    if (WbTempTintMode(pl)) {
        int32_t temp = 6503, tint = 1000;
        // Gains that correspond to a valid pair are kept as measured. Otherwise the pair is
        // clamped and the gains recomputed from it, so the stored temperature and tint describe
        // the gains in use.
        if (!GainToTempTint(g, &temp, &tint)) {
            temp = std::clamp(temp, 2000, 15000);
            tint = std::clamp(tint, 200, 2500);
            TempTintToGain(temp, tint, g);
        }
        p.wbTemp = static_cast<uint32_t>(temp);
        p.wbTint = static_cast<uint32_t>(tint);
        std::copy(g, g + 3, pl->wbGain);
        PL_UpdateWhiteBalanceGain(pl);
        if (pl->settings != nullptr) {
            pl->settings->PutInt("WhiteBalanceTemp", temp);
            pl->settings->PutInt("WhiteBalanceTint", tint);
        }
        return;
    }
    // Direct gains are scaled so the largest becomes 128, with mx / 2 rounding to nearest: 512,
    // 256 and 320 become 128, 64 and 80, saved in the settings as 0, -64 and -48.
    const int32_t mx = std::max({g[0], g[1], g[2]});
    if ((g[0] == g[1] && g[1] == g[2]) || mx <= 0) {
        g[0] = g[1] = g[2] = 128;
    } else {
        for (int32_t& v : g) {
            v = v <= 0 ? 0
                       : static_cast<int32_t>(
                             std::min<int64_t>((int64_t{v} * 128 + mx / 2) / mx, 128));
        }
    }
    std::copy(g, g + 3, pl->wbGain);
    PL_UpdateWhiteBalanceGain(pl);
    if (pl->settings != nullptr) {
        pl->settings->PutInt("WBGainR", g[0] - 128);
        pl->settings->PutInt("WBGainG", g[1] - 128);
        pl->settings->PutInt("WBGainB", g[2] - 128);
    }
}
template void PL_SetWhiteBalanceFromGains(PL<uint8_t>*, const int32_t[3]);
template void PL_SetWhiteBalanceFromGains(PL<uint16_t>*, const int32_t[3]);

// Reports the balance in the form the mode uses: the stored temperature and tint, or the gains as
// offsets from 128.
template <typename Sample> void NotifyWhiteBalance(PL<Sample>* pl)
{
    const PlCallbacks& cb = pl->callbacks;
    if (WbTempTintMode(pl)) {
        if (cb.onTempTint != nullptr) {
            cb.onTempTint(static_cast<int32_t>(pl->params.wbTemp),
                          static_cast<int32_t>(pl->params.wbTint), cb.context, pl);
        }
        return;
    }
    if (cb.onWbGain != nullptr) {
        const int32_t g[3] = {pl->wbGain[0] - 128, pl->wbGain[1] - 128, pl->wbGain[2] - 128};
        cb.onWbGain(g, cb.context);
    }
}
template void NotifyWhiteBalance(PL<uint8_t>*);
template void NotifyWhiteBalance(PL<uint16_t>*);

template <typename Sample>
bool PL_SetWhiteBalanceTempTint(PL<Sample>* pl, int32_t temp, int32_t tint)
{
    if (temp < 2000 || temp > 15000 || tint < 200 || tint > 2500) {
        return false;
    }
    if (TraceOn()) {
        LogPrintf("%s: %d, %d", "PL_SetWhiteBalanceTempTint", temp, tint);
    }
    // A sensor without colour accepts a valid pair but stores nothing, so the caller still sees
    // success.
    if (!pl->colorSensor) {
        return true;
    }
    TableWrite<Sample> lock(*pl);
    pl->params.wbTemp = static_cast<uint32_t>(temp);
    pl->params.wbTint = static_cast<uint32_t>(tint);
    TempTintToGain(temp, tint, pl->wbGain);
    PL_UpdateWhiteBalanceGain(pl);
    if (pl->settings != nullptr) {
        pl->settings->PutInt("WhiteBalanceTemp", temp);
        pl->settings->PutInt("WhiteBalanceTint", tint);
    }
    return true;
}
template bool PL_SetWhiteBalanceTempTint(PL<uint8_t>*, int32_t, int32_t);
template bool PL_SetWhiteBalanceTempTint(PL<uint16_t>*, int32_t, int32_t);

template <typename Sample> void PL_SetWhiteBalanceGain(PL<Sample>* pl, const int32_t gain[3])
{
    if (TraceOn()) {
        LogPrintf("%s: %d, %d, %d", "PL_SetWhiteBalanceGain", gain[0], gain[1], gain[2]);
    }
    if (!pl->colorSensor) {
        return;
    }
    static const char* const keys[3] = {"WBGainR", "WBGainG", "WBGainB"};
    TableWrite<Sample> lock(*pl);
    for (int c = 0; c < 3; ++c) {
        // Offsets -127, 0 and 127 become gains 1, 128 and 255, the range PL_ApplyWhiteBalance
        // enforces for direct gains. params is not updated, so a later PL_ApplyWhiteBalance with
        // paramsGiven replaces these gains.
        const int32_t v = std::clamp(gain[c], -127, 127);
        if (pl->settings != nullptr) {
            pl->settings->PutInt(keys[c], v);
        }
        pl->wbGain[c] = v + 128;
    }
    PL_UpdateWhiteBalanceGain(pl);
}
template void PL_SetWhiteBalanceGain(PL<uint8_t>*, const int32_t[3]);
template void PL_SetWhiteBalanceGain(PL<uint16_t>*, const int32_t[3]);

// Null resets the initial gains to 256. wbGain keeps its value, so the tables must be rebuilt for
// the new products.
template <typename Sample> void PL_SetWbInitGain(PL<Sample>* pl, const uint32_t gain[3])
{
    TableWrite<Sample> lock(*pl);
    for (int c = 0; c < 3; ++c) {
        pl->wbInitGain[c] = gain != nullptr ? gain[c] : 256u;
    }
    PL_UpdateWhiteBalanceGain(pl);
}
template void PL_SetWbInitGain(PL<uint8_t>*, const uint32_t[3]);
template void PL_SetWbInitGain(PL<uint16_t>*, const uint32_t[3]);

// Measures the rectangle, then scales the whole bitmap so that the measured mean becomes grey.
// Returns 0 after balancing and 1 when the pixels were left untouched, which includes an area that
// is already neutral. The rectangle counts rows from the top and is cut to the bitmap.
int32_t AwbOnceBitmap(uint8_t* data, int32_t width, int32_t height, int32_t left, int32_t top,
                      int32_t right, int32_t bottom, int32_t bitDepth)
{
    if (data == nullptr || width <= 0 || height <= 0 || bitDepth > 16) {
        return 1;
    }
    const bool deep = bitDepth > 8;
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, rounded up to 16 bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) * (deep ? 48 : 24) + 31) / 32 * 4;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    if (right <= left || bottom <= top) {
        return 1;
    }
    auto sample = [&](int32_t row, int32_t x, int c) -> uint32_t {
        const uint8_t* r = data + static_cast<std::size_t>(row) * stride;
        if (!deep) {
            return r[3 * static_cast<std::size_t>(x) + c];
        }
        uint16_t v;
        // The copy avoids reading a uint16_t through a pointer that may not be aligned.
        std::memcpy(&v, r + 6 * static_cast<std::size_t>(x) + 2 * c, 2);
        return v;
    };
    double sum[3] = {}; // blue, green, red as stored
    for (int32_t y = top; y < bottom; ++y) {
        const int32_t row = height - 1 - y;
        for (int32_t x = left; x < right; ++x) {
            for (int c = 0; c < 3; ++c) {
                sum[c] += sample(row, x, c);
            }
        }
    }
    const double c = static_cast<double>(right - left) * (bottom - top);
    double mR = sum[2] / c;
    const double mG = sum[1] / c;
    const double mB = sum[0] / c;
    const double eps = 1.0 / 8388608.0;
    if (mR <= eps || mB <= eps) {
        mR = 1e-10;
    }
    const int32_t gR = TruncInt32Or(mG * 256 / mR, -1);
    const int32_t gB = TruncInt32Or(mG * 256 / mB, -1);
    if (gR <= 0 || gB <= 0 || (gR == 256 && gB == 256)) {
        return 1;
    }
    // The smallest gain becomes scale 1, so no channel is darkened and full white stays white.
    // Gains of 128 for red and 320 for blue give red 1, green 2 and blue 2.5.
    const double u = std::min({gR, 256, gB});
    const double scale[3] = {gB / u, 256 / u, gR / u}; // blue, green, red
    const uint32_t max = deep ? (1u << bitDepth) - 1 : 255u;
    // Tables cover every value a stored sample can take; values above the depth saturate.
    const uint32_t entries = deep ? 65536u : 256u;
    std::vector<uint16_t> tables[3];
    for (int k = 0; k < 3; ++k) {
        tables[k].resize(entries);
        for (uint32_t i = 0; i < entries; ++i) {
            const double v = i * scale[k];
            tables[k][i] = static_cast<uint16_t>(v > max ? max : static_cast<uint32_t>(v));
        }
    }
    // Row order does not matter here, as every row goes through the same tables; padding bytes are
    // not touched.
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* r = data + static_cast<std::size_t>(row) * stride;
        for (int32_t x = 0; x < width; ++x) {
            for (int k = 0; k < 3; ++k) {
                if (deep) {
                    uint8_t* s = r + 6 * static_cast<std::size_t>(x) + 2 * k;
                    uint16_t v;
                    std::memcpy(&v, s, 2);
                    v = tables[k][v];
                    std::memcpy(s, &v, 2);
                } else {
                    uint8_t* s = r + 3 * static_cast<std::size_t>(x) + k;
                    *s = static_cast<uint8_t>(tables[k][*s]);
                }
            }
        }
    }
    return 0;
}

} // namespace pel
