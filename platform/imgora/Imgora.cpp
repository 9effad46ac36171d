// Image-file library: releasing its blocks and the grey-image helpers of the FITS writer.
#include "platform/imgora/Imgora.h"

#include <cstdlib>
#include <cstring>

// Tests whether a colour bitmap is really grey and packs one of its three channels into a smaller
// record, whose memory the release function here gives back. The conversion does not test for grey
// itself, so a caller runs the check first; otherwise it gets the first stored sample of each
// pixel.
void Imgora_Free(void* block)
{
    std::free(block);
}

int imgora_checkgreyscale(const PackedDib* image)
{
    if (!image)
        return 0;
    const int bits = image->header.biBitCount;
    const bool deep = IsDeepColorDib(image);
    if (bits != 24 && !deep)
        return 0;
    const int64_t w = image->header.biWidth;
    const int64_t h = image->header.biHeight;
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* row = DibStoredRow(image, y);
        for (int64_t x = 0; x < w; ++x) {
            if (deep) {
                uint16_t s[3];
                // Copying the six bytes avoids reading 16-bit samples through a pointer that may
                // not be aligned.
                std::memcpy(s, row + 6 * x, 6);
                if (s[0] != s[1] || s[1] != s[2])
                    return 0;
            } else if (row[3 * x] != row[3 * x + 1] || row[3 * x + 1] != row[3 * x + 2]) {
                return 0;
            }
        }
    }
    return 1;
}

PackedDib* imgora_convertgreyscale(const PackedDib* image, int /*flags*/)
{
    if (!image || image->header.biWidth <= 0 || image->header.biHeight <= 0)
        return nullptr;
    const bool deep = IsDeepColorDib(image);
    if (image->header.biBitCount != 24 && !deep)
        return nullptr;
    const int64_t w = image->header.biWidth;
    const int64_t h = image->header.biHeight;
    const int64_t sample = deep ? 2 : 1;
    // The samples follow the 40-byte header without row padding: 3 x 2 pixels of 16 bits take 40 +
    // 12 = 52 bytes.
    auto* raw = static_cast<PackedDib*>(std::calloc(1, size_t(40 + w * h * sample)));
    if (!raw)
        return nullptr;
    raw->header = image->header;
    raw->header.biSize = 40;
    // The deep count covers three channels, so 48 becomes 16.
    raw->header.biBitCount = uint16_t(deep ? image->header.biBitCount / 3 : 8);
    raw->header.biSizeImage = uint32_t(w * h * sample);
    uint8_t* out = reinterpret_cast<uint8_t*>(raw) + 40;
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* row = DibStoredRow(image, y);
        for (int64_t x = 0; x < w; ++x)
            std::memcpy(out + (y * w + x) * sample, row + x * 3 * sample, size_t(sample));
    }
    return raw;
}
