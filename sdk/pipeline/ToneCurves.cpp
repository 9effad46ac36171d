// Tone table (contrast, brightness, gamma, curve), level tables, tone curves and their stages.
// First, so that every function of this file, library templates included, is compiled
// with the same vectoriser settings (mixed settings block inlining).
#include "sdk/pipeline/SimdClones.h"

#include "sdk/pipeline/ToneCurves.h"

#include "sdk/pipeline/ByteTableSimd.h"
#include "sdk/pipeline/FixedToneCurve.h"
#include "sdk/pipeline/PlServices.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

namespace pel {
namespace {

// Builds the lookup tables for tone and levels and runs images through them. CalcToneCurveT folds
// contrast, brightness, gamma and an optional curve into one table; PL_UpdateLut chooses depth and
// curve, then swaps the result into toneLut, hands it to the onToneLut callback, or does both.
// PL_BuildLevelLut takes its table size from toneLut, so toneLut must have its full size first.
// Tables in the pipeline are replaced by swaps under TableWrite, whereas ApplyToneTable and
// ApplyLevelLuts take plain pointers and lock nothing, so their callers must keep the tables in
// place.
template <typename T> const char* DumpFormat();
// Each format takes the name and then eight pairs of index and value, in the order DumpLine passes
// them.
template <> const char* DumpFormat<uint8_t>()
{
    return "%s: [%u] = %hhu, [%u] = %hhu, [%u] = %hhu, [%u] = %hhu, [%u] = %hhu, [%u] = %hhu, "
           "[%u] = %hhu, [%u] = %hhu";
}
template <> const char* DumpFormat<uint16_t>()
{
    return "%s: [%u] = %hu, [%u] = %hu, [%u] = %hu, [%u] = %hu, [%u] = %hu, [%u] = %hu, "
           "[%u] = %hu, [%u] = %hu";
}

// One log line of eight entries from start; entries past tmax are not read.
template <typename T> void DumpLine(const char* name, const T* table, uint32_t start, uint32_t tmax)
{
    uint32_t v[8];
    for (uint32_t k = 0; k < 8; ++k) {
        // A short line is padded with zeros: with tmax 3, entries 4 to 7 are logged as 0.
        v[k] = start + k <= tmax ? table[start + k] : 0;
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat"
    LogPrintf(DumpFormat<T>(), name, start, v[0], start + 1, v[1], start + 2, v[2], start + 3, v[3],
              start + 4, v[4], start + 5, v[5], start + 6, v[6], start + 7, v[7]);
#pragma GCC diagnostic pop
}

template <typename T> void DumpLutT(const char* name, const T* table, uint32_t tmax)
{
    // Both flags are required, so the table log alone does not flood the output with whole tables.
    if ((PrivateFlags() & kFlagLutLog) == 0 || (PrivateFlags() & kFlagVerboseLog) == 0) {
        return;
    }
    // TraceOn is asked again before each line, so a long dump stops soon after tracing is switched
    // off.
    for (uint32_t start = 0; start <= tmax && TraceOn(); start += 8) {
        DumpLine(name, table, start, tmax);
    }
}

// Fills out[0..tmax] by chaining tables: contrast, then brightness, then gamma, then the curve if
// there is one. Every intermediate entry is kept within 0..tmax because it is the index into the
// next table. A curve must therefore have at least tmax + 1 entries.
template <typename T>
void CalcToneCurveT(T* out, uint8_t bitDepth, uint32_t tmax, int32_t contrast, int32_t brightness,
                    int32_t gamma, const T* curve)
{
    if ((PrivateFlags() & kFlagExtraTrace) && TraceOn()) {
        LogPrintf("%s: bitdepth = %hhu, con = %d, bri = %d, gmm = %d, curve = %d, tmax = %u",
                  "CalcToneCurveLut", bitDepth, contrast, brightness, gamma,
                  curve != nullptr ? 1 : 0, tmax);
    }
    std::vector<T> c(tmax + 1), b(tmax + 1), g(tmax + 1);
    const double dmax = tmax;
    for (uint32_t i = 0; i <= tmax; ++i) {
        if (contrast == 0) {
            c[i] = static_cast<T>(i);
            continue;
        }
        const double y = i + (i - (tmax + 1) * 0.5 * contrast) / 255;
        // The clamp comes before the cast because converting a double outside the range of T is
        // undefined.
        c[i] = y > dmax ? static_cast<T>(tmax) : (y < 0 ? T(0) : static_cast<T>(y));
    }
    DumpLutT("LutContrast", c.data(), tmax);
    const int32_t bb = 2 * brightness;
    int64_t running = 0;
    for (uint32_t i = 0; i <= tmax; ++i) {
        if (bb == 0) {
            b[i] = static_cast<T>(i);
        } else if (bb > 0) {
            // This equals i x 255 / (255 - bb), a gain that leaves black at 0. Brightness 50 gives
            // bb = 100 and a factor of 1.645, so entry 100 becomes 164. From brightness 128 on the
            // divisor is negative and all entries clamp to 0.
            const double y = (255.0 / (255 - bb) - 1) * i + i;
            b[i] = y > dmax ? static_cast<T>(tmax) : (y < 0 ? T(0) : static_cast<T>(y));
        } else {
            // At entry i, running holds bb x i, so this is a gain below 1 in integers. Brightness
            // -50 gives bb = -100; at i = 100 running is -10000, the division truncates to -39 and
            // the entry is 61.
            const int64_t y = static_cast<int64_t>(i) + running / 255;
            running += bb;
            b[i] = y > static_cast<int64_t>(tmax) ? static_cast<T>(tmax)
                                                  : static_cast<T>(y < 0 ? 0 : y);
        }
    }
    DumpLutT("LutBright", b.data(), tmax);
    const double gexp = gamma / 100.0;
    for (uint32_t i = 0; i <= tmax; ++i) {
        if (gamma == 100) {
            g[i] = static_cast<T>(i);
            continue;
        }
        // The index is scaled to 0..1, raised to gamma / 100 and scaled back, so values above 100
        // darken the midtones. Gamma 200 at 8 bits turns 128 into 64, while 0 and 255 stay put.
        // The result cannot be negative, so only the top is clamped.
        const double y = std::pow(i / dmax, gexp) * dmax;
        g[i] = y > dmax ? static_cast<T>(tmax) : static_cast<T>(y);
    }
    DumpLutT("LutGamma", g.data(), tmax);
    if (curve != nullptr) {
        DumpLutT("CurveLut", curve, tmax);
    }
    for (uint32_t i = 0; i <= tmax; ++i) {
        // The stages are not interchangeable, since each one clips and rounds what the one before
        // it left.
        const T v = g[b[c[i]]];
        out[i] = curve != nullptr ? curve[v] : v;
    }
    DumpLutT("FinalLut", out, tmax);
}

// A rational approximation of the ACES filmic curve. It is 0 at 0 and approaches 2.51 / 2.43,
// about 1.03, for large x, which is why the callers clamp it to 1.
double Aces(double x)
{
    return x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14);
}
double Clamp01(double v)
{
    return std::min(std::max(v, 0.0), 1.0);
}

// Fills out[0..n] from inputs running evenly from g up to a. Each curve value is placed on a log
// scale between those of the two ends, so t falls from 1 at entry 0 to 0 at entry n. The clamped
// curve values at g and a must be above 0 and differ, otherwise the logarithms or the division by
// e - l give no usable number.
template <typename T>
void GenerateAcesT(double a, double b, double c, uint32_t bits, uint32_t n, T* out)
{
    const double e = std::log10(std::min(std::max(Aces(a), 0.0), 1.0));
    const double g = a * c / 255;
    const double l = std::log10(Clamp01(Aces(g)));
    // This linear value times 12.92 is 1/255, so with b = 1 the first entry lands about one 8-bit
    // step above black. A larger b pushes the dark end lower.
    const double f = std::log10(0.0003035269835488375);
    for (uint32_t i = 0; i <= n; ++i) {
        const double x = static_cast<double>(i) / n * (a - g) + g;
        const double y = Clamp01(Aces(x));
        const double t = (e - std::log10(y)) / (e - l);
        const double r = Clamp01(std::pow(10.0, t * f * b));
        double value;
        // Values within rounding error of 1 are set to exactly 1. Otherwise the encoding below
        // could end a hair under 1 and the truncating cast would turn the last entry into n - 1.
        if (r + 2.220446049250313e-16 >= 1) {
            value = 1;
        } else if (r <= 0.0031308) {
            // The standard sRGB encoding: linear near black, a power of 1/2.4 above. For r = 0.5
            // the second branch gives 0.735, which is entry value 187 at n = 255.
            value = Clamp01(12.92 * r);
        } else {
            value = Clamp01(1.055 * std::pow(r, 0.4166666666666667) - 0.055);
        }
        out[i] = static_cast<T>(n * value);
    }
    if (PrivateFlags() & kFlagLutLog) {
        if (TraceOn()) {
            LogPrintf("%s: %f, %f, %f, bits = %d", "GenerateACESCurve", a, b, c,
                      static_cast<int>(bits));
        }
        const uint32_t limit = sizeof(T) == 1 ? 255 : n;
        for (uint32_t start = 0; start < limit && TraceOn(); start += 8) {
            DumpLine("GenerateACESCurve", out, start, n);
        }
    }
}

template <typename S> uint32_t TmaxOf(uint32_t bitDepth)
{
    return MaxSample<S>(bitDepth);
}

// Entries past tmax repeat the last one, so samples above the bit depth's maximum map like the
// maximum instead of reading stale entries.
template <typename S> void FillAbove(std::vector<S>& table, uint32_t tmax)
{
    if (tmax + 1 < table.size()) {
        std::fill(table.begin() + tmax + 1, table.end(), table[tmax]);
    }
}

} // namespace

void CalcToneCurveLut(uint8_t* out, uint8_t bitDepth, int32_t contrast, int32_t brightness,
                      int32_t gamma, const uint8_t* curve)
{
    // A depth outside 1 to 8 leaves out unchanged. Otherwise 2^bitDepth entries are written: depth
    // 6 gives tmax 63.
    if (out == nullptr || bitDepth < 1 || bitDepth > 8) {
        return;
    }
    CalcToneCurveT<uint8_t>(out, bitDepth, 255u >> (8 - bitDepth), contrast, brightness, gamma,
                            curve);
}

void CalcToneCurveLut(uint16_t* out, uint8_t bitDepth, int32_t contrast, int32_t brightness,
                      int32_t gamma, const uint16_t* curve)
{
    // This overload starts at 9 bits; a depth of 8 or less leaves out unchanged even though the
    // samples would fit. Depth 12 gives tmax 4095.
    if (out == nullptr || bitDepth < 9 || bitDepth > 16) {
        return;
    }
    CalcToneCurveT<uint16_t>(out, bitDepth, 65535u >> (16 - bitDepth), contrast, brightness, gamma,
                             curve);
}

void GenerateACESCurve(double a, double b, double c, uint8_t* out)
{
    GenerateAcesT<uint8_t>(a, b, c, 8, 255, out);
}

void GenerateACESCurve(double a, double b, double c, uint32_t bits, uint16_t* out)
{
    // out needs room for 2^bits entries, 1024 for 10 bits. Other depths write nothing.
    if (bits < 1 || bits > 16) {
        return;
    }
    GenerateAcesT<uint16_t>(a, b, c, bits, (1u << bits) - 1, out);
}

void DumpLut(const char* name, const uint8_t* table, uint32_t tmax)
{
    DumpLutT(name, table, tmax);
}
void DumpLut(const char* name, const uint16_t* table, uint32_t tmax)
{
    DumpLutT(name, table, tmax);
}

// Picks the curve for a depth in a fixed order: the pipeline's own curve if it is long enough,
// then the fixed curve, then the ACES table. The fixed curve wins when both option bits are set,
// and with neither the result is empty. The result can point into the pipeline's vectors, so it
// must not outlive a change to them. The depth is a parameter because PL_UpdateLut also asks for
// maxBitDepth.
template <typename Sample> ToneTableRef ToneTableFor(const PL<Sample>* pl, uint32_t bitDepth)
{
    ToneTableRef ref;
    const uint32_t options = pl->params.options;
    if ((options & (kOptToneFixed | kOptToneAces)) == 0) {
        return ref;
    }
    if (bitDepth == 8) {
        if (pl->curve8.size() >= 256) {
            ref.t8 = pl->curve8.data();
            ref.count = static_cast<uint32_t>(pl->curve8.size());
        } else if (options & kOptToneFixed) {
            ref.t8 = FixedToneCurve8();
            ref.count = 256;
        } else {
            ref.t8 = pl->acesTable8.data();
            ref.count = 256;
        }
        return ref;
    }
    // Depth 12 needs 4096 entries. A depth outside 1 to 16 gives 0, which rules out curve16.
    const std::size_t needed = bitDepth >= 1 && bitDepth <= 16 ? (std::size_t{1} << bitDepth) : 0;
    if (needed != 0 && pl->curve16.size() >= needed) {
        ref.t16 = pl->curve16.data();
        ref.count = static_cast<uint32_t>(pl->curve16.size());
    } else if (options & kOptToneFixed) {
        ref.t16 = FixedToneCurveDeep(bitDepth);
        ref.count = FixedToneCurveDeepCount(bitDepth);
    } else if (!pl->acesTable16.empty()) {
        // The length is not compared with the depth here. CurveOf16 rejects a table that is too
        // short, and ApplyToneTable limits the index to the last entry.
        ref.t16 = pl->acesTable16.data();
        ref.count = static_cast<uint32_t>(pl->acesTable16.size());
    }
    return ref;
}
template ToneTableRef ToneTableFor(const PL<uint8_t>*, uint32_t);
template ToneTableRef ToneTableFor(const PL<uint16_t>*, uint32_t);

namespace {

// A curve for the tone table only when it covers every entry up to tmax.
const uint8_t* CurveOf8(const ToneTableRef& ref, uint32_t tmax)
{
    return ref.t8 != nullptr && ref.count > tmax ? ref.t8 : nullptr;
}
const uint16_t* CurveOf16(const ToneTableRef& ref, uint32_t tmax)
{
    return ref.t16 != nullptr && ref.count > tmax ? ref.t16 : nullptr;
}

void BuildOwnTable(std::vector<uint8_t>& lut, uint8_t bitDepth, const PlParams& p,
                   const uint8_t* curve)
{
    CalcToneCurveLut(lut.data(), bitDepth, p.contrast, p.brightness, p.gamma, curve);
}
void BuildOwnTable(std::vector<uint16_t>& lut, uint8_t bitDepth, const PlParams& p,
                   const uint16_t* curve)
{
    CalcToneCurveLut(lut.data(), bitDepth, p.contrast, p.brightness, p.gamma, curve);
}

} // namespace

// Rebuilds the tone table after a parameter change, along one of three paths: a table without a
// curve, a deep table that goes only to the callback, or a table with the curve folded in that is
// published here.
template <typename Sample> void PL_UpdateLut(PL<Sample>* pl)
{
    const PlParams& p = pl->params;
    const uint32_t tmax = TmaxOf<Sample>(pl->bitDepth);
    // The table is built aside and swapped in, so a running frame never sees it half-built.
    std::vector<Sample> lut(PL<Sample>::N);
    // The swap only exchanges buffers, so the lock is held briefly. The old table ends up in lut
    // and is freed when the function returns, after the lock is gone.
    auto publish = [pl, &lut] {
        TableWrite<Sample> lock(*pl);
        pl->toneLut.swap(lut);
    };
    // No curve is folded in on this path. Without a processor, StillStages runs the curve as a
    // step of its own after the levels.
    if (!pl->hasIsp || pl->ispNoLut) {
        BuildOwnTable(lut, pl->bitDepth, p, static_cast<const Sample*>(nullptr));
        FillAbove(lut, tmax);
        publish();
        return;
    }
    // While the picture is summed the table is applied to the sum here, and the processor keeps
    // its identity table.
    if (pl->bitDepth == 8 && pl->maxBitDepth > 8 && !pl->toneAfterSum) {
        // Here the pipeline works at 8 bits while maxBitDepth is deeper, so the table is computed
        // at the deeper depth: 12 bits give 4096 entries. toneLut is not touched on this path.
        const uint32_t deepMax = 65535u >> (16 - pl->maxBitDepth);
        std::vector<uint16_t> deep(deepMax + 1);
        const ToneTableRef ref =
            pl->acesEnabled ? ToneTableFor(pl, pl->maxBitDepth) : ToneTableRef{};
        CalcToneCurveLut(deep.data(), pl->maxBitDepth, p.contrast, p.brightness, p.gamma,
                         CurveOf16(ref, deepMax));
        // deep is a local vector, so the pointer is valid only during the call.
        if (pl->callbacks.onToneLut != nullptr) {
            pl->callbacks.onToneLut(deep.data(), pl->callbacks.context);
        }
        return;
    }
    const ToneTableRef ref = pl->acesEnabled ? ToneTableFor(pl, pl->bitDepth) : ToneTableRef{};
    if constexpr (sizeof(Sample) == 1) {
        BuildOwnTable(lut, pl->bitDepth, p, CurveOf8(ref, tmax));
    } else {
        BuildOwnTable(lut, pl->bitDepth, p, CurveOf16(ref, tmax));
    }
    FillAbove(lut, tmax);
    // This has to come before publish, because after the swap lut holds the previous table. It
    // also keeps the callback outside the table lock.
    if (!pl->toneAfterSum && pl->callbacks.onToneLut != nullptr) {
        pl->callbacks.onToneLut(lut.data(), pl->callbacks.context);
    }
    publish();
}
template void PL_UpdateLut(PL<uint8_t>*);
template void PL_UpdateLut(PL<uint16_t>*);

// Builds four tables that stretch the range low..high to the full sample range. Levels are given
// on the 8-bit scale whatever the depth.
template <typename Sample> void PL_BuildLevelLut(PL<Sample>* pl)
{
    const uint32_t depth = pl->bitDepth;
    const uint32_t tmax = TmaxOf<Sample>(depth);
    const uint32_t up = depth > 8 ? depth - 8 : 0;
    std::vector<Sample> channel[4];
    for (int k = 0; k < 4; ++k) {
        int32_t low = pl->params.levelLow[k];
        int32_t high = pl->params.levelHigh[k];
        // An empty or reversed range is replaced by the full one, which also keeps the divisor
        // below above 0.
        if (high <= low) {
            low = 0;
            high = 255;
        }
        channel[k].resize(pl->toneLut.size());
        // Only the offset needs scaling to the sample depth: a low of 16 becomes 256 at 12 bits.
        // The gain is a ratio and stays the same.
        const int64_t lowScaled = static_cast<int64_t>(low) << up;
        for (uint32_t i = 0; i <= tmax; ++i) {
            // With levels 16 to 235 at 8 bits, sample 128 becomes 112 x 255 / 219 = 130. Samples
            // below low give 0 and those above high are cut to tmax.
            const double v =
                std::max<int64_t>(0, static_cast<int64_t>(i) - lowScaled) * 255.0 / (high - low);
            channel[k][i] = v > tmax ? static_cast<Sample>(tmax) : static_cast<Sample>(v);
        }
        FillAbove(channel[k], tmax);
    }
    const bool bgr = pl->colorBgr != 0;
    // Entry 3 of the level parameters becomes table 0, the mono one. With bgr the outer colour
    // tables trade places, and ApplyLevelLuts trades them back, so parameter k acts on sample k of
    // a pixel in both orders. The tables must be rebuilt when colorBgr changes.
    std::vector<Sample> tables[4] = {channel[3], channel[bgr ? 2 : 0], channel[1],
                                     channel[bgr ? 0 : 2]};
    // All four tables change under one lock, so a reader holding it never combines old and new
    // levels.
    TableWrite<Sample> lock(*pl);
    for (int k = 0; k < 4; ++k) {
        pl->levelLut[k].swap(tables[k]);
    }
}
template void PL_BuildLevelLut(PL<uint8_t>*);
template void PL_BuildLevelLut(PL<uint16_t>*);

namespace {

// p[i] = table[p[i]]; a table that covers every value of the sample type needs no limit.
void MapRun(const uint8_t* table, uint32_t last, uint8_t* p, std::size_t n)
{
    // A byte cannot index past entry 255, so a full table needs no clamp and can use the vector
    // versions, the widest first.
    if (last >= 255) {
        const CpuFeatures& cpu = GetCpuFeatures();
        if (cpu.avx512vbmi) {
            MapBytesVbmi(table, p, n);
            return;
        }
        if (cpu.avx2) {
            MapBytesAvx2(table, p, n);
            return;
        }
        // The 128-bit form of the shuffles measured slower than the plain table read.
        for (std::size_t i = 0; i < n; ++i) {
            p[i] = table[p[i]];
        }
        return;
    }
    // Shorter tables send larger samples to their last entry: with 64 entries, sample 200 reads
    // entry 63.
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = table[std::min<uint32_t>(p[i], last)];
    }
}
void MapRun(const uint16_t* table, uint32_t last, uint16_t* p, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = table[std::min<uint32_t>(p[i], last)];
    }
}

} // namespace

