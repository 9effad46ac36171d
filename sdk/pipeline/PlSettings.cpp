// The pipeline's keys in the camera's settings store.
#include "sdk/pipeline/PlSettings.h"

#include "sdk/pipeline/WhiteBalance.h"

#include <algorithm>
#include <cstdio>

namespace pel {
namespace {

// Moves the pipeline's parameters between its record and the camera's settings store. Loading
// overlays stored values on a block that already holds the defaults, takes the applied exposure
// from the result and then applies white balance. Saving first recomputes the relative rectangles
// from the pixel ones and then writes the block out. Both directions share the exposure-key helper
// and this table, whose rows are AE, AWB, ABB and whose columns are left, top, right, bottom; the
// pointer arrays in load and save must keep that order.
constexpr const char* kRectKeys[3][4] = {
    {"AERectLeft", "AERectTop", "AERectRight", "AERectBottom"},
    {"AWBRectLeft", "AWBRectTop", "AWBRectRight", "AWBRectBottom"},
    {"ABBRectLeft", "ABBRectTop", "ABBRectRight", "ABBRectBottom"},
};

// Clears as well as sets, so a stored 0 can take away a bit that the defaults had turned on.
void SetBit(uint32_t& options, uint32_t bit, bool on)
{
    options = on ? (options | bit) : (options & ~bit);
}

// The exposure-time key: per resolution when the camera keeps one time a resolution.
template <typename S> void TimeKey(const PL<S>* pl, char (&key)[32])
{
    // Resolution 2 uses "ExposureTime2". The longest result is 12 letters, 11 characters of number
    // and the terminator, 24 in all, which fits the 32.
    if (pl->expoTimePerResolution) {
        std::snprintf(key, sizeof key, "ExposureTime%d", pl->resolutionIndex);
    } else {
        std::snprintf(key, sizeof key, "ExposureTime");
    }
}

} // namespace

// Expects params to hold the defaults and the ranges to be set. It takes no lock itself; PL_New
// calls it before the workers start. A null pipeline is ignored.
template <typename Sample> void PL_LoadCfg(PL<Sample>* pl)
{
    if (pl == nullptr) {
        return;
    }
    PlSettingsStore* st = pl->settings;
    if (st != nullptr) {
        PlParams& p = pl->params;
        const bool colour = pl->colorSensor != 0;
        if (colour) {
            const uint8_t v = st->GetUChar("VideoDemosaic");
            // A value above 4 falls back to 0 instead of being clamped to 4: a stored 7 loads as
            // 0.
            p.videoDemosaic = v > 4 ? 0 : v;
            const uint8_t s = st->GetUChar("StillDemosaic");
            p.stillDemosaic = s > 4 ? 0 : s;
        }
        p.aeEnable = static_cast<uint32_t>(
            st->GetRangeInt("AutoExposureEnable", AutoExposureDefault(pl) ? 1 : 0, 0, 1));
        p.aeTarget = st->GetRangeUChar("AutoExposureTarget", 120, 16, 220);
        if (pl->hasAePercent) {
            p.aePercent = static_cast<uint8_t>(st->GetRangeUInt("AePercent", 10, 0, 100));
        }
        if (pl->hasAntiShutter) {
            p.antiShutterEffect =
                static_cast<uint8_t>(st->GetRangeUInt("AntiShutterEffect", 1, 0, 1));
        }
        char key[32];
        TimeKey(pl, key);
        // The limits are the camera's own, from the record, so they must be filled in before the
        // load.
        p.expoTime = st->GetRangeUInt(key, pl->timeDefault, pl->timeMin, pl->timeMax);
        // The applied time and gain follow the loaded ones, so the two agree when the first frame
        // comes.
        pl->timeApplied = p.expoTime;
        p.expoGain = st->GetRangeUShort("ExposureAGain", static_cast<uint16_t>(pl->gainDefault),
                                        pl->gainMin, pl->gainMax);
        pl->gainApplied = static_cast<int16_t>(p.expoGain);
        if (colour) {
            // Each mode has its own keys. Only the set for the current mode is read, and
            // PL_SaveCfg writes by the same test.
            if (WbTempTintMode(pl)) {
                p.wbTemp = st->GetRangeUInt("WhiteBalanceTemp", 6503, 2000, 15000);
                p.wbTint = st->GetRangeUInt("WhiteBalanceTint", 1000, 200, 2500);
            } else {
                // The store keeps a signed offset from 128: -127 to 127 becomes 1 to 255, and 0
                // gives the neutral 128. PL_SaveCfg subtracts the 128 again.
                pl->wbGain[0] = st->GetRangeInt("WBGainR", 0, -127, 127) + 128;
                pl->wbGain[1] = st->GetRangeInt("WBGainG", 0, -127, 127) + 128;
                pl->wbGain[2] = st->GetRangeInt("WBGainB", 0, -127, 127) + 128;
            }
            p.hue = st->GetRangeInt("Hue", 0, -180, 180);
            p.saturation = st->GetRangeInt("Saturation", 128, 0, 255);
            p.brightness = st->GetRangeInt("Brightness", 0, -64, 64);
            p.monochrome = static_cast<uint8_t>(st->GetRangeInt("MonochromeEnable", 0, 0, 1));
        } else {
            // A sensor without colour gets fixed neutral values; its colour keys are neither read
            // here nor written on save.
            p.wbTemp = 6503;
            p.wbTint = 1000;
            p.hue = 0;
            p.saturation = 128;
            p.brightness = 0;
            p.monochrome = 1;
            char bbg[16];
            // One black level per pixel format: index 3 reads "BBG3". Three letters, at most ten
            // digits and the terminator need 14 of the 16 bytes.
            std::snprintf(bbg, sizeof bbg, "BBG%u", static_cast<unsigned>(pl->pixelFormatIndex));
            // The upper limit depends on the pipeline's bit depth, so bitDepth must be set before
            // the load.
            const uint16_t top = static_cast<uint16_t>(MaxSample<Sample>(pl->bitDepth));
            const uint16_t level = st->GetRangeUShort(bbg, 0, 0, top);
            // The single stored level fills all three channel entries.
            std::fill_n(p.blackLevel, 3, level);
        }
        p.contrast = st->GetRangeInt("Contrast", 0, -100, 100);
        p.gamma = st->GetRangeInt("Gamma", 100, 20, 180);
        p.mirrorDirection = static_cast<uint8_t>(st->GetRangeUInt("MirrorDirection", 0, 0, 3));
        // The fallback is the value already in the block, which PL_GetDefaultParams took from the
        // camera's default policy.
        p.aePolicy = st->GetRangeUChar("AePolicy", p.aePolicy, 0, 3);
        p.aeThreshold =
            st->GetRangeUChar("AeThreshold", static_cast<uint8_t>(p.aeThreshold), 2, 15);
        int32_t* rects[3] = {p.aeRect, p.awbRect, p.abbRect};
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 4; ++k) {
                // Edges are read as relative values without a range; a missing one falls back to
                // the matching edge of the default rectangle.
                rects[r][k] = st->GetInt(kRectKeys[r][k], kPlRectDefault[k]);
            }
        }
        p.lightFrequency = st->GetRangeUChar("HZ50", p.lightFrequency, 0, 2);
        // The current bit serves as the fallback, so without a stored value the option stays as it
        // was.
        SetBit(p.options, kOptNegative,
               st->GetRangeUInt("Negative", p.options & kOptNegative ? 1 : 0, 0, 1) != 0);
        if (pl->hasLowNoise) {
            SetBit(p.options, kOptLowNoise,
                   st->GetRangeUInt("LowNoise", pl->lowNoiseDefault ? 1 : 0, 0, 1) != 0);
        }
        if (pl->hasCg) {
            const uint32_t cg = st->GetRangeUInt("CG", pl->cgDefault, 0, 2);
            // Both bits are cleared first because the defaults may have set one: with cgDefault 1
            // and a stored 2, both would otherwise end up on.
            p.options &= ~(kOptCgBit0 | kOptCgBit1);
            p.options |= (cg & 1 ? kOptCgBit0 : 0u) | (cg & 2 ? kOptCgBit1 : 0u);
        }
        // The range spans all 32-bit values, so an odd angle is not pulled to a limit. Anything
        // but 90, 180 or 270 adds no rotation bit.
        switch (st->GetRangeUInt("Rotate", 0, 0, 0xFFFFFFFFu)) {
        case 90:
            p.options |= kOptRotate90;
            break;
        case 180:
            p.options |= kOptRotate180;
            break;
        case 270:
            p.options |= kOptRotate270;
            break;
        default:
            break;
        }
        const uint32_t tone = st->GetRangeUInt("ToneMapping", 2, 0, 2);
        // Value 1 adds its bit beside the ACES bit the defaults set, so both can be on. PL_SaveCfg
        // tests the fixed bit first and therefore writes 1 back.
        if (tone == 1) {
            p.options |= kOptToneFixed;
        } else if (tone == 2) {
            p.options |= kOptToneAces;
        } else {
            p.options &= ~(kOptToneFixed | kOptToneAces);
        }
        // The strength shares the option word: it is shifted into its field and masked so that it
        // cannot spill into other bits.
        p.options |= (st->GetRangeUInt("USM", 0, 0, 500) << kOptUsmShift) & kOptUsmMask;
    }
    // Outside the store check on purpose: without a store the colour path still has to be set up
    // from the defaults.
    PL_ApplyWhiteBalance(pl, false);
}
template void PL_LoadCfg(PL<uint8_t>*);
template void PL_LoadCfg(PL<uint16_t>*);

