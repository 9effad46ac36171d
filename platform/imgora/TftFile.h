// Readers of ".tft" image files: plain bitmap, bzip2-compressed and JPEG variants.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Which of the three variants a file was stored as; handed back to the
// image-file library as the first save option when the image is saved again.
enum TftVariant : int32_t {
    TftPlain = 0,
    TftCompressed = 1,
    TftJpeg = 2,
};

// Largest measurement blob accepted behind the pixels. A blob holds shapes and
// calibration, never pixels, so anything larger is not a blob of ours.
constexpr uint32_t MaxTftMeasureBlobBytes = 64u << 20;

// Utility reader (thumbnails, preview): the image only, null on any failure.
PackedDibPtr ReadTftFile(const std::u16string& path);

// Copies length bytes from the file's position into a temporary ".jpg" file
// and decodes it with the image-file library; flag is the open flag of the
// options record (1 thumbnail or preview, 0 image window).
PackedDibPtr ReadTftJpeg(std::FILE* file, uint32_t length, int flag);

// Decompresses a compressed-variant file from its start.
PackedDibPtr ReadTftCompressed(std::FILE* file);

// What the image window's reader found. The view installs image, remembers
// variant and hands the measurement bytes to its controller.
struct TftViewRead {
    PackedDibPtr image;
    int32_t variant = TftPlain;
    // Set when a failure has a text; a failed JPEG variant has none.
    bool hasError = false;
    std::u16string errorText;
    // Plain and JPEG variants: the bytes behind the image data, to be given to
    // the controller's blob reader even when empty (it reports a missing blob
    // itself). Compressed variant: the blob's bytes as far as they arrived.
    std::vector<uint8_t> measureBytes;
    bool measureReportsMissing = false;
    // Compressed variant: the blob's length was there but not all its bytes (or a length no
    // blob can have); measureBytes holds those that arrived.
    bool measureDamaged = false;
    // Compressed variant: the stream failed its check or ended before its end after the
    // picture had arrived. Those bytes were handed out before their check, so the picture may
    // be damaged, and no measurement bytes are given.
    bool streamDamaged = false;
};

// The image window's reader: checks the stored file size and collects the
// measurement blob; on failure errorText holds one of the fixed messages.
TftViewRead ReadTftForView(const std::u16string& path);

// The compressed variant for the image window (same conventions).
TftViewRead ReadTftCompressedForView(const std::u16string& path);
