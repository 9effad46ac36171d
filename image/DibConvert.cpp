// Bit-depth conversions, row flips and crops between PackedDib formats.
#include "image/DibConvert.h"
#include "image/ImageMemory.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// An input the plain conversions can read: positive sizes that fit in one
// block, the expected bit count, uncompressed rows.
bool IsPlainInput(const PackedDib* dib, bool (*bitsOk)(int)) {
    if (!dib)
        return false;
    const auto& h = dib->header;
    return h.biSize >= 40 && h.biCompression == BI_RGB && bitsOk(h.biBitCount) &&
           DibBlockSize(h.biWidth, h.biHeight, h.biBitCount) >= 0;
}

// A 24- or 32-bit image for a conversion that writes every pixel: only the
// header and the row padding are cleared, sparing a pass over the whole block.
PackedDibPtr AllocateForWrite(int32_t width, int32_t height, int bitCount) {
    const int64_t size = DibBlockSize(width, height, bitCount);
    if (size < 0)
        return nullptr;
    PackedDibPtr dib(static_cast<PackedDib*>(AllocateImageMemory(size_t(size))));
    if (!dib)
        return nullptr;
    const int64_t stride = DibStride(width, bitCount);
    dib->header = BitmapInfoHeader{
        40, width, height, 1, uint16_t(bitCount), BI_RGB, uint32_t(stride * height), 0, 0, 0, 0};
    // The padding lies within the last four bytes of each row.
    uint8_t* rows = DibBits(dib.get());
    for (int64_t row = 0; row < height; ++row)
        std::memset(rows + row * stride + stride - 4, 0, 4);
    return dib;
}

// A fresh output image of the input's size and resolution.
PackedDibPtr AllocateLike(const PackedDib* dib, int bitCount) {
    PackedDibPtr out = AllocateForWrite(dib->header.biWidth, dib->header.biHeight, bitCount);
    if (out) {
        out->header.biXPelsPerMeter = dib->header.biXPelsPerMeter;
        out->header.biYPelsPerMeter = dib->header.biYPelsPerMeter;
    }
    return out;
}

// A grey 8-bit row into 32-bit pixels: no table look-up, so the loop vectorises.
void ExpandGreyRow(const uint8_t* __restrict in, uint8_t* __restrict out, int32_t width) {
    for (int32_t x = 0; x < width; ++x) {
        const uint32_t pixel = uint32_t(in[x]) * 0x00010101u;
        std::memcpy(out + 4 * int64_t(x), &pixel, 4);
    }
}

// A palette as ready-made 32-bit pixels (blue, green, red, 0 in memory).
struct Palette32 {
    uint32_t pixel[256];
};

Palette32 MakePalette32(const PackedDib* dib) {
    Palette32 p{};
    const RgbQuad* table = DibColorTable(dib);
    // Entries a short table lacks stay black.
    for (int i = 0; i < DibColorTableEntries(dib); ++i) {
        const uint8_t bytes[4] = {table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed, 0};
        std::memcpy(&p.pixel[i], bytes, 4);
    }
    return p;
}

// Expands one row of a 1/4/8-bit palette image into 32-bit pixels.
void ExpandPaletteRow(const uint8_t* __restrict in, uint8_t* __restrict out, int32_t width,
                      int bits, const Palette32& palette) {
    for (int32_t x = 0; x < width; ++x) {
        unsigned index;
        if (bits == 8)
            index = in[x];
        else if (bits == 4)
            index = (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4);
        else
            index = (in[x >> 3] >> (7 - (x & 7))) & 1;
        std::memcpy(out + 4 * int64_t(x), &palette.pixel[index], 4);
    }
}

// One colour channel described by a mask: where its field starts and how wide
// it is. Only the lowest run of set bits counts.
struct MaskField {
    int shift = 0;
    int width = 0;
};

MaskField FieldOf(uint32_t mask) {
    MaskField f;
    if (mask == 0)
        return f;
    f.shift = std::countr_zero(mask);
    f.width = std::countr_one(mask >> f.shift);
    return f;
}

// The field's value scaled to 8 bits: narrower fields repeat their high bits
// into the low ones (so full scale stays 255), wider ones keep the top 8.
uint8_t Scale8(uint32_t pixel, const MaskField& f) {
    if (f.width == 0)
        return 0;
    uint32_t v = (pixel >> f.shift) & ((f.width >= 32) ? 0xFFFFFFFFu : ((1u << f.width) - 1));
    if (f.width >= 8)
        return uint8_t(v >> (f.width - 8));
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += f.width)
        out = (out << f.width) | v;
    const int total = ((8 + f.width - 1) / f.width) * f.width;
    return uint8_t(out >> (total - 8));
}

} // namespace