// Maps the samples in place. A null table or a count of 0 leaves the image alone, so StillStages
// can pass an empty table reference straight on.
template <typename Sample>
void ApplyToneTable(const Sample* table, uint32_t count, int32_t width, int32_t rows,
                    Sample* firstRow, uint8_t bytesPerPixel)
{
    if (table == nullptr || count == 0 || firstRow == nullptr || width <= 0 || rows <= 0) {
        return;
    }
    const uint32_t n = bytesPerPixel;
    // At most three samples of a pixel are mapped; a fourth keeps its value.
    const uint32_t colour = std::min<uint32_t>(n, 3);
    const uint32_t last = count - 1;
    const std::size_t stride = StrideBytes<Sample>(width, n) / sizeof(Sample);
    if (n == 3) {
        // Three-sample pixels: every sample of a row goes through the table, one flat run a row.
        const std::size_t run = static_cast<std::size_t>(width) * 3;
        for (int32_t y = 0; y < rows; ++y) {
            MapRun(table, last, firstRow + y * stride, run);
        }
        return;
    }
    for (int32_t y = 0; y < rows; ++y) {
        Sample* row = firstRow + y * stride;
        for (int32_t x = 0; x < width; ++x) {
            Sample* p = row + x * n;
            for (uint32_t k = 0; k < colour; ++k) {
                p[k] = table[std::min<uint32_t>(p[k], last)];
            }
        }
    }
}
template void ApplyToneTable(const uint8_t*, uint32_t, int32_t, int32_t, uint8_t*, uint8_t);
template void ApplyToneTable(const uint16_t*, uint32_t, int32_t, int32_t, uint16_t*, uint8_t);

