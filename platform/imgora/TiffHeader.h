// TIFF directories read through libtiff without its messages on stderr, and the size claims of
// a TIFF's first picture.
#pragma once

#include "platform/imgora/ImgoraClaims.h"

#include <tiffio.h>

#include <memory>
#include <optional>
#include <string>

struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffClose>;

// A tag's value, or the fallback when the directory lacks it.
template <typename T>
T TiffField(TIFF* t, ttag_t tag, T fallback)
{
    T value = fallback;
    if (TIFFGetField(t, tag, &value) != 1)
        return fallback;
    return value;
}

// The file opened for reading with its first directory read; null when libtiff cannot.
TiffPtr OpenTiffQuietly(const std::string& file);

// The claim of the directory libtiff has read; nothing when it names no picture size.
std::optional<PictureClaim> ClaimOfTiff(TIFF* tiff);

// Whether the strips or tiles of the directory libtiff has read, within a file of fileBytes,
// can give the picture it claims (pictures up to 64 MB always pass).
bool TiffClaimFits(TIFF* tiff, uint64_t fileBytes);

// Whether the first picture of a TIFF file, or of TIFF bytes in memory, fits their size. True
// when libtiff cannot read the directory: the decoders read it through libtiff and refuse the
// file by themselves before they allocate.
bool TiffFileClaimFits(const std::string& file);
bool TiffMemoryClaimFits(const uint8_t* bytes, size_t size);
