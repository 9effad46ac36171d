// Layout rules and allocation of PackedDib blocks.
#include "image/PackedDib.h"
#include "image/ImageMemory.h"

#include <cstring>

// Works out where the parts of a packed bitmap lie, and allocates, copies and checks such blocks.
// The bit count and width give the stride; header size, masks and colour table give the offset of
// the rows, and the pixel accessors combine the two. Nothing is cached, so changing biBitCount,
// biClrUsed or biCompression in a header at once moves where the table or rows are looked for.
// Most routines follow the header without checking it, which is why DibFitsInBlock has to come
// first for a block from outside.
bool IsDeepColorBitCount(int bitCount)
{
    return bitCount >= 27 && bitCount <= 48 && bitCount % 3 == 0;
}

int64_t DibStride(int64_t width, int bitCount)
{
    if (width <= 0 || bitCount <= 0)
        return 0;
    // Rows round up to whole 32-bit units. Five pixels of 30 bits count as 5 * 48 = 240 bits,
    // which takes 8 units or 32 bytes.
    const int b = IsDeepColorBitCount(bitCount) ? 48 : bitCount;
    return ((width * b + 31) / 32) * 4;
}

int64_t DibStride(const PackedDib* dib)
{
    return dib ? DibStride(dib->header.biWidth, dib->header.biBitCount) : 0;
}

bool IsDeepColorDib(const PackedDib* dib)
{
    return dib && IsDeepColorBitCount(dib->header.biBitCount);
}

bool IsPaletteBitCount(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8;
}

int DibFullPaletteEntries(int bitCount)
{
    return IsPaletteBitCount(bitCount) ? (1 << bitCount) : 0;
}

int DibColorTableEntries(const PackedDib* dib)
{
    const int full = DibFullPaletteEntries(dib->header.biBitCount);
    const uint32_t used = dib->header.biClrUsed;
    // For 8 bits, a biClrUsed of 16 gives 16 entries, while 0 and 300 both give 256. Without a
    // palette full is 0, so the result is 0 whatever the header says.
    return used != 0 && used < uint32_t(full) ? int(used) : full;
}

bool DibHasFullColorTable(const PackedDib* dib)
{
    return DibColorTableEntries(dib) == DibFullPaletteEntries(dib->header.biBitCount);
}

uint32_t FullTableClrUsed(uint32_t clrUsed, int bitCount)
{
    // A 4-bit header that says 10 becomes 16; a 24-bit one becomes 0.
    return clrUsed == 0 ? 0 : uint32_t(DibFullPaletteEntries(bitCount));
}

int64_t DibPixelOffset(const PackedDib* dib)
{
    const auto& h = dib->header;
    // An 8-bit block with 16 stored entries has its rows at 40 + 64 = 104, not at 1064.
    int64_t offset = int64_t(h.biSize) + 4 * int64_t(DibColorTableEntries(dib));
    if (h.biCompression == BI_BITFIELDS)
        offset += 12;
    return offset;
}

int64_t DibBlockSize(int64_t width, int64_t height, int bitCount)
{
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return -1;
    const int64_t stride = DibStride(width, bitCount);
    // Dividing the limit avoids forming a product that could overflow. The limit covers the rows
    // alone; header and table come on top. A stride of 0 means the bit count was not positive.
    if (stride <= 0 || stride > MaxDibImageBytes / height)
        return -1;
    return 40 + 4 * int64_t(DibFullPaletteEntries(bitCount)) + stride * height;
}

RgbQuad* DibColorTable(PackedDib* dib)
{
    return reinterpret_cast<RgbQuad*>(reinterpret_cast<uint8_t*>(dib) + dib->header.biSize +
                                      (dib->header.biCompression == BI_BITFIELDS ? 12 : 0));
}

const RgbQuad* DibColorTable(const PackedDib* dib)
{
    return DibColorTable(const_cast<PackedDib*>(dib));
}

uint8_t* DibBits(PackedDib* dib)
{
    return reinterpret_cast<uint8_t*>(dib) + DibPixelOffset(dib);
}

const uint8_t* DibBits(const PackedDib* dib)
{
    return DibBits(const_cast<PackedDib*>(dib));
}

uint8_t* DibStoredRow(PackedDib* dib, int64_t storedRow)
{
    return DibBits(dib) + storedRow * DibStride(dib);
}

