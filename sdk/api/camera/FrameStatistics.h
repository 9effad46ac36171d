// FrameStatistics: grabbed and processed frame counters with a ring of samples for the frame rate.
#pragma once

#include <cstdint>
#include <mutex>

namespace pelmora {

struct FrameRateReading {
    uint32_t frames = 0;
    uint32_t milliseconds = 0;
    uint32_t total = 0;
};

class FrameStatistics {
public:
    void Reset();
    void CountGrabbed(uint32_t nowMs);
    void CountProcessed(uint32_t nowMs);
    // Frames over the span of the ring (or since the first frame), and the total.
    FrameRateReading Grabbed(uint32_t nowMs);
    FrameRateReading Processed(uint32_t nowMs);
    // Grabbed but not yet processed (0 when negative).
    uint32_t Pending();

private:
    struct Sample {
        uint32_t tick, grabbed, processed;
    };
    static constexpr uint32_t kSamples = 20;
    void AddSample(uint32_t nowMs);

    std::mutex mutex_;
    bool started_ = false;
    uint32_t startTick_ = 0;
    uint32_t grabbed_ = 0;
    uint32_t processed_ = 0;
    Sample ring_[kSamples] = {};
    uint32_t write_ = 0; // next slot
    uint32_t count_ = 0;
};

} // namespace pelmora
