// The frame processors: raw colour video frames, stills, monochrome frames and RGB frames.
#pragma once

#include "sdk/pipeline/Pl.h"

#include <cstddef>
#include <cstdint>

namespace pel {

// Sizes of one frame: delivered (w x h) and processed (rw x rh). A region gives all four its
// size; a bin factor above 1 divides each and rounds it down to even.
struct FrameGeometry {
    int32_t w, h, rw, rh;
};
template <typename Sample>
FrameGeometry FrameGeometryOf(const PL<Sample>* pl, const PlRect* roi, int32_t bin);

// Bytes the delivered image of a video frame needs: the larger of its two orientations (a
// quarter turn swaps them), in the instance's samples when outputSamples16, else in bytes.
template <typename Sample>
std::size_t PL_OutputBytes(const PL<Sample>* pl, const PlRect* roi, int32_t bin,
                           bool outputSamples16);

// A raw Bayer video frame. raw: rw x rh samples (modified in place). out: the delivered image
// (PL_OutputBytes; in the 16-bit instance 16-bit samples for pixel formats 1 and 5, else
// bytes). outDeep (16-bit instance, optional): receives the processed 16-bit frame when the
// delivered size equals the processed one, and is oriented with out. roi: the frame's sensor
// region or null; bin: its bin factor (0 or 1 none); still selects the still demosaic.
template <typename Sample>
void PL_ProcessFrame(PL<Sample>* pl, Sample* raw, void* out, uint16_t* outDeep, const PlRect* roi,
                     int32_t bin, bool still);

// A raw still frame (rawWidth x rawHeight samples, modified) into out (outWidth x outHeight at
// bitCount bits a pixel: flip, negative and rotation only for 24 and 48). No measurement, no
// request is served, no mutex of the video road is taken besides the shared table lock and the
// buffer lock. False only for a null pipeline.
bool PL_ProcessStillFrame(PL8* pl, uint8_t* raw, uint8_t* out, uint8_t bitCount, int32_t outWidth,
                          int32_t outHeight, int32_t rawWidth, int32_t rawHeight);
bool PL_ProcessStillFrame(PL16* pl, uint16_t* raw, void* out, uint8_t bitCount, int32_t outWidth,
                          int32_t outHeight, int32_t rawWidth, int32_t rawHeight);

// A monochrome video frame: raw W x H samples followed by the level-range trailer on cameras
// that have one. out in the pixel format; out16 (16-bit instance, optional) a second image of
// 16-bit samples.
template <typename Sample>
void PL_ProcessMonoFrame(PL<Sample>* pl, Sample* raw, void* out, uint16_t* out16, const PlRect* roi,
                         int32_t bin);

// A frame the binding converted from 4:2:2 to RGB, processed in place (image holds
// PL_OutputBytes and the processed frame's rw x rh pixels); cameraFrame is the frame as the
// camera sent it (for the statistics trailer of the one-shot measurements).
void PL_ProcessRgbFrame(PL8* pl, uint8_t* image, const PlRect* roi, int32_t bin,
                        const uint8_t* cameraFrame);

} // namespace pel
