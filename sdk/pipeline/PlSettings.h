// The pipeline's keys in the camera's settings store: load at creation, save on request.
#pragma once

#include "sdk/pipeline/Pl.h"

namespace pel {

// A measuring rectangle's default corners, in units of 1e-7 of the frame: the middle fifth.
inline constexpr int32_t kPlRectDefault[4] = {4000000, 4000000, 6000000, 6000000};

// The store's modes; without a store the defaults hold (temperature/tint, auto exposure on).
template <typename Sample> bool WbTempTintMode(const PL<Sample>* pl)
{
    return pl->settings == nullptr || pl->settings->WbTempTint();
}
template <typename Sample> bool AutoExposureDefault(const PL<Sample>* pl)
{
    return pl->settings == nullptr || pl->settings->AutoExposureDefault();
}

// Reads every key into the pipeline, then applies white balance.
template <typename Sample> void PL_LoadCfg(PL<Sample>* pl);
// Writes every key (not the monochrome black level); refreshes the relative rectangles from
// the pixel ones first.
template <typename Sample> void PL_SaveCfg(PL<Sample>* pl);
// Writes one measuring rectangle's keys (0 exposure, 1 white balance, 2 black balance), in
// units of 1e-7 of the frame.
template <typename Sample>
void PL_SaveRect(const PL<Sample>* pl, int which, const int32_t relative[4]);
// A raw-frame pixel rectangle in units of 1e-7 of the frame.
template <typename Sample>
void PL_RectToRelative(const PL<Sample>* pl, const PlRect& pixels, int32_t relative[4]);

} // namespace pel
