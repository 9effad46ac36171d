// The bounded byte cursors of shape records.
#include "measure/shapes/ShapeRecordIo.h"

#include <cstring>

// Copies bytes into and out of bounded buffers at a moving position. Both cursors keep the
// position at or below the buffer size, so the room left never wraps, and a huge size cannot
// overflow the comparison. A failed write blocks later ones, so callers may test failed() once at
// the end; a failed read leaves no mark, and a smaller read may still succeed.
bool RecordWriter::Put(const void* data, size_t size)
{
    if (m_failed || size > m_buffer.size() - m_pos) {
        m_failed = true;
        return false;
    }
    if (size)
        std::memcpy(m_buffer.data() + m_pos, data, size);
    m_pos += size;
    return true;
}

bool RecordWriter::PutZeros(size_t size)
{
    if (m_failed || size > m_buffer.size() - m_pos) {
        m_failed = true;
        return false;
    }
    std::memset(m_buffer.data() + m_pos, 0, size);
    m_pos += size;
    return true;
}

bool RecordReader::Get(void* out, size_t size)
{
    if (size > m_data.size() - m_pos)
        return false;
    if (size)
        std::memcpy(out, m_data.data() + m_pos, size);
    m_pos += size;
    return true;
}

bool RecordReader::Skip(size_t size)
{
    if (size > m_data.size() - m_pos)
        return false;
    m_pos += size;
    return true;
}

std::span<const uint8_t> RecordReader::bytes(size_t offset, size_t size) const
{
    // The offset is tested first so that the subtraction cannot wrap.
    if (offset > m_data.size() || size > m_data.size() - offset)
        return {};
    return m_data.subspan(offset, size);
}

bool WriteShiftedPoints(RecordWriter& w, const POINT* points, int32_t dx, int32_t dy, int32_t count,
                        bool narrow)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = points[i].x - dx, y = points[i].y - dy;
        // Narrow -1 is stored as 0xFFFF and comes back as -1 through GetI16.
        if (narrow) {
            if (!w.PutU16(uint16_t(uint32_t(x) & 0xFFFF)) ||
                !w.PutU16(uint16_t(uint32_t(y) & 0xFFFF)))
                return false;
        } else if (!w.PutI32(x) || !w.PutI32(y)) {
            return false;
        }
    }
    return true;
}