// Applies the level tables in place. Unlike ApplyToneTable it does not limit the index, so each
// table must have an entry for every value a sample can hold; PL_BuildLevelLut fills the part
// above tmax for this reason.
template <typename Sample>
void ApplyLevelLuts(bool mono, bool bgr, const Sample* const luts[4], int32_t width, int32_t rows,
                    Sample* firstRow, uint8_t bytesPerPixel)
{
    if (firstRow == nullptr || width <= 0 || rows <= 0 || bytesPerPixel == 0) {
        return;
    }
    const uint32_t n = bytesPerPixel;
    const std::size_t stride = StrideBytes<Sample>(width, n) / sizeof(Sample);
    // Table per sample position of the pixel.
    const Sample* t0 = bgr ? luts[3] : luts[1];
    const Sample* t1 = luts[2];
    const Sample* t2 = bgr ? luts[1] : luts[3];
    for (int32_t y = 0; y < rows; ++y) {
        Sample* row = firstRow + y * stride;
        for (int32_t x = 0; x < width; ++x) {
            Sample* p = row + x * n;
            // Pixels of fewer than three samples take the mono path whatever the flag says. The
            // first sample is mapped once and copied over the others, up to three, so a fourth
            // stays as it is.
            if (mono || n < 3) {
                const Sample v = luts[0][p[0]];
                for (uint32_t k = 0; k < 3 && k < n; ++k) {
                    p[k] = v;
                }
                continue;
            }
            p[0] = t0[p[0]];
            p[1] = t1[p[1]];
            p[2] = t2[p[2]];
        }
    }
}
template void ApplyLevelLuts(bool, bool, const uint8_t* const[4], int32_t, int32_t, uint8_t*,
                             uint8_t);
template void ApplyLevelLuts(bool, bool, const uint16_t* const[4], int32_t, int32_t, uint16_t*,
                             uint8_t);

} // namespace pel
