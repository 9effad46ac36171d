// ModelFormulas: per-model sensor timing, gain codes, line lengths and ROI alignment.
#include "sdk/device/models/ModelFormulas.h"

#include <algorithm>
#include <cmath>

namespace pelmora {
namespace {

// Turns exposure times, gain percentages, speed levels and requested windows into sensor values,
// with one group of stateless functions per camera model. Speed level, link, mode and depth give a
// line length, and most exposure functions divide a clock count by it to get lines. A changed line
// length therefore calls for the exposure to be worked out again. Model D picks its line length
// inside the exposure function instead.
uint32_t Clamp32(uint64_t v)
{
    return static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFFull));
}

// Shutter and frame length from the lines of an exposure: a frame with room
// for the lines and the margin keeps its base length, a longer exposure
// stretches the frame (up to the register's limit).
ExposureTiming Shutter(uint32_t lines, uint32_t base, uint32_t margin, uint32_t limit)
{
    ExposureTiming t;
    t.lines = lines;
    // The 64-bit sum keeps a line count near the 32-bit limit from wrapping and passing for a
    // short exposure. With base 2250 and margin 6, 1000 lines give shutter 1250; 3000 lines give
    // frame 3006 and shutter 6.
    if (uint64_t{lines} + margin < base) {
        t.frameLength = base;
        t.shutter = base - lines;
    } else {
        t.frameLength = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{lines} + margin, limit));
        t.shutter = margin;
    }
    return t;
}

// N comes from the array type, so two tables chosen with ?: need the same number of entries to
// compile. A level past the end gives other.
template <size_t N> uint32_t ByLevel(const uint32_t (&values)[N], uint16_t level, uint32_t other)
{
    return level < N ? values[level] : other;
}

// Works for steps that are no power of two, such as 24: 50 becomes 48. Rounds down only for v of 0
// or more.
int32_t RoundDown(int32_t v, int32_t m)
{
    return v / m * m;
}
int32_t RoundUp(int32_t v, int32_t m)
{
    return (v + m - 1) / m * m;
}

} // namespace

// --- Model G ---

ExposureTiming GExposure(uint32_t us, uint32_t lineLength, uint32_t mode, uint32_t windowHeight)
{
    // Kept in double because the product can pass 32 bits. 10000 us are 347830 clocks, which at
    // line length 768 round to 453 lines.
    const double x = us * 34.783;
    // The clock count register holds 32 bits; longer exposures keep its largest value.
    const uint32_t clocks = Clamp32(static_cast<uint64_t>(x));
    const double rawLines = std::round(x / std::max<uint32_t>(lineLength, 1));
    uint32_t lines = rawLines > 4294967295.0 ? 0 : static_cast<uint32_t>(rawLines);
    lines = std::max<uint32_t>(lines, 1);
    // A full window of 2160 rows also gives 2250; one of 372 rows gives 462, so a lower window
    // allows shorter frames.
    const uint32_t base = mode == 1 ? 2250 : windowHeight + 90;
    ExposureTiming t = Shutter(lines, base, 6, 0xFFFFFFFF);
    t.clocks = clocks;
    return t;
}

// Logarithmic, about 20 steps per doubling: 100 percent gives 0 and 200 gives 20. 1 to 99 percent
// clamp to 0.
uint16_t GGainCode(uint16_t percent)
{
    const double v = std::log10(percent * 0.01) * 66.6667;
    return static_cast<uint16_t>(std::clamp(static_cast<int>(v), 0, 0x7FF));
}

// On USB 3 the depth counts only in mode 0. Without USB 3 it doubles the length, also the 500 of
// an unlisted level.
uint32_t GLineLength(uint16_t level, bool usb3, uint32_t mode, bool deep)
{
    uint32_t v = 500;
    if (usb3) {
        static const uint32_t mode0[] = {1536, 768, 510, 384, 358};
        static const uint32_t mode0Deep[] = {3072, 1536, 1020, 768, 716};
        static const uint32_t mode1[] = {760, 512, 380, 310, 256};
        v = mode == 0 ? ByLevel(deep ? mode0Deep : mode0, level, 500) : ByLevel(mode1, level, 500);
    } else {
        static const uint32_t mode0[] = {15360, 7680, 5100, 3840, 3580};
        static const uint32_t mode1[] = {6000, 3000, 1500, 1036, 900};
        v = mode == 0 ? ByLevel(mode0, level, 500) : ByLevel(mode1, level, 500);
        if (deep)
            v *= 2;
    }
    return v;
}

