// PackedDib: the application's one in-memory image, a packed device-independent bitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// The bitmap info header at the start of every block. Layout fixed: it is
// exchanged byte for byte with the clipboard, image files and other programs.
struct BitmapInfoHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40);
static_assert(offsetof(BitmapInfoHeader, biBitCount) == 14);
static_assert(offsetof(BitmapInfoHeader, biClrImportant) == 36);

struct RgbQuad {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};
static_assert(sizeof(RgbQuad) == 4);

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_BITFIELDS = 3;

// A PackedDib is one malloc'ed block: header, optional colour masks, colour
// table, then bottom-up rows padded to 4 bytes. The struct names the header;
// the rest of the block follows it in memory.
//
// The colour-table rule of the whole program: every block it builds gives a
// 1-, 4- or 8-bit image its full table of 2, 16 or 256 entries, with
// biClrUsed 0 or that full count, and gives other bit counts no table and
// biClrUsed 0. A block from outside (an image-file library, the clipboard)
// may carry a short table of biClrUsed entries: every reader here locates
// rows and entries by the table the block really holds, treats the missing
// entries as black, and CopyDib turns such a block into the full form.
struct PackedDib {
    BitmapInfoHeader header;
};

// Blocks are allocated with malloc and released with free, as the clipboard
// and file roads expect; this deleter makes a holder of one RAII.
struct PackedDibFree {
    void operator()(PackedDib* dib) const noexcept { std::free(dib); }
};
using PackedDibPtr = std::unique_ptr<PackedDib, PackedDibFree>;

// Deep colour: three 16-bit samples per pixel (blue, green, red) with
// bitCount / 3 significant bits each, held in the low bits: every multiple of
// 3 from 27 to 48 (9 to 16 bits a sample).
bool IsDeepColorBitCount(int bitCount);
bool IsDeepColorDib(const PackedDib* dib);
bool IsPaletteBitCount(int bitCount);

// Bytes per stored row. Every deep-colour count uses the 48-bit row layout.
// Computed in 64 bits; negative widths give 0.
int64_t DibStride(int64_t width, int bitCount);
int64_t DibStride(const PackedDib* dib);

// The full colour table of a bit count: 2, 16 or 256 entries for palette
// images, 0 otherwise.
int DibFullPaletteEntries(int bitCount);

// Entries the block's colour table holds: for a palette image biClrUsed when
// it is set and below the full count (a short table from outside), else the
// full count; 0 for other bit counts.
int DibColorTableEntries(const PackedDib* dib);
// True when the block holds the full table of its bit count (always so for
// images without a table).
bool DibHasFullColorTable(const PackedDib* dib);
// biClrUsed for a block built with the full table of its bit count from a
// header that may say otherwise: 0 stays 0 and any other value becomes the
// full count for a palette image; images without a table get 0.
uint32_t FullTableClrUsed(uint32_t clrUsed, int bitCount);

// Offset of the first pixel row from the start of the block: biSize + 12
// bytes of masks for BI_BITFIELDS + the colour table the block holds.
int64_t DibPixelOffset(const PackedDib* dib);

// Size of a block with 40-byte header, full colour table and all rows;
// -1 when the dimensions are not positive or the size would exceed the
// largest block the application accepts.
int64_t DibBlockSize(int64_t width, int64_t height, int bitCount);

// Largest pixel area the application allocates as one image (bytes of rows).
constexpr int64_t MaxDibImageBytes = int64_t(4) << 30;

RgbQuad* DibColorTable(PackedDib* dib);
const RgbQuad* DibColorTable(const PackedDib* dib);
uint8_t* DibBits(PackedDib* dib);
const uint8_t* DibBits(const PackedDib* dib);
// Stored row i (0 = bottom image row).
uint8_t* DibStoredRow(PackedDib* dib, int64_t storedRow);
const uint8_t* DibStoredRow(const PackedDib* dib, int64_t storedRow);

// A fresh zero-filled image with a 40-byte BI_RGB header, the full colour
// table for palette counts (grey ramp for 8 bits, black/white for 1 bit,
// zeros for 4 bits) and biSizeImage set. Null for bad sizes or no memory.
PackedDibPtr AllocateDib(int32_t width, int32_t height, int bitCount);

// Total size of the block: header, masks, the table it holds and its rows.
int64_t DibTotalSize(const PackedDib* dib);
// A copy of a whole block in the program's form: a short colour table grows
// to the full one (the added entries black, biClrUsed the full count); any
// other block is copied byte for byte. Null when it fails.
PackedDibPtr CopyDib(const PackedDib* dib);

// True when a block of blockSize bytes (e.g. taken from the clipboard) holds
// the whole image its header describes: a header of at least 40 bytes, a
// positive width, a non-zero height (negative = top-down rows), a known bit
// count, and header, masks, the colour table it holds and rows within the
// block. Check this before handing outside data to any routine here.
bool DibFitsInBlock(const PackedDib* dib, size_t blockSize);

// An 8-bit image whose full 256-entry table is the grey ramp.
bool IsGreyDib(const PackedDib* dib);
// Writes the grey ramp into the full 256-entry table of an 8-bit block.
void SetGreyPalette(PackedDib* dib);
