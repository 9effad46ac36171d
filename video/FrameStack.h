// FrameStack: the running sums of a video averaged into one still. The first frame fixes the
// size and depth (24-bit rows, 4-byte aligned); later frames of another size or depth are left
// out and counted, never copied into buffers sized by the first.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>
#include <vector>

class FrameStack {
public:
    enum class Result { Added, Skipped, NoMemory };

    // The first frame becomes the reference (also its rows for alignment).
    bool empty() const { return m_count == 0 && m_width == 0; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    int64_t stride() const { return m_stride; }
    uint32_t count() const { return m_count; }
    // Frames left out: another size or depth, or not aligned to the reference.
    uint32_t skipped() const { return m_skipped; }
    const std::vector<uint8_t>& reference() const { return m_reference; }

    // Takes the first frame as the reference and sums it; NoMemory when the buffers cannot
    // be made (nothing is kept then). Later frames: see Accepts and Add.
    Result Begin(const uint8_t* rows, int32_t width, int32_t height, int32_t bitCount);
    // A later frame matches the reference's size and depth.
    bool Accepts(int32_t width, int32_t height, int32_t bitCount) const;
    // Sums a frame that Accepts (rows of stride x height bytes).
    void Accumulate(const uint8_t* rows);
    void Skip() { ++m_skipped; }

    // Every byte the integer mean of its sums (at most 255); null with no frame or no memory.
    PackedDibPtr Average() const;

private:
    int32_t m_width = 0, m_height = 0;
    int64_t m_stride = 0;
    uint32_t m_count = 0;
    uint32_t m_skipped = 0;
    std::vector<uint8_t> m_reference;
    std::vector<uint32_t> m_sums; // three per pixel: blue, green, red
};

// The progress bar's percent: position against the stream's duration; a duration that could
// not be read or is not positive counts as 100 units. Never above 100.
int32_t StackProgressPercent(int32_t position, int32_t duration, bool durationKnown);