// A block is 512 pixels, or 256 when deep, and the rest counts 64ths of a block. Width 3840 gives
// 7 blocks and rest 32, so rowBlocks is 0x2007; the rest costs one more block per row, so 2160
// rows total 17280.
TransferGeometry GTransferGeometry(uint32_t w, uint32_t h, bool deep)
{
    const uint32_t q = deep ? w >> 8 : w >> 9;
    const uint32_t r = deep ? (w >> 2) & 0x3F : (w >> 3) & 0x3F;
    TransferGeometry g;
    g.rowBlocks = static_cast<uint16_t>(r << 8 | q);
    g.total = (q + (r != 0 ? 1 : 0)) * h;
    return g;
}

RoiRect GAlignRoi(const RoiRect& in, uint32_t mode)
{
    constexpr int32_t W = 3840, H = 2160;
    RoiRect r{RoundDown(in.x0, 24), RoundDown(in.y0, 4), RoundUp(in.x1, 24), RoundUp(in.y1, 4)};
    if (mode == 1)
        return r;
    if (r.Empty())
        return {0, 0, W, H};
    // A narrow window grows toward the side with more room: columns 24 to 48 become 24 to 336, and
    // 3600 to 3840 become 3528 to 3840. 312 and 372 are multiples of 24 and 4, which keeps the
    // grid.
    if ((r.x0 == 0 && r.x1 == 0) || r.Width() < 312) {
        if (r.x0 < W - r.x1)
            r.x1 = r.x0 + 312;
        else
            r.x0 = r.x1 - 312;
    }
    if (r.Height() < 372) {
        if (r.y0 < H - r.y1)
            r.y1 = r.y0 + 372;
        else
            r.y0 = r.y1 - 372;
    }
    return r;
}

// --- Model A ---

ExposureTiming AExposure(uint32_t us, uint32_t lineLength, uint32_t mode)
{
    // Mode 1 counts line pairs: it divides by twice the line length, truncates, then doubles.
    // 10000 us at 3750 gives 145 lines in mode 0 but 144 in mode 1.
    const double per = (mode + 1.0) * std::max<uint32_t>(lineLength, 1);
    uint64_t lines = static_cast<uint64_t>(us * 54.6 / per);
    if (mode == 1)
        lines *= 2;
    const uint32_t l = std::max<uint32_t>(Clamp32(lines), 1);
    const uint32_t base = mode == 1 ? 2520 : 2145;
    if (l < base - 7)
        return {l, base, base - l, 0};
    const uint32_t frame = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{l} + 8, 0x1FFFF));
    return {l, frame, 8, 0};
}

// Tenths of a decibel after taking off 3 dB: 100 percent gives 0, 200 gives 60.
uint16_t AGainCode(uint16_t percent)
{
    const double v = (20.0 * std::log10(percent * 0.0142) - 3.0) * 10.0;
    return static_cast<uint16_t>(std::clamp(static_cast<int>(v), 0, 0x1FF));
}

uint32_t ALineLength(uint16_t level, bool usb3, uint32_t mode, bool deep)
{
    uint32_t v;
    if (usb3 && mode == 0) {
        static const uint32_t plain[] = {3360, 2520, 1680};
        static const uint32_t deepValues[] = {4200, 3360, 2520};
        v = ByLevel(deep ? deepValues : plain, level, 3750);
    } else if (usb3) {
        static const uint32_t other[] = {1680, 1260, 840};
        v = ByLevel(other, level, 3750);
    } else {
        static const uint32_t mode0[] = {11760, 8820, 5880};
        static const uint32_t mode1[] = {3360, 2520, 1680};
        v = ByLevel(mode == 0 ? mode0 : mode1, level, 3750);
        if (deep)
            v *= 2;
    }
    return v;
}

// --- Models B and C ---