// Writes one rectangle, so a caller can store a single change. The index picks the row in
// kRectKeys (0 AE, 1 AWB, 2 ABB); another index, a null pipeline or a missing store makes the call
// do nothing.
template <typename Sample>
void PL_SaveRect(const PL<Sample>* pl, int which, const int32_t relative[4])
{
    if (pl == nullptr || pl->settings == nullptr || which < 0 || which > 2) {
        return;
    }
    for (int k = 0; k < 4; ++k) {
        pl->settings->PutUInt(kRectKeys[which][k], static_cast<uint32_t>(relative[k]));
    }
}
template void PL_SaveRect(const PL<uint8_t>*, int, const int32_t[4]);
template void PL_SaveRect(const PL<uint16_t>*, int, const int32_t[4]);

// Turns pixel edges into ten-millionths of the raw frame, so a rectangle does not depend on the
// frame size. On a width of 1920, left 768 gives 4000000 and right 1152 gives 6000000.
template <typename Sample>
void PL_RectToRelative(const PL<Sample>* pl, const PlRect& pixels, int32_t relative[4])
{
    const int32_t v[4] = {pixels.left, pixels.top, pixels.right, pixels.bottom};
    // Paired with the edges above: left and right are divided by the width, top and bottom by the
    // height.
    const int32_t d[4] = {pl->rawWidth, pl->rawHeight, pl->rawWidth, pl->rawHeight};
    for (int k = 0; k < 4; ++k) {
        // A frame size of 0 yields 0 for that edge and avoids dividing by zero.
        if (d[k] == 0) {
            relative[k] = 0;
            continue;
        }
        // Signed product read as unsigned: a negative coordinate gives a quotient past 32 bits.
        const auto product = static_cast<uint64_t>(static_cast<int64_t>(v[k]) * 10000000);
        const uint64_t dd = static_cast<uint32_t>(d[k]);
        // Adding half the divisor rounds to the nearest unit: pixel 2 of 3 gives 6666667, where
        // plain division would give 6666666.
        const uint64_t r = (product + dd / 2) / dd;
        // A coordinate of -1 on a width of 1920 gives a quotient near 9.6e15, far above 32 bits,
        // and is stored as 0.
        relative[k] = r > 0xFFFFFFFFu ? 0 : static_cast<int32_t>(static_cast<uint32_t>(r));
    }
}
template void PL_RectToRelative(const PL<uint8_t>*, const PlRect&, int32_t[4]);
template void PL_RectToRelative(const PL<uint16_t>*, const PlRect&, int32_t[4]);

