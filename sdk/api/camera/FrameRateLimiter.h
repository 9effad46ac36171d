// FrameRateLimiter: the FRAMERATE option's cap on delivered video frames, over a history of
// 10 ms ticks.
#pragma once

#include <cstdint>

namespace pelmora {

class FrameRateLimiter {
public:
    // 0..63 frames per second, 0 for none; clears the history.
    void SetLimit(uint32_t framesPerSecond);
    uint32_t Limit() const { return limit_; }
    void SetBypass(bool bypass) { bypass_ = bypass; }
    // Whether a frame arriving at nowMs may be delivered; stills always pass. Counts the frame
    // as delivered when it passes.
    bool Pass(bool still, uint32_t nowMs);

private:
    bool bypass_ = false;
    uint32_t limit_ = 0;
    uint32_t period_ = 0;  // 10 ms ticks between frames
    uint32_t last_ = 0;    // tick of the previous frame seen
    uint64_t history_ = 0; // bit i: a frame was delivered i ticks ago
    uint32_t lastDelivered_ = 0;
    bool delivered_ = false;
};

} // namespace pelmora