ExposureTiming BExposure(uint32_t us, uint32_t lineLength, uint32_t mode)
{
    const uint64_t ll = std::max<uint32_t>(lineLength, 1);
    // Adding half the divisor rounds us * 24 / lineLength to the nearest line in integers: 10000
    // us at 880 is 272.7 and gives 273.
    const uint64_t lines = (uint64_t{us} * 72 + ll * 3 / 2) / (ll * 3);
    const uint32_t l = std::max<uint32_t>(Clamp32(lines), 1);
    return Shutter(l, mode == 1 ? 2275 : 3120, 10, 0x1FFFF);
}

uint16_t BGainCode(uint16_t percent)
{
    // The floor of 100 prevents a division by zero and a negative code. 100 gives 0, 200 gives
    // 1024, 400 gives 1536.
    const uint32_t p = std::max<uint16_t>(percent, 100);
    return static_cast<uint16_t>((2048 - 204800 / p) & 0x7FF);
}

uint32_t BLineLength(uint16_t level, bool usb3, uint32_t mode, bool deep)
{
    uint32_t v;
    if (usb3) {
        static const uint32_t mode0[] = {2160, 1400, 1080};
        static const uint32_t other[] = {720, 460, 360};
        v = ByLevel(mode == 0 ? mode0 : other, level, 880);
    } else {
        static const uint32_t mode0[] = {5000, 3500, 2500};
        static const uint32_t mode1[] = {1360, 960, 680};
        v = ByLevel(mode == 0 ? mode0 : mode1, level, 880);
        if (deep)
            v *= 2;
    }
    return v;
}

ExposureTiming CExposure(uint32_t us, uint32_t lineLength, uint32_t mode)
{
    static const uint32_t offsets[] = {209, 157, 135};
    const uint32_t ll = std::max<uint32_t>(lineLength, 1);
    // Unsigned 32-bit arithmetic as the camera does it; a tiny exposure
    // that would go below zero takes the shortest exposure instead.
    const uint64_t scaled = uint64_t{us} * 48;
    // The offset comes off before the division: 10000 us in mode 0 at line length 1000 is (480000
    // - 209) / 1000 = 479 lines.
    const uint32_t off = offsets[std::min<uint32_t>(mode, 2)];
    const uint32_t numerator = scaled > off ? Clamp32(scaled - off) : 0;
    const uint32_t l = std::max<uint32_t>(numerator / ll, 4);
    // Mode 2 gives 4 to 7 lines the shutter of 8 lines, 3744 - 8, while lines keeps the smaller
    // count.
    if (mode == 2 && l < 8)
        return {l, 3744, 3736, 0};
    return Shutter(l, mode == 1 ? 3713 : mode == 2 ? 3744 : 3728, 15, 0xFFFFFFFF);
}

// On USB 3 deep is an exact doubling only in mode 0, so modes 1 and 2 need their own deep tables.
uint32_t CLineLength(uint16_t level, bool usb3, uint32_t mode, bool deep)
{
    uint32_t v;
    if (usb3) {
        if (mode == 0) {
            static const uint32_t plain[] = {1480, 1000, 850};
            static const uint32_t deepValues[] = {2960, 2000, 1700};
            v = ByLevel(deep ? deepValues : plain, level, 740);
        } else if (mode == 1) {
            static const uint32_t plain[] = {520, 340, 254};
            static const uint32_t deepValues[] = {860, 580, 500};
            v = ByLevel(deep ? deepValues : plain, level, 740);
        } else {
            static const uint32_t plain[] = {400, 300, 210};
            static const uint32_t deepValues[] = {400, 300, 260};
            v = ByLevel(deep ? deepValues : plain, level, 740);
        }
    } else {
        static const uint32_t mode0[] = {14716, 9934, 7358};
        static const uint32_t mode1[] = {3696, 2494, 1848};
        static const uint32_t mode2[] = {1632, 1100, 816};
        v = ByLevel(mode == 0 ? mode0 : mode == 1 ? mode1 : mode2, level, 740);
        if (deep)
            v *= 2;
    }
    return v;
}

// --- Model D ---

