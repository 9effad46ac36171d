// Auto exposure: light-period rounding, the search state machine, and the AE-rectangle marker.
#pragma once

#include "sdk/pipeline/Pl.h"
#include "sdk/pipeline/Statistics.h"

#include <cstdint>

namespace pel {

// t rounded to whole periods of mains light (lightFrequency 0: 60 Hz, 1: 50 Hz), at least one
// period and one less when the nearest passes timeMax; steady light and a null pipeline
// return t.
template <typename Sample> uint32_t PL_FlickerFreeExpoTime(const PL<Sample>* pl, uint32_t t);

// One step of the search for the brightness n of a frame taken as info says; paramMutex held.
// 1 stable, -1 one-shot ended short of the target, 0 otherwise. Rewrites expoTime/expoGain.
template <typename Sample> int AutoExposure(PL<Sample>* pl, int n, const FrameInfo* info);
// The proposal of the current search state.
template <typename Sample>
void AeNextSetting(PL<Sample>* pl, uint32_t* timeOut, uint16_t* gainOut, uint8_t policy);
// The scene no longer fits the reference samples.
template <typename Sample> bool AeConditionChanged(const PL<Sample>* pl, int n, uint8_t policy);
// Starts the search again; true when it set the exposure itself and the step ends.
template <typename Sample>
bool AeRestart(PL<Sample>* pl, int n, uint8_t policy, uint32_t* timeOut, uint16_t* gainOut);

// Marks the auto-exposure rectangle in a processed frame of width x height pixels (bitmap
// rows, bottom-up) by inverting samples 0..2; three frames in four. roi and bin are the
// frame's: the rectangle is moved into the frame's own geometry and cut to it.
template <typename Sample>
void PL_MarkAeRect(PL<Sample>* pl, Sample* image, int32_t width, int32_t height, const PlRect* roi,
                   int32_t bin);

// The binding's bridge around one measured frame: measures, runs the step, writes a changed
// exposure through onExposure and raises the returned event through onEvent. Only while
// aeEnable is non-zero. Returns the event code.
template <typename Sample>
uint32_t PL_AutoExposureStep(PL<Sample>* pl, const uint8_t* frame, const PlRect* roi,
                             const FrameInfo* info);

// Setters of the binding, under paramMutex. Switching auto exposure on or changing the target
// restarts the search; a manual time or gain restarts it and counts as applied.
template <typename Sample> void PL_SetAutoExpoEnable(PL<Sample>* pl, uint32_t value);
template <typename Sample> bool PL_SetAutoExpoTarget(PL<Sample>* pl, uint8_t value);
template <typename Sample> void PL_SetExpoTime(PL<Sample>* pl, uint32_t time);
template <typename Sample> void PL_SetExpoGain(PL<Sample>* pl, uint16_t gain);

} // namespace pel