const uint8_t* DibStoredRow(const PackedDib* dib, int64_t storedRow)
{
    return DibStoredRow(const_cast<PackedDib*>(dib), storedRow);
}

PackedDibPtr AllocateDib(int32_t width, int32_t height, int bitCount)
{
    const int64_t size = DibBlockSize(width, height, bitCount);
    if (size < 0)
        return nullptr;
    PackedDibPtr dib(static_cast<PackedDib*>(AllocateZeroedImageMemory(size_t(size))));
    if (!dib)
        return nullptr;
    auto& h = dib->header;
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = uint16_t(bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = uint32_t(DibStride(width, bitCount) * height);
    if (bitCount == 8) {
        SetGreyPalette(dib.get());
    } else if (bitCount == 1) {
        RgbQuad* table = DibColorTable(dib.get());
        // Entry 0 is already black from the zeroed memory.
        table[1] = RgbQuad{255, 255, 255, 0};
    }
    return dib;
}

int64_t DibTotalSize(const PackedDib* dib)
{
    if (!dib)
        return 0;
    // A top-down block from outside has a negative height and as many rows.
    const int64_t height = dib->header.biHeight;
    // The height was widened to 64 bits first, so even INT32_MIN can be negated.
    return DibPixelOffset(dib) + DibStride(dib) * (height < 0 ? -height : height);
}

PackedDibPtr CopyDib(const PackedDib* dib)
{
    if (!dib)
        return nullptr;
    const int64_t size = DibTotalSize(dib);
    // Bytes the short table lacks: a 4-bit block with 10 entries lacks 6, so the copy grows by 24
    // bytes. Images without a table give 0.
    const int64_t missing =
        4 * int64_t(DibFullPaletteEntries(dib->header.biBitCount) - DibColorTableEntries(dib));
    auto* bytes = static_cast<uint8_t*>(AllocateImageMemory(size_t(size + missing)));
    PackedDibPtr copy(reinterpret_cast<PackedDib*>(bytes));
    if (!copy)
        return nullptr;
    if (missing == 0) {
        std::memcpy(bytes, dib, size_t(size));
        return copy;
    }
    // Header, masks and the stored entries; then black entries up to the full
    // table, then the rows.
    const auto* from = reinterpret_cast<const uint8_t*>(dib);
    const int64_t rowsStart = DibPixelOffset(dib);
    std::memcpy(bytes, from, size_t(rowsStart));
    std::memset(bytes + rowsStart, 0, size_t(missing));
    std::memcpy(bytes + rowsStart + missing, from + rowsStart, size_t(size - rowsStart));
    // Has to match the enlarged table: with the old count of 10, DibPixelOffset would find the
    // rows 24 bytes too early, among the added black entries.
    copy->header.biClrUsed = uint32_t(DibFullPaletteEntries(dib->header.biBitCount));
    return copy;
}

bool IsGreyDib(const PackedDib* dib)
{
    // A short table is refused before the loop, which reads 256 entries and would run on into the
    // pixels.
    if (!dib || dib->header.biBitCount != 8 || !DibHasFullColorTable(dib))
        return false;
    const RgbQuad* table = DibColorTable(dib);
    for (int i = 0; i < 256; ++i) {
        if (table[i].rgbBlue != i || table[i].rgbGreen != i || table[i].rgbRed != i)
            return false;
    }
    return true;
}

void SetGreyPalette(PackedDib* dib)
{
    RgbQuad* table = DibColorTable(dib);
    for (int i = 0; i < 256; ++i)
        table[i] = RgbQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
}

bool DibFitsInBlock(const PackedDib* dib, size_t blockSize)
{
    // The fixed header must lie inside the block before any of its fields is read.
    if (!dib || blockSize < sizeof(BitmapInfoHeader))
        return false;
    const auto& h = dib->header;
    // Refusing a height of 0 also protects the division by height below.
    if (h.biSize < 40 || h.biSize > blockSize || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == INT32_MIN)
        return false;
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        if (!IsDeepColorBitCount(h.biBitCount))
            return false;
    }
    const int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    const int64_t stride = DibStride(h.biWidth, h.biBitCount);
    if (stride > MaxDibImageBytes / height)
        return false;
    const int64_t offset = DibPixelOffset(dib);
    // The rows are at most 4 GiB by now and the offset little more than that, so the sum cannot
    // overflow 64 bits.
    return offset + stride * height <= int64_t(blockSize);
}
