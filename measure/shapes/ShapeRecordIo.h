// Byte cursors over shape records: a writer into a sized buffer and a reader that never passes its
// end.
#pragma once

#include "measure/shapes/WinRecords.h"

#include <cstddef>
#include <cstdint>
#include <span>

// The blob version written; readers accept 1..19.
inline constexpr int32_t kCurrentBlobVersion = 19;
// The longest lists a record may carry: what the writer stores the reader must take back, so
// shapes keep their texts and point lists within these limits.
inline constexpr int32_t kMaxRecordPoints = 32768;
inline constexpr int32_t kMaxRecordTextLength = 8191; // characters, without the terminator

// Writes little-endian values at a moving position. A write that would pass the end writes
// nothing and marks the writer failed; later writes are refused too.
class RecordWriter {
public:
    explicit RecordWriter(std::span<uint8_t> buffer) : m_buffer(buffer) {}

    bool Put(const void* data, size_t size);
    bool PutU8(uint8_t v) { return Put(&v, 1); }
    bool PutU16(uint16_t v) { return Put(&v, 2); }
    bool PutI32(int32_t v) { return Put(&v, 4); }
    bool PutU32(uint32_t v) { return Put(&v, 4); }
    bool PutU64(uint64_t v) { return Put(&v, 8); }
    bool PutDouble(double v) { return Put(&v, 8); }
    bool PutZeros(size_t size);

    size_t position() const { return m_pos; }
    bool failed() const { return m_failed; }
    uint8_t* at(size_t offset) { return m_buffer.data() + offset; }

private:
    std::span<uint8_t> m_buffer;
    size_t m_pos = 0;
    bool m_failed = false;
};

// Reads little-endian values at a moving position; a read that would pass the end reads
// nothing, leaves the position and answers false.
class RecordReader {
public:
    explicit RecordReader(std::span<const uint8_t> data) : m_data(data) {}

    bool Get(void* out, size_t size);
    bool GetU8(uint8_t& v) { return Get(&v, 1); }
    bool GetI16(int16_t& v) { return Get(&v, 2); }
    bool GetI32(int32_t& v) { return Get(&v, 4); }
    bool GetU32(uint32_t& v) { return Get(&v, 4); }
    bool GetU64(uint64_t& v) { return Get(&v, 8); }
    bool GetDouble(double& v) { return Get(&v, 8); }
    bool Skip(size_t size);

    size_t position() const { return m_pos; }
    size_t remaining() const { return m_data.size() - m_pos; }
    size_t size() const { return m_data.size(); }
    // The bytes from an absolute offset; empty when out of range.
    std::span<const uint8_t> bytes(size_t offset, size_t size) const;

private:
    std::span<const uint8_t> m_data;
    size_t m_pos = 0;
};

// Writes count points minus (dx, dy): int32 pairs, or with narrow the low 16 bits of x and y.
bool WriteShiftedPoints(RecordWriter& w, const POINT* points, int32_t dx, int32_t dy, int32_t count,
                        bool narrow);
