// FrameStatistics: counting, sampling every 200 ms, and the readings.
#include "sdk/api/camera/FrameStatistics.h"

namespace pelmora {

// Counts grabbed and processed frames and derives their rates from a ring of snapshots holding
// both counters. Each counting call updates its counter and then offers a snapshot, which is kept
// if the newest is at least 200 ms old. Readings subtract the oldest snapshot from the current
// counters, and one mutex covers all of it.
void FrameStatistics::Reset()
{
    std::lock_guard lock(mutex_);
    started_ = false;
    startTick_ = 0;
    grabbed_ = processed_ = 0;
    write_ = count_ = 0;
}

void FrameStatistics::AddSample(uint32_t now)
{
    if (count_ != 0) {
        const Sample& newest = ring_[(write_ + kSamples - 1) % kSamples];
        // Unsigned subtraction keeps the interval right when the millisecond tick wraps past zero.
        if (now - newest.tick < 200)
            return;
    }
    ring_[write_] = {now, grabbed_, processed_};
    write_ = (write_ + 1) % kSamples;
    if (count_ < kSamples)
        ++count_;
}

void FrameStatistics::CountGrabbed(uint32_t now)
{
    std::lock_guard lock(mutex_);
    if (!started_) {
        started_ = true;
        startTick_ = now;
    }
    ++grabbed_;
    AddSample(now);
}

void FrameStatistics::CountProcessed(uint32_t now)
{
    std::lock_guard lock(mutex_);
    ++processed_;
    AddSample(now);
}

FrameRateReading FrameStatistics::Grabbed(uint32_t now)
{
    std::lock_guard lock(mutex_);
    FrameRateReading r;
    r.total = grabbed_;
    if (count_ != 0) {
        // With 5 samples and write_ at 5 this is slot 0; once the ring is full it is slot write_,
        // the next to be overwritten.
        const Sample& oldest = ring_[(write_ + kSamples - count_) % kSamples];
        r.frames = grabbed_ - oldest.grabbed;
        r.milliseconds = now - oldest.tick;
    } else {
        r.frames = grabbed_;
        r.milliseconds = started_ ? now - startTick_ : 0;
    }
    return r;
}

FrameRateReading FrameStatistics::Processed(uint32_t now)
{
    std::lock_guard lock(mutex_);
    FrameRateReading r;
    r.total = processed_;
    if (count_ != 0) {
        const Sample& oldest = ring_[(write_ + kSamples - count_) % kSamples];
        r.frames = processed_ - oldest.processed;
        r.milliseconds = now - oldest.tick;
    } else {
        r.frames = processed_;
        r.milliseconds = started_ ? now - startTick_ : 0;
    }
    return r;
}

uint32_t FrameStatistics::Pending()
{
    std::lock_guard lock(mutex_);
    // The comparison keeps the unsigned difference from wrapping when more frames were processed
    // than grabbed since the reset.
    return grabbed_ > processed_ ? grabbed_ - processed_ : 0;
}

} // namespace pelmora
