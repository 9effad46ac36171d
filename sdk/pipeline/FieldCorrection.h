// Flat-field and dark-field correction: capture, gain and dark-frame builders, apply steps, hot
// pixels, and the binding's start and status operations.
#pragma once

#include "sdk/pipeline/Pl.h"
#include "sdk/platform/HResult.h"

#include <cstdint>

namespace pel {

enum class FieldKind { Flat, Dark };

// Most hot pixels one dark-field geometry keeps; further finds are dropped.
constexpr std::size_t kMaxHotPixels = 65536;

// Capture steps of one frame (w x h samples, or RGB pixels of bytesPerPixel in bitmap rows);
// each ends in the notification. pattern is the Bayer pattern of the frame's own origin.
template <typename Sample>
void PL_CaptureFlatFieldBayer(PL<Sample>* pl, const Sample* raw, int32_t w, int32_t h,
                              uint8_t pattern);
template <typename Sample>
void PL_CaptureFlatFieldMono(PL<Sample>* pl, const Sample* raw, int32_t w, int32_t h);
void PL_AccumulateFlatFieldRgb(PL8* pl, const uint8_t* frame, int32_t w, int32_t h);
template <typename Sample>
void PL_AccumulateDarkField(PL<Sample>* pl, const Sample* raw, int32_t w, int32_t h,
                            uint8_t pattern);
void PL_AccumulateDarkFieldRgb(PL8* pl, const uint8_t* frame, int32_t w, int32_t h);

// Builders, with the correction's mutex held; false when nothing could be built.
template <typename Sample>
bool PL_BuildFlatFieldGainBayer(PL<Sample>* pl, int32_t w, int32_t h, uint8_t pattern);
template <typename Sample> bool PL_BuildFlatFieldGainMono(PL<Sample>* pl, int32_t w, int32_t h);
bool PL_BuildFlatFieldGainRgb(PL8* pl, int32_t w, int32_t h);
void PL_BuildDarkFrameRgb(PL8* pl, int32_t w, int32_t h);
// Appends the interior sites of the dark frame brighter than its mean by 16 (8-bit terms).
template <typename Sample>
void PL_FindHotPixels(PL<Sample>* pl, int32_t w, int32_t h, uint8_t pattern);

// Kernels: sample = min(max, (sample x gain) >> 12); sample = sample - dark, or 0.
template <typename Sample>
void ApplyFlatField(int32_t w, int32_t h, Sample* samples, uint8_t bitDepth, const uint32_t* gain,
                    uint8_t useSimd);
template <typename Sample>
void ApplyFlatFieldSimd(int32_t w, int32_t h, Sample* samples, uint8_t bitDepth,
                        const uint32_t* gain);
template <typename Sample>
void SubtractDarkFrame(int32_t w, int32_t h, Sample* samples, const Sample* dark);

// Apply steps of the frame processors: nothing unless the correction is on, a result is
// present and it was made for frames of w x h. The dark-field steps end with the hot pixels.
template <typename Sample>
void PL_ApplyFlatField(PL<Sample>* pl, Sample* raw, int32_t w, int32_t h);
void PL_ApplyFlatFieldRgb(PL8* pl, uint8_t* frame, int32_t w, int32_t h);
template <typename Sample>
void PL_ApplyDarkField(PL<Sample>* pl, Sample* raw, int32_t w, int32_t h);
void PL_ApplyDarkFieldRgb(PL8* pl, uint8_t* frame, int32_t w, int32_t h);

// The binding's operations. Once: starts a capture (frames to average 0 counts as 1).
// Status: -1 clears, a capture under way included (S_FALSE when nothing is present), 1 switches on
// (E_UNEXPECTED without a result), 0 off, 0xFF0000nn (nn 1..255) sets the frames to average; else
// E_INVALIDARG.
template <typename Sample> pelmora::HRESULT PL_FieldOnce(PL<Sample>* pl, FieldKind kind);
template <typename Sample>
pelmora::HRESULT PL_SetFieldStatus(PL<Sample>* pl, FieldKind kind, int32_t value);
// Low byte 0 none, 1 present and applied, 2 present and not applied; while capturing, bits
// 8..15 the frames accumulated and 16..23 the frames to average.
template <typename Sample> uint32_t PL_FieldState(PL<Sample>* pl, FieldKind kind);

} // namespace pel