PackedDibPtr ConvertDib48To24(const PackedDib* dib) {
    if (!IsDeepColorDib(dib) || !IsPlainInput(dib, [](int) { return true; }))
        return nullptr;
    PackedDibPtr out = AllocateLike(dib, 24);
    if (!out)
        return nullptr;
    const int shift = dib->header.biBitCount / 3 - 8;
    const int32_t width = dib->header.biWidth;
    for (int32_t row = 0; row < dib->header.biHeight; ++row) {
        const uint8_t* __restrict in = DibStoredRow(dib, row);
        uint8_t* __restrict o = DibStoredRow(out.get(), row);
        const int64_t samples = int64_t(width) * 3;
        for (int64_t i = 0; i < samples; ++i) {
            uint16_t sample; // samples are little-endian, as is every target we build for
            std::memcpy(&sample, in + 2 * i, 2);
            // A sample above the significant range (a most-significant-bit aligned source) is
            // white, as the view shows it, not its low bits.
            o[i] = uint8_t(std::min(sample >> shift, 255));
        }
    }
    return out;
}

PackedDibPtr ConvertDib32To24(const PackedDib* dib) {
    if (!IsPlainInput(dib, [](int b) { return b == 32; }))
        return nullptr;
    PackedDibPtr out = AllocateLike(dib, 24);
    if (!out)
        return nullptr;
    const int32_t width = dib->header.biWidth;
    for (int32_t row = 0; row < dib->header.biHeight; ++row) {
        const uint8_t* __restrict in = DibStoredRow(dib, row);
        uint8_t* __restrict o = DibStoredRow(out.get(), row);
        for (int32_t x = 0; x < width; ++x, in += 4, o += 3) {
            o[0] = in[0];
            o[1] = in[1];
            o[2] = in[2];
        }
    }
    return out;
}

PackedDibPtr FlipDib32(const PackedDib* dib) {
    if (!IsPlainInput(dib, [](int b) { return b == 32; }))
        return nullptr;
    PackedDibPtr out = AllocateLike(dib, 32);
    if (!out)
        return nullptr;
    // The header travels unchanged, apart from the size of the header itself:
    // the rows of the new block always follow 40 bytes.
    out->header = dib->header;
    out->header.biSize = 40;
    const int32_t height = dib->header.biHeight;
    const size_t stride = size_t(DibStride(dib));
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(DibStoredRow(out.get(), height - 1 - row), DibStoredRow(dib, row), stride);
    return out;
}

PackedDibPtr ConvertDib24To32Flipped(const PackedDib* dib) {
    if (!IsPlainInput(dib, [](int b) { return b == 24; }))
        return nullptr;
    PackedDibPtr out = AllocateLike(dib, 32);
    if (!out)
        return nullptr;
    const int32_t width = dib->header.biWidth;
    const int32_t height = dib->header.biHeight;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* __restrict in = DibStoredRow(dib, row);
        uint8_t* __restrict o = DibStoredRow(out.get(), height - 1 - row);
        // Four-byte loads for all pixels but the last, which could reach past
        // the end of the block.
        for (int32_t x = 0; x < width - 1; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, in + 3 * int64_t(x), 4);
            pixel &= 0x00FFFFFFu;
            std::memcpy(o + 4 * int64_t(x), &pixel, 4);
        }
        const int64_t last = width - 1;
        o[4 * last] = in[3 * last];
        o[4 * last + 1] = in[3 * last + 1];
        o[4 * last + 2] = in[3 * last + 2];
        o[4 * last + 3] = 0;
    }
    return out;
}

PackedDibPtr ConvertPaletteDibTo32(const PackedDib* dib, bool flip) {
    if (!IsPlainInput(dib, IsPaletteBitCount))
        return nullptr;
    PackedDibPtr out = AllocateLike(dib, 32);
    if (!out)
        return nullptr;
    const int32_t width = dib->header.biWidth;
    const int32_t height = dib->header.biHeight;
    const Palette32 palette = MakePalette32(dib);
    const bool grey = IsGreyDib(dib);
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* in = DibStoredRow(dib, flip ? height - 1 - row : row);
        uint8_t* o = DibStoredRow(out.get(), row);
        if (grey)
            ExpandGreyRow(in, o, width);
        else
            ExpandPaletteRow(in, o, width, dib->header.biBitCount, palette);
    }
    return out;
}