uint32_t DExposureLines(uint32_t us, uint16_t level, uint32_t mode, bool usb3, bool skip)
{
    // Each length is twice the hblank of DMode plus 2560, 1280 or 640 for modes 0, 1 and 2, so
    // change both together. USB 3 in mode 0 is 2 * 450 + 2560 = 3460; 10000 us at level 0 then
    // give 225 lines.
    uint32_t ll;
    if (usb3)
        ll = mode == 0 ? 3460 : mode == 1 ? (skip ? 2520 : 3200) : (skip ? 1840 : 3840);
    else
        ll = mode == 0 ? 6560 : mode == 1 ? 3280 : (skip ? 2040 : 3840);
    const uint32_t clock = 78 + 3 * std::min<uint16_t>(level, 6);
    return Clamp32(static_cast<uint64_t>(std::llround(static_cast<double>(us) * clock / ll)));
}

namespace {
// 12 is the code of 100 percent. Codes from 64 on are halved and get 64 added: 800 percent is 96
// and becomes 112. Below 8 or above 126 the result is 12.
uint16_t DCode(uint32_t p)
{
    const uint32_t code = p * 12 / 100;
    if (code >= 8 && code <= 63)
        return static_cast<uint16_t>(code);
    if (code >= 64 && code <= 126)
        return static_cast<uint16_t>(code / 2 + 64);
    return 12;
}
} // namespace

DGainCodes DGain(uint16_t percent)
{
    return {static_cast<uint16_t>(DCode(percent) + 256),
            static_cast<uint16_t>(DCode(uint32_t{percent} * 141 / 100) + 256),
            static_cast<uint16_t>(DCode(uint32_t{percent} * 142 / 100) + 256),
            static_cast<uint16_t>(DCode(percent) + 256)};
}

uint16_t DPllMultiplier(uint16_t level)
{
    static const uint16_t values[] = {54, 56, 56, 58, 60, 62};
    return level < 6 ? values[level] : 64;
}

DModeSetup DMode(uint32_t mode, bool usb3, bool skip)
{
    if (mode == 0)
        return {2559, 1921, 0, static_cast<uint16_t>(usb3 ? 450 : 2000)};
    // 17 is 0x11 and 51, in mode 2, is 0x33: without skip the low hex digit is repeated in the
    // upper one.
    if (mode == 1)
        return {2559, 1919, static_cast<uint16_t>(skip ? 1 : 17),
                static_cast<uint16_t>(!usb3  ? 1000
                                      : skip ? 620
                                             : 960)};
    return {2559, 1919, static_cast<uint16_t>(skip ? 3 : 51),
            static_cast<uint16_t>(!skip  ? 1600
                                  : usb3 ? 600
                                         : 700)};
}

// --- Model E ---

CountAndLine HalveToFit(uint64_t count, uint32_t lineLength)
{
    // The product of count and line length stays the same except for dropped odd counts: 200000 at
    // 1000 becomes 50000 at 4000.
    uint64_t ll = lineLength;
    while (count > 0xFFFF) {
        count /= 2;
        ll *= 2;
    }
    return {static_cast<uint32_t>(count), Clamp32(ll)};
}

CountAndLine EExposure(uint32_t us, uint32_t lineLength)
{
    const uint32_t ll = std::max<uint32_t>(lineLength, 1);
    // Use the returned count and line length as a pair: 5 s at 7400 is 129273 counts and comes
    // back as 64636 at 14800.
    return HalveToFit(static_cast<uint64_t>(us * 191.325 / ll), ll);
}

uint16_t EGainValue(uint16_t percent)
{
    const double g = percent / 100.0;
    // Above 200 percent the low part stays 16 and the multiple of 128 grows: 300 gives 12304.
    // Below, the multiple stays 64 (8192) and the low part grows, so both meet at 8208. The value
    // fits 16 bits up to 1599 percent.
    if (percent > 200)
        return static_cast<uint16_t>(static_cast<int>(g * 32) * 128 + 16);
    if (percent == 200)
        return 8208;
    return static_cast<uint16_t>(static_cast<int>((g - 1) * 16.6667) + 8192);
}

uint32_t EModeLineLength(uint32_t mode, bool usb3, uint32_t width)
{
    if (mode == 0)
        return width + 3288;
    if (mode == 1)
        return usb3 ? 3700 : 3000;
    return usb3 ? 3700 : 1636;
}

