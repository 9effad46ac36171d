// The frame rate an AVI file states in its headers, set once the file is complete: a recording
// at the camera's own pace knows its rate only when the last frame is in.
#pragma once

#include <cstdint>
#include <string>

// The rate a series of frames had: frames - 1 gaps over the time from the first arrival to the
// last, as seconds a frame, scale / rate (both at most INT32_MAX). Nothing sound (fewer than two
// frames, no time between them): scale and rate 0.
struct AviRate {
    uint32_t scale = 0;
    uint32_t rate = 0;
};
AviRate AviRateOfSpan(int64_t frames, int64_t spanUs);

// Writes the rate into the main header (microseconds a frame) and every video stream header
// (scale and rate) of a complete AVI file, in place. False when the file is no AVI this program
// can read the headers of, or the writing failed (errno tells why); the file is then unchanged
// or, after a failed write, as far as the system wrote it.
bool SetAviFrameRate(const std::string& path, AviRate rate);
