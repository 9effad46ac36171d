// Telling an encoded image's format by its first bytes, and whether a JPEG's bytes are whole.
#include "platform/imgora/ImgoraSniff.h"

#include "platform/imgora/ImgoraFormats.h"

#include <cstring>

namespace {

bool StartsWith(const uint8_t* bytes, size_t size, const char* magic, size_t n)
{
    return size >= n && std::memcmp(bytes, magic, n) == 0;
}

} // namespace

// The format of encoded bytes by their signature.
int32_t SniffFormat(const uint8_t* b, size_t n)
{
    if (StartsWith(b, n, "\xFF\xD8\xFF", 3))
        return ImgoraJpeg;
    if (StartsWith(b, n, "\x89PNG\r\n\x1A\n", 8))
        return ImgoraPng;
    if (StartsWith(b, n, "BM", 2))
        return ImgoraBmp;
    if (StartsWith(b, n, "II*\0", 4) || StartsWith(b, n, "MM\0*", 4))
        return ImgoraTiff;
    if (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0)
        return ImgoraWebp;
    if (StartsWith(b, n, "\0\0\0\x0CjP  \r\n\x87\n", 12) || StartsWith(b, n, "\xFF\x4F\xFF\x51", 4))
        return ImgoraJpeg2000;
    if (n >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6')
        return ImgoraPnm;
    return ImgoraNoFormat;
}

// A JPEG is whole when its last start-of-scan marker is followed by the end-of-image marker.
// Entropy-coded data never holds 0xFF followed by either marker byte, so the scan is exact;
// a thumbnail embedded in an APP segment ends before the first scan and cannot hide a cut.
bool JpegIsComplete(const uint8_t* b, size_t n)
{
    // The last end-of-image marker, searched from the end (it is normally the last two
    // bytes), must not be followed by another start of scan.
    size_t end = n;
    while (end >= 2) {
        const auto* hit = static_cast<const uint8_t*>(memrchr(b, 0xFF, end - 1));
        if (!hit)
            return false;
        const size_t i = size_t(hit - b);
        if (b[i + 1] == 0xD9) {
            for (size_t j = i + 2; j + 1 < n; ++j)
                if (b[j] == 0xFF && b[j + 1] == 0xDA)
                    return false;
            return true;
        }
        end = i + 1;
    }
    return false;
}