uint32_t ELineLength(uint16_t level, bool usb3, uint32_t modeLineLength)
{
    const uint32_t factor = level == 0   ? (usb3 ? 20 : 44)
                            : level == 1 ? (usb3 ? 13 : 28)
                                         : (usb3 ? 10 : 22);
    return factor * modeLineLength / 10;
}

RoiRect EAlignRoi(const RoiRect& in, uint32_t fullWidth, uint32_t fullHeight)
{
    const auto W = static_cast<int32_t>(fullWidth), H = static_cast<int32_t>(fullHeight);
    RoiRect r{RoundDown(in.x0, 8), RoundDown(in.y0, 2), RoundUp(in.x1, 8), RoundUp(in.y1, 2)};
    if (r.Empty())
        return {0, 0, W, H};
    // Grows toward the roomier side as GAlignRoi does, but in all modes.
    if ((r.x0 == 0 && r.x1 == 0) || r.Width() < 320) {
        if (r.x0 < W - r.x1)
            r.x1 = r.x0 + 320;
        else
            r.x0 = r.x1 - 320;
    }
    if (r.Height() < 32) {
        if (r.y0 < H - r.y1)
            r.y1 = r.y0 + 32;
        else
            r.y0 = r.y1 - 32;
    }
    return r;
}

// --- Model F ---

uint32_t FPixelClock(bool newFpga, bool usb3, bool halfRate)
{
    if (newFpga) {
        const uint32_t c = halfRate ? 267 : 534;
        return usb3 ? c : c / 4;
    }
    return usb3 && !halfRate ? 420 : 210;
}

CountAndLine FExposure(uint32_t us, uint32_t lineLength, uint32_t clock)
{
    const uint32_t ll = std::max<uint32_t>(lineLength, 1);
    const auto count = static_cast<uint64_t>(std::llround(static_cast<double>(us) * clock / ll));
    return HalveToFit(count, ll);
}

FGainCode FGain(uint16_t percent, uint32_t mode)
{
    uint32_t b = uint32_t{percent} * 11 / 10 + 30;
    if (mode != 0)
        b >>= 1;
    uint32_t code, divisor;
    if (b < 200) {
        code = 9;
        divisor = 100;
    } else if (b < 300) {
        code = 10;
        divisor = 200;
    } else if (b < 400) {
        code = 14;
        divisor = 300;
    } else {
        code = 122;
        divisor = 400;
    }
    // A multiplier of 64 means 1, and the code goes with a coarse step of 1 to 4. 100 percent in
    // mode 0 has b = 140, so multiplier 89 and code 9.
    return {static_cast<uint16_t>(b * 64 / divisor), static_cast<uint16_t>(code)};
}

uint32_t FLineLength(uint16_t level, uint32_t mode, bool usb3, bool newFpga, bool halfRate)
{
    const uint32_t m = std::min<uint32_t>(mode, 2);
    uint32_t v;
    if (!newFpga) {
        static const uint32_t table[4][3] = {
            {18000, 9500, 7600}, {15000, 8000, 6600}, {12000, 6500, 5600}, {9000, 5000, 4600}};
        v = level < 4 ? table[level][m] : 9000;
        if (!usb3) {
            static const uint32_t tenths[3] = {32, 26, 14};
            v = v * tenths[m] / 10;
        }
    } else if (usb3) {
        static const uint32_t table[4][3] = {{24000, 14500, 13400},
                                             {20000, 12000, 12000},
                                             {17000, 10000, 10000},
                                             {12500, 8000, 8000}};
        v = level < 4 ? table[level][m] : 9000;
    } else {
        static const uint32_t table[4][3] = {{40000, 20000, 10000},
                                             {30000, 18000, 8000},
                                             {25000, 14000, 7000},
                                             {20000, 10000, 5650}};
        v = level < 4 ? table[level][m] : 9000;
    }
    // FPixelClock doubles the clock in the same case, so the line time holds: 25000 at 534 and
    // 12500 at 267 both last about 46.8 us.
    if (usb3 && !halfRate)
        v *= 2;
    return v;
}

} // namespace pelmora
