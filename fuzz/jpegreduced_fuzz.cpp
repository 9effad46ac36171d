// Fuzz target: JPEG files decoded at a reduced scale for thumbnails, with their EXIF
// orientation.
#include "platform/imgora/ExifOrientation.h"
#include "platform/imgora/JpegReduced.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int orientation = ExifOrientationOf(data, size);
    if (orientation < 1 || orientation > 8)
        __builtin_trap();
    // A box that asks for the smallest scale, and one that asks for the full picture.
    for (const int box : {8, 4096}) {
        const JpegReduced r = DecodeJpegReduced(data, size, box, box);
        if (r.read == JpegReducedRead::Decoded &&
            (!r.image || r.image->header.biWidth <= 0 || r.fullWidth == 0 || r.fullHeight == 0 ||
             uint32_t(r.image->header.biWidth) > r.fullWidth))
            __builtin_trap();
    }
    return 0;
}
