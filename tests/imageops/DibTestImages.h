// Small PackedDib fixtures and pixel accessors shared by the image-operation tests.
#pragma once

#include "imageops/DibAccess.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

struct Bgr {
    uint8_t b, g, r;
    bool operator==(const Bgr& o) const { return b == o.b && g == o.g && r == o.r; }
};

inline std::ostream& operator<<(std::ostream& os, const Bgr& c)
{
    return os << "(b" << int(c.b) << " g" << int(c.g) << " r" << int(c.r) << ")";
}

// A block with a colour table of colorCount entries (biClrUsed = colorCount).
inline PackedDibPtr MakeDib(int64_t w, int64_t h, int bits, uint32_t colorCount = 0)
{
    if (colorCount == 0 && IsPaletteBits(bits))
        colorCount = 1u << bits;
    PackedDibPtr dib = NewDibBlock(w, h, bits, colorCount);
    if (dib && IsPaletteBits(bits) && colorCount == (1u << bits))
        dib->header.biClrUsed = 0; // full table implied
    return dib;
}

inline PackedDibPtr MakeGrey8(int64_t w, int64_t h, uint8_t level = 0)
{
    PackedDibPtr dib = MakeDib(w, h, 8);
    RgbQuad* t = DibColors(dib.get());
    for (int i = 0; i < 256; ++i)
        t[i] = RgbQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    for (int64_t r = 0; r < h; ++r)
        std::memset(DibRow(dib.get(), r), level, size_t(w));
    return dib;
}

inline PackedDibPtr Make24(int64_t w, int64_t h, Bgr fill = {0, 0, 0})
{
    PackedDibPtr dib = MakeDib(w, h, 24);
    for (int64_t r = 0; r < h; ++r)
        for (int64_t x = 0; x < w; ++x) {
            uint8_t* p = DibRow(dib.get(), r) + 3 * x;
            p[0] = fill.b;
            p[1] = fill.g;
            p[2] = fill.r;
        }
    return dib;
}

// Stored-row accessors (r = 0 is the bottom row).
inline Bgr Px24(const PackedDib* d, int64_t x, int64_t r)
{
    const uint8_t* p = DibRow(d, r) + 3 * x;
    return {p[0], p[1], p[2]};
}
inline void SetPx24(PackedDib* d, int64_t x, int64_t r, Bgr c)
{
    uint8_t* p = DibRow(d, r) + 3 * x;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}
inline uint8_t& Px8(PackedDib* d, int64_t x, int64_t r)
{
    return DibRow(d, r)[x];
}
inline uint8_t Px8(const PackedDib* d, int64_t x, int64_t r)
{
    return DibRow(d, r)[x];
}

// An 8-bit image from rows written top row first, as they are seen.
inline PackedDibPtr Grey8FromRows(std::initializer_list<std::initializer_list<int>> rows)
{
    const int64_t h = int64_t(rows.size());
    const int64_t w = int64_t(rows.begin()->size());
    PackedDibPtr dib = MakeGrey8(w, h);
    int64_t y = 0;
    for (const auto& row : rows) {
        int64_t x = 0;
        for (int v : row)
            Px8(dib.get(), x++, h - 1 - y) = uint8_t(v);
        ++y;
    }
    return dib;
}

// Rows of an 8-bit image, top row first.
inline std::vector<std::vector<int>> Rows8(const PackedDib* d)
{
    std::vector<std::vector<int>> out;
    for (int64_t y = 0; y < d->header.biHeight; ++y) {
        std::vector<int> row;
        for (int64_t x = 0; x < d->header.biWidth; ++x)
            row.push_back(Px8(d, x, d->header.biHeight - 1 - y));
        out.push_back(row);
    }
    return out;
}

inline bool SameBlock(const PackedDib* a, const PackedDib* b)
{
    const int64_t n = DibBlockBytes(a);
    return n == DibBlockBytes(b) && std::memcmp(a, b, size_t(n)) == 0;
}

// Deterministic pseudo-random bytes for fixtures.
inline void FillPattern(PackedDib* d, uint32_t seed)
{
    const int64_t n = DibRowStride(d) * d->header.biHeight;
    uint8_t* p = GetDibBits(d);
    for (int64_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        p[i] = uint8_t(seed >> 24);
    }
}
