// PullCopy: the conversions of the pull copy table, row by row.
#include "sdk/api/camera/PullCopy.h"

#include <cstring>

namespace pelmora {
namespace {

// Turns stored frames into rows of the caller's buffer, converting pixels on the way. CheckBits
// decides whether a format can yield a bit count, DestinationPitch settles the stride, and
// CopyProcessedFrame then walks the rows and hands them to CopyRow. CopyRow has no error path: it
// relies on CheckBits having passed, so its last else branches stand for whichever formats remain.
// Raw samples take a separate route through CopyRawFrame, which copies bytes without converting
// them.
constexpr uint32_t kBits[6] = {24, 48, 32, 8, 16, 64};

// Chooses by target bits first and by source format second, with a plain memcpy where both layouts
// agree. Grey made from colour is the first channel of each pixel, not a weighted mix, and colour
// made from grey repeats the sample in three channels.
void CopyRow(const uint8_t* s, uint32_t f, uint32_t w, int32_t bits, uint8_t* d)
{
    using namespace OutputFormat;
    const auto* s16 = reinterpret_cast<const uint16_t*>(s);
    auto* d16 = reinterpret_cast<uint16_t*>(d);
    switch (bits) {
    case 8:
        if (f == Grey8) {
            std::memcpy(d, s, w);
        } else {
            // Source channels per pixel, used as the stride: from Rgb24, pixel 2 is read at s[6],
            // from Rgb32 at s[8].
            const uint32_t n = f == Rgb24 ? 3 : 4;
            for (uint32_t x = 0; x < w; ++x)
                d[x] = s[x * n];
        }
        break;
    case 16:
        if (f == Grey16) {
            std::memcpy(d, s, size_t{w} * 2);
        } else {
            const uint32_t n = f == Rgb48 ? 3 : 4;
            for (uint32_t x = 0; x < w; ++x)
                d16[x] = s16[x * n];
        }
        break;
    case 24:
        if (f == Rgb24) {
            std::memcpy(d, s, size_t{w} * 3);
        } else if (f == Rgb32) {
            for (uint32_t x = 0; x < w; ++x)
                std::memcpy(d + 3 * x, s + 4 * x, 3);
        } else {
            for (uint32_t x = 0; x < w; ++x)
                d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = s[x];
        }
        break;
    case 32:
        if (f == Rgb32) {
            std::memcpy(d, s, size_t{w} * 4);
        } else if (f == Rgb24) {
            for (uint32_t x = 0; x < w; ++x) {
                std::memcpy(d + 4 * x, s + 3 * x, 3);
                d[4 * x + 3] = 0;
            }
        } else {
            for (uint32_t x = 0; x < w; ++x)
                d[4 * x] = d[4 * x + 1] = d[4 * x + 2] = s[x];
        }
        break;
    case 48:
        if (f == Rgb48) {
            std::memcpy(d, s, size_t{w} * 6);
        } else if (f == Grey16) {
            for (uint32_t x = 0; x < w; ++x)
                d16[3 * x] = d16[3 * x + 1] = d16[3 * x + 2] = s16[x];
        } else {
            // Drops the fourth sample. The pointers step in 16-bit samples but memcpy counts
            // bytes, so 6 means three samples; pixel 2 goes from s16 + 8 to d16 + 6.
            for (uint32_t x = 0; x < w; ++x)
                std::memcpy(d16 + 3 * x, s16 + 4 * x, 6);
        }
        break;
    case 64:
        if (f == Rgb64) {
            std::memcpy(d, s, size_t{w} * 8);
        } else if (f == Rgb48) {
            for (uint32_t x = 0; x < w; ++x)
                std::memcpy(d16 + 4 * x, s16 + 3 * x, 6);
        } else {
            for (uint32_t x = 0; x < w; ++x)
                d16[4 * x] = d16[4 * x + 1] = d16[4 * x + 2] = s16[x];
        }
        break;
    default:
        break;
    }
}

} // namespace

uint32_t OutputBits(uint32_t format)
{
    return format < 6 ? kBits[format] : 0;
}

uint64_t DibBytes(uint32_t width, uint32_t height, uint32_t bits)
{
    // Rounds a row up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, which makes 4 words
    // or 16 bytes. Widening before the multiplication keeps large widths from wrapping at 32 bits.
    return (uint64_t{width} * bits + 31) / 32 * 4 * height;
}

uint64_t StoredRowBytes(uint32_t format, uint32_t width)
{
    return (uint64_t{width} * OutputBits(format) + 31) / 32 * 4;
}

HRESULT CheckBits(uint32_t f, int32_t bits)
{
    // Tested before the bits, so an unknown format is refused even when the requested bits are 0.
    if (f > 5)
        return HrInvalidArg;
    switch (bits) {
    case 0:
        return HrOk;
    case 8:
    case 24:
    case 32:
        return f == 0 || f == 2 || f == 3 ? HrOk : HrInvalidArg;
    case 16:
    case 48:
    case 64:
        return f == 1 || f == 4 || f == 5 ? HrOk : HrInvalidArg;
    default:
        return HrInvalidArg;
    }
}

uint64_t DestinationPitch(uint32_t width, int32_t bits, int32_t rowPitch)
{
    const uint64_t bytesPerPixel = static_cast<uint64_t>(bits) / 8;
    const uint64_t packed = uint64_t{width} * bytesPerPixel;
    if (rowPitch == 0) {
        // At these depths a row already ends on a 4-byte boundary, so no rounding is needed.
        if (bits == 32 || bits == 64)
            return packed;
        return (uint64_t{width} * static_cast<uint32_t>(bits) + 31) / 32 * 4;
    }
    if (rowPitch == -1)
        return packed;
    // The pitch is signed across the boundary: a negative one (other than the packed marker) is
    // as impossible as a short one, and must never turn into a huge unsigned stride.
    if (rowPitch < 0)
        return 0;
    const uint64_t given = static_cast<uint64_t>(rowPitch);
    // 10 pixels at 24 bits need 30 bytes, so a pitch of 28 gives 0 and a pitch of 40 is used as it
    // is.
    return given >= packed ? given : 0;
}

HRESULT CopyProcessedFrame(const uint8_t* src, uint32_t format, uint32_t width, uint32_t height,
                           int32_t bits, int32_t rowPitch, uint8_t* dst)
{
    const uint64_t pitch = DestinationPitch(width, bits, rowPitch);
    if (pitch == 0)
        return HrOutOfMemory;
    // The source stride follows the stored format alone, so it can differ from the destination
    // pitch even when the bits match.
    const uint64_t srcPitch = StoredRowBytes(format, width);
    for (uint32_t y = 0; y < height; ++y)
        CopyRow(src + y * srcPitch, format, width, bits, dst + y * pitch);
    return HrOk;
}

HRESULT CopyRawFrame(const uint8_t* src, uint32_t b, uint32_t width, uint32_t height,
                     int32_t rowPitch, uint8_t* dst)
{
    const uint64_t packed = uint64_t{width} * b;
    uint64_t pitch = packed;
    // Unlike DestinationPitch, 0 means packed here, not padded to 4 bytes.
    if (rowPitch != 0 && rowPitch != -1) {
        if (rowPitch < 0 || static_cast<uint64_t>(rowPitch) < packed)
            return HrOutOfMemory;
        pitch = static_cast<uint64_t>(rowPitch);
    }
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(dst + y * pitch, src + y * packed, packed);
    return HrOk;
}

} // namespace pelmora
