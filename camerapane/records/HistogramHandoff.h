// Two-slot hand-over of live histograms from a camera thread to the UI thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// One histogram: four blocks of 256 values, in the order the camera delivers them (grey, red,
// green, blue), as the histogram graph takes them.
using HistogramCounts = std::array<float, 4 * 256>;

// The camera thread claims a free slot, fills it and posts its number; the UI thread reads the
// slot and releases it. A histogram arriving while both slots wait is dropped: a slot is never
// written while the UI thread may be reading it. Nothing here allocates.
class HistogramHandoff {
public:
    // Camera thread. The slot number filled, or -1 when the histogram was dropped.
    int store(const float* const counts[4]);
    // UI thread, between the post of a slot number and release(slot).
    const HistogramCounts& slot(int index) const { return m_slots[index & 1]; }
    void release(int index);
    uint32_t busyBits() const { return m_busy.load(); }

private:
    std::atomic<uint32_t> m_busy{0}; // bit 0 slot 0 full, bit 1 slot 1 full
    std::array<HistogramCounts, 2> m_slots{};
};