PackedDibPtr CropDibTo32(const PackedDib* dib, const DibRect& rect) {
    if (!IsPlainInput(dib, [](int b) { return IsPaletteBitCount(b) || b == 24 || b == 32; }))
        return nullptr;
    const int32_t srcWidth = dib->header.biWidth;
    const int32_t srcHeight = dib->header.biHeight;
    if (rect.left < 0 || rect.top < 0 || rect.right <= rect.left || rect.bottom <= rect.top ||
        rect.right > srcWidth || rect.bottom > srcHeight)
        return nullptr;

    PackedDibPtr expanded;
    const PackedDib* src = dib;
    if (IsPaletteBitCount(dib->header.biBitCount)) {
        expanded = ConvertPaletteDibTo32(dib, false);
        if (!expanded)
            return nullptr;
        src = expanded.get();
    }

    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    PackedDibPtr out = AllocateForWrite(width, height, 32);
    if (!out)
        return nullptr;
    const int srcBytes = src->header.biBitCount / 8;
    for (int32_t i = 0; i < height; ++i) {
        const uint8_t* in =
            DibStoredRow(src, srcHeight - 1 - rect.top - i) + int64_t(rect.left) * srcBytes;
        // Top-down: output row i is stored where a bottom-up reader expects
        // the bottom row.
        uint8_t* o = DibStoredRow(out.get(), i);
        if (srcBytes == 4) {
            std::memcpy(o, in, size_t(width) * 4);
            continue;
        }
        for (int32_t x = 0; x < width; ++x, in += 3, o += 4) {
            o[0] = in[0];
            o[1] = in[1];
            o[2] = in[2];
            o[3] = 0;
        }
    }
    return out;
}

bool FlipDibRowsInPlace(PackedDib* dib) {
    if (!dib || dib->header.biHeight <= 0 || dib->header.biWidth <= 0)
        return false;
    const size_t stride = size_t(DibStride(dib));
    std::unique_ptr<uint8_t[], decltype(&std::free)> temp(
        static_cast<uint8_t*>(std::malloc(stride)), &std::free);
    if (!temp)
        return false;
    const int32_t height = dib->header.biHeight;
    for (int32_t i = 0; i < height / 2; ++i) {
        uint8_t* a = DibStoredRow(dib, i);
        uint8_t* b = DibStoredRow(dib, height - 1 - i);
        std::memcpy(temp.get(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, temp.get(), stride);
    }
    return true;
}

PackedDibPtr ConvertDibTo24(const PackedDib* dib) {
    if (!dib || dib->header.biSize < 40)
        return nullptr;
    const auto& h = dib->header;
    const int bits = h.biBitCount;
    const bool bitfields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(bitfields && (bits == 16 || bits == 32)))
        return nullptr;
    if (!(IsPaletteBitCount(bits) || bits == 16 || bits == 24 || bits == 32))
        return nullptr;
    if (DibBlockSize(h.biWidth, h.biHeight, bits) < 0)
        return nullptr;

    PackedDibPtr out = AllocateForWrite(h.biWidth, h.biHeight, 24);
    if (!out)
        return nullptr;
    const int32_t width = h.biWidth;

    // The masks sit at byte 40 of the block whether they follow a 40-byte
    // header or are part of a longer one.
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F}; // 16-bit BI_RGB is 5-5-5
    if (bits == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    if (bitfields)
        std::memcpy(masks, reinterpret_cast<const uint8_t*>(dib) + 40, sizeof masks);
    const MaskField red = FieldOf(masks[0]);
    const MaskField green = FieldOf(masks[1]);
    const MaskField blue = FieldOf(masks[2]);

    std::unique_ptr<uint8_t[], decltype(&std::free)> paletteRow(nullptr, &std::free);
    Palette32 palette{};
    if (IsPaletteBitCount(bits)) {
        palette = MakePalette32(dib);
        paletteRow.reset(static_cast<uint8_t*>(std::malloc(size_t(width) * 4)));
        if (!paletteRow)
            return nullptr;
    }

    for (int32_t row = 0; row < h.biHeight; ++row) {
        const uint8_t* in = DibStoredRow(dib, row);
        uint8_t* o = DibStoredRow(out.get(), row);
        if (paletteRow) {
            ExpandPaletteRow(in, paletteRow.get(), width, bits, palette);
            const uint8_t* p = paletteRow.get();
            for (int32_t x = 0; x < width; ++x, p += 4, o += 3)
                std::memcpy(o, p, 3);
        } else if (bits == 24) {
            std::memcpy(o, in, size_t(width) * 3);
        } else {
            const int bytes = bits / 8;
            for (int32_t x = 0; x < width; ++x, in += bytes, o += 3) {
                uint32_t pixel = uint32_t(in[0]) | (uint32_t(in[1]) << 8);
                if (bytes == 4)
                    pixel |= (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
                o[0] = Scale8(pixel, blue);
                o[1] = Scale8(pixel, green);
                o[2] = Scale8(pixel, red);
            }
        }
    }
    return out;
}
