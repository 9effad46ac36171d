// Addressing of PackedDib blocks and the palette helpers.
#include "imageops/DibAccess.h"
#include "image/ImageMemory.h"

#include <algorithm>
#include <cstring>

// Creates, copies and inspects packed image blocks, and answers nearest-colour queries on their
// palettes. The colour count taken from the block bounds every read of its table here, both in the
// grey test and when a palette is built. A palette copies its entries out of the block and fills
// its grey lookup once at construction, so later queries need neither the block nor, for greys, a
// search.
uint32_t DibColorCount(const PackedDib* dib)
{
    return dib ? uint32_t(DibColorTableEntries(dib)) : 0;
}

uint32_t GetDibPaletteSize(const PackedDib* dib)
{
    return DibColorCount(dib) * 4;
}

int64_t DibBlockBytes(const PackedDib* dib)
{
    return DibTotalSize(dib);
}

bool IsColorDib(const PackedDib* dib)
{
    if (!dib)
        return false;
    const uint32_t count = DibColorCount(dib);
    if (count == 0)
        return true;
    const RgbQuad* table = DibColors(dib);
    for (uint32_t i = 0; i < count; ++i) {
        if (table[i].rgbBlue != table[i].rgbGreen || table[i].rgbGreen != table[i].rgbRed)
            return true;
    }
    return false;
}

PackedDibPtr NewDibBlock(int64_t width, int64_t height, int bitCount)
{
    // Tested before the casts to int32_t, which would otherwise wrap: a width of 4294967297 would
    // become 1.
    if (width > INT32_MAX || height > INT32_MAX)
        return nullptr;
    PackedDibPtr dib = AllocateDib(int32_t(width), int32_t(height), bitCount);
    if (dib)
        std::memset(DibColorTable(dib.get()), 0, 4 * size_t(DibFullPaletteEntries(bitCount)));
    return dib;
}

PackedDibPtr NewDibBlockUncleared(int64_t width, int64_t height, int bitCount)
{
    if (width > INT32_MAX || height > INT32_MAX || width < 0 || height < 0)
        return nullptr;
    const int64_t size = DibBlockSize(width, height, bitCount);
    const int64_t rows = DibStride(width, bitCount) * height;
    // The row bytes must also fit the 32-bit biSizeImage written below.
    if (size < 0 || rows < 0 || rows > size || rows > int64_t(UINT32_MAX))
        return nullptr;
    // Zeroing pages that are about to be overwritten costs as much as a light operation.
    PackedDibPtr dib(static_cast<PackedDib*>(AllocateImageMemory(size_t(size))));
    if (!dib)
        return nullptr;
    // Clearing the header here leaves biClrUsed 0, which stands for a full table. For 8 bits at 10
    // x 10 the rows take 120 bytes, so the 40 + 1024 bytes before them are cleared.
    std::memset(dib.get(), 0, size_t(size - rows)); // header and colour table
    auto& h = dib->header;
    h.biSize = 40;
    h.biWidth = int32_t(width);
    h.biHeight = int32_t(height);
    h.biPlanes = 1;
    h.biBitCount = uint16_t(bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = uint32_t(rows);
    return dib;
}

PackedDibPtr CloneDibBlock(const PackedDib* dib)
{
    if (!dib)
        return nullptr;
    const int64_t bytes = DibBlockBytes(dib);
    PackedDibPtr copy(static_cast<PackedDib*>(AllocateImageMemory(size_t(bytes))));
    if (copy)
        std::memcpy(copy.get(), dib, size_t(bytes));
    return copy;
}

std::optional<DibPalette> DibPalette::FromDib(const PackedDib* dib)
{
    if (!dib || !IsPaletteBits(dib->header.biBitCount))
        return std::nullopt;
    const int n = 1 << dib->header.biBitCount;
    // An 8-bit image storing 16 colours gives n = 256 and stored = 16: entries 16 to 255 stay
    // black and out of the search.
    const int stored = int(std::min<uint32_t>(DibColorCount(dib), uint32_t(n)));
    if (stored == 0)
        return std::nullopt;
    const RgbQuad* table = DibColors(dib);
    std::vector<RgbQuad> entries(size_t(n), RgbQuad{0, 0, 0, 0});
    std::copy(table, table + stored, entries.begin());
    return DibPalette(std::move(entries), stored);
}

DibPalette::DibPalette(std::vector<RgbQuad> entries, int usable)
    : entries_(std::move(entries)), usable_(std::clamp(usable, 1, int(entries_.size())))
{
    // Runs after the initialisers because the search reads both entries_ and usable_.
    for (int v = 0; v < 256; ++v)
        greyNearest_[size_t(v)] = int16_t(SearchNearest(v, v, v));
}

int DibPalette::SearchNearest(int r, int g, int b) const
{
    int best = 0;
    int bestDistance = INT32_MAX;
    for (size_t i = 0; i < size_t(usable_); ++i) {
        const int dr = entries_[i].rgbRed - r;
        const int dg = entries_[i].rgbGreen - g;
        const int db = entries_[i].rgbBlue - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = int(i);
        }
    }
    return best;
}

int DibPalette::NearestIndex(int r, int g, int b) const
{
    // The range test keeps a grey such as 300 from indexing past the 256 slots; it goes through
    // the full search instead.
    if (r == g && g == b && r >= 0 && r <= 255)
        return greyNearest_[size_t(r)];
    return SearchNearest(r, g, b);
}

std::optional<DibPalette> CreateDibPalette(const PackedDib* dib)
{
    return DibPalette::FromDib(dib);
}
