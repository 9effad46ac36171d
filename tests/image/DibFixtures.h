// Small helpers that build and read PackedDib fixtures byte by byte.
#pragma once

#include "image/PackedDib.h"

#include <cstring>
#include <initializer_list>
#include <vector>

// Writes bytes at the start of stored row `row` (0 = bottom).
inline void SetRow(PackedDib* dib, int row, std::initializer_list<uint8_t> bytes) {
    std::memcpy(DibStoredRow(dib, row), bytes.begin(), bytes.size());
}

// The first n bytes of stored row `row`.
inline std::vector<uint8_t> Row(const PackedDib* dib, int row, size_t n) {
    const uint8_t* p = DibStoredRow(dib, row);
    return std::vector<uint8_t>(p, p + n);
}

// Little-endian 16-bit samples as bytes.
inline std::vector<uint8_t> Samples16(std::initializer_list<uint16_t> samples) {
    std::vector<uint8_t> bytes;
    for (uint16_t s : samples) {
        bytes.push_back(uint8_t(s));
        bytes.push_back(uint8_t(s >> 8));
    }
    return bytes;
}

inline void SetRowBytes(PackedDib* dib, int row, const std::vector<uint8_t>& bytes) {
    std::memcpy(DibStoredRow(dib, row), bytes.data(), bytes.size());
}
