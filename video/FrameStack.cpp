// FrameStack: sums and mean of stacked video frames.
#include "video/FrameStack.h"

#include <algorithm>
#include <new>

namespace {

// Rounds a row up to whole 4-byte units: 5 pixels are 120 bits, which makes 16 bytes, 15 of them
// used.
int64_t Stride24(int32_t width)
{
    return ((int64_t(width) * 24 + 31) / 32) * 4;
}

} // namespace

FrameStack::Result FrameStack::Begin(const uint8_t* rows, int32_t width, int32_t height,
                                     int32_t bitCount)
{
    // Unusable input also answers NoMemory, before any member is touched.
    if (!rows || width <= 0 || height <= 0 || bitCount != 24)
        return Result::NoMemory;
    const int64_t stride = Stride24(width);
    try {
        m_reference.assign(rows, rows + stride * height);
        // The sums carry no row padding, unlike the reference rows, so they are walked straight
        // through while the rows step by the stride.
        m_sums.assign(size_t(width) * size_t(height) * 3, 0);
    } catch (const std::bad_alloc&) {
        m_reference.clear();
        m_sums.clear();
        return Result::NoMemory;
    }
    // Size and stride are set only after both buffers exist, and must be set before Accumulate,
    // which reads them and raises the count to 1.
    m_width = width;
    m_height = height;
    m_stride = stride;
    m_count = 0;
    Accumulate(rows);
    return Result::Added;
}

bool FrameStack::Accepts(int32_t width, int32_t height, int32_t bitCount) const
{
    return m_width > 0 && width == m_width && height == m_height && bitCount == 24;
}

// Checks nothing itself, so the frame must have passed Accepts. A 32-bit sum holds 16,843,009
// frames of value 255 before it wraps.
void FrameStack::Accumulate(const uint8_t* rows)
{
    ++m_count;
    uint32_t* sum = m_sums.data();
    for (int32_t y = 0; y < m_height; ++y) {
        const uint8_t* row = rows + int64_t(y) * m_stride;
        for (int32_t x = 0; x < m_width * 3; ++x)
            *sum++ += row[x];
    }
}

PackedDibPtr FrameStack::Average() const
{
    if (m_count == 0 || m_width <= 0)
        return nullptr;
    PackedDibPtr dib = AllocateDib(m_width, m_height, 24);
    if (!dib)
        return nullptr;
    const uint32_t* sum = m_sums.data();
    for (int32_t y = 0; y < m_height; ++y) {
        uint8_t* row = DibStoredRow(dib.get(), y);
        // The division drops the remainder: 10 and 13 average to 11.
        for (int32_t x = 0; x < m_width * 3; ++x)
            row[x] = uint8_t(std::min<uint32_t>(*sum++ / m_count, 255));
    }
    return dib;
}

int32_t StackProgressPercent(int32_t position, int32_t duration, bool durationKnown)
{
    // Position 50 of a known duration of 200 gives 25 percent; with the duration unknown it gives
    // 50. A negative position counts as 0.
    const int64_t units = durationKnown && duration > 0 ? duration : 100;
    const int64_t percent = std::max<int64_t>(0, position) * 100 / units;
    return int32_t(std::min<int64_t>(percent, 100));
}
