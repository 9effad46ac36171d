// Addressing of PackedDib blocks shared by every image operation, and the palette helpers.
#pragma once

#include "image/PackedDib.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// Calling styles of the operations:
// - in place: take PackedDib*, change pixels or colour entries, return 1; on
//   failure return 0 and leave the block as it was;
// - replacing: take PackedDibPtr& (the owner's pointer), build a new block and
//   put it in place of the old one only on success;
// - new image: return a PackedDibPtr that the caller owns, null on failure.
// A null image makes every operation return 0 (or null) and do nothing else.

// Addressing follows the one colour-table rule of image/PackedDib.h: rows start
// after the table the block holds, which is the full 2, 16 or 256 entries in
// every block the program builds, and a short table (biClrUsed entries) only
// in a block taken from outside. Every new image an operation returns has the
// full table, so a short table never travels further than the operation that
// met it.

// Colour count: the entries the table holds (2, 16 or 256, fewer for a short
// table from outside); 0 for images without a table.
uint32_t DibColorCount(const PackedDib* dib);
// Bytes of the colour table: the colour count x 4.
uint32_t GetDibPaletteSize(const PackedDib* dib);
// Row 0 (the bottom picture row) starts after the header and the colour table.
inline uint8_t* GetDibBits(PackedDib* dib)
{
    return DibBits(dib);
}
inline const uint8_t* GetDibBits(const PackedDib* dib)
{
    return DibBits(dib);
}
// Colour-table entries start right after the header.
inline RgbQuad* DibColors(PackedDib* dib)
{
    return DibColorTable(dib);
}
inline const RgbQuad* DibColors(const PackedDib* dib)
{
    return DibColorTable(dib);
}
// Row stride; the deep-colour counts use the 48-bit layout.
inline int64_t DibRowStride(const PackedDib* dib)
{
    return DibStride(dib);
}
// Header + colour table + rows: the length of the block.
int64_t DibBlockBytes(const PackedDib* dib);
// Stored row r (0 = bottom).
inline uint8_t* DibRow(PackedDib* dib, int64_t r)
{
    return DibStoredRow(dib, r);
}
inline const uint8_t* DibRow(const PackedDib* dib, int64_t r)
{
    return DibStoredRow(dib, r);
}

// True when any of the colour-table entries is not a grey, or when the image has no table.
bool IsColorDib(const PackedDib* dib);

// Largest pixel area an operation allocates for a new image.
constexpr int64_t MaxOpImageBytes = MaxDibImageBytes;

// A new zero-filled block for width x height at bitCount: header fields set,
// biClrUsed 0, the full colour table of a palette bit count (all zero).
// Null for bad sizes or no memory.
PackedDibPtr NewDibBlock(int64_t width, int64_t height, int bitCount);
// The same block with its pixel rows left as the allocator gives them, for an operation that
// writes every byte of every row (padding included).
PackedDibPtr NewDibBlockUncleared(int64_t width, int64_t height, int bitCount);
// A byte copy of the whole block as it is laid out (a short table stays
// short); null when memory is short. CopyDib gives the program's full form.
PackedDibPtr CloneDibBlock(const PackedDib* dib);

// The palette of a 1-, 4- or 8-bit image: exactly 2, 16 or 256 entries whatever
// biClrUsed says, with the nearest-colour query. Entries past a shorter colour
// table are not read from the block (they would lie in the pixel rows or past
// its end); they stay black and are never returned as nearest, so every
// index the query gives exists in the image's own table.
class DibPalette {
public:
    static std::optional<DibPalette> FromDib(const PackedDib* dib);
    // usable: how many leading entries the nearest-colour query may return.
    DibPalette(std::vector<RgbQuad> entries, int usable);

    int Size() const { return int(entries_.size()); }
    const RgbQuad& Entry(int i) const { return entries_[size_t(i)]; }
    // Index of the entry nearest to (r, g, b) in Euclidean distance, the first on ties.
    int NearestIndex(int r, int g, int b) const;

private:
    int SearchNearest(int r, int g, int b) const;

    std::vector<RgbQuad> entries_;
    int usable_;
    // Nearest index of each grey (v, v, v), the common query on grey palettes; filled when
    // the palette is made, so queries only read and threads may share one palette.
    std::array<int16_t, 256> greyNearest_{};
};

// Builds the palette (null for bit counts other than 1, 4, 8).
std::optional<DibPalette> CreateDibPalette(const PackedDib* dib);

// Pixel index of column x in a 1-, 4- or 8-bit row.
inline int GetRowIndex(const uint8_t* row, int64_t x, int bits)
{
    switch (bits) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
        return row[x];
    }
}

// Writes the index of column x in a 1-, 4- or 8-bit row (clears then sets its bits).
inline void SetRowIndex(uint8_t* row, int64_t x, int bits, int value)
{
    switch (bits) {
    case 1: {
        const uint8_t mask = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = uint8_t((row[x >> 3] & ~mask) | (value & 1 ? mask : 0));
        break;
    }
    case 4:
        if (x & 1)
            row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (value & 0x0F));
        else
            row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
        break;
    default:
        row[x] = uint8_t(value);
    }
}

inline uint8_t ClampByte(int v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}
inline bool IsPaletteBits(int bits)
{
    return bits == 1 || bits == 4 || bits == 8;
}
