// The EXIF orientation of a JPEG's picture and turning a decoded picture upright by it.
#include "platform/imgora/ExifOrientation.h"

#include <cstring>

namespace {

// Reads one number out of a JPEG's EXIF block, then mirrors or turns decoded pixels by it. The
// parser checks the signature and byte order, follows the offset to the first directory and scans
// its 12-byte entries, giving 1 whenever something does not hold. The turning code builds the
// quarter turns from a transpose and a flip.
constexpr uint16_t OrientationTag = 0x0112;
constexpr uint16_t ShortType = 3;

struct TiffBlock {
    const uint8_t* bytes;
    size_t size;
    bool bigEndian;

    // Neither reader checks bounds, so callers must first make sure that the bytes lie inside the
    // block.
    uint16_t U16(size_t at) const
    {
        return bigEndian ? uint16_t(bytes[at] << 8 | bytes[at + 1])
                         : uint16_t(bytes[at] | bytes[at + 1] << 8);
    }
    uint32_t U32(size_t at) const
    {
        return bigEndian ? uint32_t(U16(at)) << 16 | U16(at + 2)
                         : uint32_t(U16(at)) | uint32_t(U16(at + 2)) << 16;
    }
};

} // namespace

int ExifOrientationOf(const uint8_t* segment, size_t size)
{
    constexpr size_t SignatureBytes = 6;
    if (!segment || size < SignatureBytes + 8 || std::memcmp(segment, "Exif\0\0", 6) != 0)
        return 1;
    TiffBlock t{segment + SignatureBytes, size - SignatureBytes, false};
    if (std::memcmp(t.bytes, "MM", 2) == 0)
        t.bigEndian = true;
    else if (std::memcmp(t.bytes, "II", 2) != 0)
        return 1;
    if (t.U16(2) != 42)
        return 1;
    const uint32_t directory = t.U32(4);
    // Subtracting after the first test cannot wrap, whatever 32-bit offset the file holds.
    if (directory > t.size || t.size - directory < 2)
        return 1;
    const size_t entries = t.U16(directory);
    for (size_t i = 0; i < entries; ++i) {
        const size_t at = size_t(directory) + 2 + 12 * i;
        if (at + 12 > t.size)
            return 1;
        if (t.U16(at) != OrientationTag)
            continue;
        if (t.U16(at + 2) != ShortType || t.U32(at + 4) < 1)
            return 1;
        // A SHORT sits in the first two bytes of the four-byte value field, in either byte order.
        const int value = t.U16(at + 8);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

bool ExifOrientationSwapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

cv::Mat ApplyExifOrientation(const cv::Mat& picture, int orientation)
{
    cv::Mat out;
    switch (orientation) {
    case 2:
        cv::flip(picture, out, 1);
        return out;
    case 3:
        cv::flip(picture, out, -1);
        return out;
    case 4:
        cv::flip(picture, out, 0);
        return out;
    case 5:
        cv::transpose(picture, out);
        return out;
    case 6:
        // Rows AB, CD become AC, BD by the transpose and CA, DB by the flip: a clockwise turn.
        cv::transpose(picture, out);
        cv::flip(out, out, 1);
        return out;
    case 7:
        cv::transpose(picture, out);
        cv::flip(out, out, -1);
        return out;
    case 8:
        cv::transpose(picture, out);
        cv::flip(out, out, 0);
        return out;
    default:
        // The returned Mat shares its pixels with the argument; the other cases give new ones.
        return picture;
    }
}
