// Small PackedDib fixtures and pixel accessors shared by the image-operation tests.
#pragma once

#include "imageops/DibAccess.h"

#include <cstdint>
#include <cstdlib>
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

// A block of the program's form (full colour table for palette bit counts),
// or, with colorCount below the full count, a block as an outside library
// hands it over: a short table of colorCount entries (biClrUsed = colorCount)
// right before the rows, the block no longer than that.
inline PackedDibPtr MakeDib(int64_t w, int64_t h, int bits, uint32_t colorCount = 0)
{
    const uint32_t full = uint32_t(DibFullPaletteEntries(bits));
    if (colorCount == 0 || colorCount >= full)
        return NewDibBlock(w, h, bits);
    const int64_t bytes = 40 + 4 * int64_t(colorCount) + DibStride(w, bits) * h;
    PackedDibPtr dib(static_cast<PackedDib*>(std::calloc(1, size_t(bytes))));
    if (!dib)
        return nullptr;
    dib->header = BitmapInfoHeader{
        40, int32_t(w), int32_t(h), 1, uint16_t(bits), BI_RGB, uint32_t(DibStride(w, bits) * h),
        0,  0,          colorCount, 0};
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
