// Reading a watermark BMP: every size is checked against the file before a row is read.
#include "video/WatermarkBitmap.h"

#include <cstring>

namespace {

// The header fields can lie at unaligned addresses, so they are copied out; the result is right on
// a little-endian host, the byte order of BMP files.
uint16_t U16(const char* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

uint32_t U32(const char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

constexpr size_t FileHeader = 14;
constexpr size_t InfoHeader = 40;

} // namespace

WatermarkBitmap PrepareWatermark(const QByteArray& file, int32_t transparency)
{
    WatermarkBitmap out;
    // Failure is the starting state, so the early returns need no assignment; None is set only
    // once block is filled.
    out.error = WatermarkError::Unreadable;
    const size_t size = size_t(file.size());
    const char* d = file.constData();
    // The size is tested first, so the header reads here and below stay inside the file.
    if (size < 15 || size < FileHeader + InfoHeader || d[0] != 'B' || d[1] != 'M' ||
        U16(d + 6) != 0 || U16(d + 8) != 0)
        return out;
    const char* info = d + FileHeader;
    const uint32_t offBits = U32(d + 10);
    const int32_t width = int32_t(U32(info + 4));
    const int32_t height = int32_t(U32(info + 8));
    const uint16_t bits = U16(info + 14);
    // A negative height, which marks top-down rows, is refused too. The limit of 32768 a side
    // bounds the output pixels at 2^32 bytes, which is why the sizes below are 64-bit.
    if (U32(info) != InfoHeader || U32(info + 16) != 0 || width <= 0 || height <= 0 ||
        width > 32768 || height > 32768)
        return out;
    if (bits != 24 && bits != 32) {
        out.error = WatermarkError::NotTrueColor;
        return out;
    }
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // so 16 bytes.
    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    if (offBits < FileHeader + InfoHeader || uint64_t(offBits) + stride * uint64_t(height) > size)
        return out;
    const char* rows = d + offBits;

    const uint64_t outStride = uint64_t(width) * 4;
    // The zero fill matters: keyed-out pixels are skipped below and keep these zeros.
    out.block.assign(InfoHeader + outStride * uint64_t(height), 0);
    std::memcpy(out.block.data(), info, InfoHeader);
    const uint16_t bit32 = 32;
    std::memcpy(out.block.data() + 14, &bit32, 2);
    const uint32_t zero = 0;
    std::memcpy(out.block.data() + 20, &zero, 4); // image size
    uint8_t* dst = out.block.data() + InfoHeader;
    if (bits == 32) {
        // At 32 bits the two strides are equal, so whole rows are copied and transparency has no
        // effect.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(dst + y * outStride, rows + y * stride, size_t(outStride));
        out.error = WatermarkError::None;
        return out;
    }
    const int32_t t = transparency;
    // The top-left pixel is the first pixel of the last stored row.
    const auto* key = reinterpret_cast<const uint8_t*>(rows + (height - 1) * stride);
    // For t = 30, 7650 / 100 is 76 and alpha is 179; a colour value of 200 then becomes 200 * 179
    // / 255 = 140.
    const uint32_t alpha = t > 0 ? 255u - (255u * uint32_t(t)) / 100u : 255u;
    for (int32_t y = 0; y < height; ++y) {
        const auto* s = reinterpret_cast<const uint8_t*>(rows + y * stride);
        uint8_t* o = dst + y * outStride;
        for (int32_t x = 0; x < width; ++x, s += 3, o += 4) {
            if (t <= 0) {
                // Compares colour only, so matching pixels vanish anywhere in the picture, not
                // just around the corner.
                if (s[0] == key[0] && s[1] == key[1] && s[2] == key[2])
                    continue; // (0, 0, 0, alpha 0)
                o[0] = s[0];
                o[1] = s[1];
                o[2] = s[2];
                o[3] = 255;
            } else {
                o[0] = uint8_t(s[0] * alpha / 255);
                o[1] = uint8_t(s[1] * alpha / 255);
                o[2] = uint8_t(s[2] * alpha / 255);
                o[3] = uint8_t(alpha);
            }
        }
    }
    out.error = WatermarkError::None;
    return out;
}