// Changes the record as well as the store: the three relative rectangles in params are rewritten
// on each call. It takes no lock itself. A null pipeline is ignored.
template <typename Sample> void PL_SaveCfg(PL<Sample>* pl)
{
    if (pl == nullptr) {
        return;
    }
    PlSettingsStore* st = pl->settings;
    PlParams& p = pl->params;
    const bool colour = pl->colorSensor != 0;
    // The relative rectangles follow the pixel ones, which the binding may have moved.
    PL_RectToRelative(pl, pl->aeRectPx, p.aeRect);
    PL_RectToRelative(pl, pl->awbRectPx, p.awbRect);
    PL_RectToRelative(pl, pl->abbRectPx, p.abbRect);
    // Checked after the conversion, so params carries current rectangles even when there is
    // nowhere to save them.
    if (st == nullptr) {
        return;
    }
    if (colour) {
        st->PutUChar("VideoDemosaic", p.videoDemosaic);
        st->PutUChar("StillDemosaic", p.stillDemosaic);
    }
    st->PutUChar("AutoExposureTarget", p.aeTarget);
    st->PutInt("AutoExposureEnable", static_cast<int32_t>(p.aeEnable));
    st->PutUChar("AutoExposureTarget", p.aeTarget);
    if (pl->hasAePercent) {
        st->PutUChar("AePercent", p.aePercent);
    }
    if (pl->hasAntiShutter) {
        st->PutUChar("AntiShutterEffect", p.antiShutterEffect);
    }
    char key[32];
    // Built by the same helper as on load, so the time returns under the resolution it was saved
    // for.
    TimeKey(pl, key);
    st->PutUInt(key, p.expoTime);
    st->PutUShort("ExposureAGain", p.expoGain);
    if (colour) {
        if (WbTempTintMode(pl)) {
            st->PutInt("WhiteBalanceTemp", static_cast<int32_t>(p.wbTemp));
            st->PutInt("WhiteBalanceTint", static_cast<int32_t>(p.wbTint));
        } else {
            // Undoes the offset added on load: a gain of 200 is stored as 72 and read back as 200.
            st->PutInt("WBGainR", pl->wbGain[0] - 128);
            st->PutInt("WBGainG", pl->wbGain[1] - 128);
            st->PutInt("WBGainB", pl->wbGain[2] - 128);
        }
        st->PutInt("Hue", p.hue);
        st->PutInt("Saturation", p.saturation);
        st->PutInt("Brightness", p.brightness);
    }
    st->PutInt("Contrast", p.contrast);
    st->PutInt("Gamma", p.gamma);
    // Skipped without a colour sensor, where loading forces the value to 1 anyway.
    if (colour) {
        st->PutUChar("MonochromeEnable", p.monochrome);
    }
    st->PutUInt("MirrorDirection", p.mirrorDirection);
    st->PutUChar("AePolicy", p.aePolicy);
    st->PutInt("AeThreshold", static_cast<int32_t>(p.aeThreshold));
    const int32_t* rects[3] = {p.aeRect, p.awbRect, p.abbRect};
    for (int r = 0; r < 3; ++r) {
        PL_SaveRect(pl, r, rects[r]);
    }
    st->PutUInt("HZ50", p.lightFrequency);
    st->PutInt("Negative", p.options & kOptNegative ? 1 : 0);
    if (pl->hasLowNoise) {
        st->PutInt("LowNoise", p.options & kOptLowNoise ? 1 : 0);
    }
    // The three option bits become one angle. The first bit found wins, in the order 90, 180, 270,
    // and no bit gives 0.
    uint32_t rotate = 0;
    if (p.options & kOptRotate90) {
        rotate = 90;
    } else if (p.options & kOptRotate180) {
        rotate = 180;
    } else if (p.options & kOptRotate270) {
        rotate = 270;
    }
    st->PutUInt("Rotate", rotate);
    // The inverse of the load: 1 for fixed, 2 for ACES, 0 for neither, with fixed winning when
    // both bits are on.
    st->PutUInt("ToneMapping",
                p.options & kOptToneFixed ? 1u : (p.options & kOptToneAces ? 2u : 0u));
    if (pl->hasCg) {
        // Bit 0 counts 1 and bit 1 counts 2, the same mapping that loading uses.
        st->PutUChar("CG", static_cast<uint8_t>((p.options & kOptCgBit0 ? 1 : 0) |
                                                (p.options & kOptCgBit1 ? 2 : 0)));
    }
    // Takes the strength back out of the option word, where loading had packed it.
    st->PutInt("USM", static_cast<int32_t>(UsmStrength(p.options)));
}
template void PL_SaveCfg(PL<uint8_t>*);
template void PL_SaveCfg(PL<uint16_t>*);

} // namespace pel
