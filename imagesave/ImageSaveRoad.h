// Saving an image to a path: format checks, default extensions, the FITS route and the image writer
// call.
#pragma once

#include "image/ImageSaveInfo.h"
#include "image/PackedDib.h"

#include <QString>

#include <cstdint>
#include <functional>

// True when the image-file library's format of the path's extension can hold a measurement
// blob of that size (format 2 only up to 65000 bytes).
bool CanSaveInFormat(const QString& path, uint32_t blobSize);
// The same, or a ".tft" path.
bool CanSaveFile(const QString& path, uint32_t blobSize);

// The extension (with its dot) a new file gets: the last save's extension (forSave) or the
// profile's default extension when it can hold the blob, else the edition's default
// extension when it can, else ".png" (astronomy) or ".jpg" (microscope).
QString GetDefaultImageExtension(uint32_t blobSize, bool forSave);

// What every writer gets in the record, the FITS writer as the image-file library: the user's
// metadata (copyright, observer, site ...) put into the fields the record leaves empty, the
// timestamp dropped when the "timestamp" metadata field is off, the monochrome flag dropped
// when Settings\CaptureMono is 0, and the save options the defaults when no save set them.
void PrepareSaveRecord(ImageSaveInfo& info);

// The single road to the image-file library's writer: a wait cursor for images of more than
// 5 MiB pixels when showWait is set, and the record prepared by PrepareSaveRecord. Returns the
// library's result (non-zero on success), 0 for a null image.
int SaveImageFile(const QString& path, const PackedDib* image, ImageSaveInfo* info, bool showWait);

// Results of SaveImageToPath (callers test the bits).
namespace SaveResult {
inline constexpr int Failed = 0;
inline constexpr int MeasurementsSaved = 0x1;
inline constexpr int ImageSaved = 0x2;
inline constexpr int Reselect = 4;
inline constexpr int Cancelled = 8;
} // namespace SaveResult

// The parts of the save road that belong to other windows and libraries.
struct SaveRoadHooks {
    // The FITS writer: true when the file was written.
    std::function<bool(const QString& path, const PackedDib* image, const ImageSaveInfo& info,
                       bool captured, bool rawBayer)>
        writeFits;
    // The format warning for measurements the chosen format cannot hold: 1 continue without
    // them, 2 cancel, 3 choose another file or format.
    std::function<int(uint32_t blobSize)> formatWarning;
    // The DNG writer of raw grabs: true when the file was written, else false with the reason.
    std::function<bool(const QString& path, const PackedDib* image, const ImageSaveInfo& info,
                       QString& reason)>
        writeRawDng;
};

// Writes the image (and the record's blob when the format holds it) to path. FITS paths
// ("*.fits", and "*.fit" in the astronomy edition) go to the FITS writer, a raw grab (rawBayer)
// under a "*.dng" path to the DNG writer; a raw grab goes into no other file. On a capture road
// without keepExtension a path without extension gets the default one. Failures are shown
// ("ids_savefilefail2" with the path, or "ids_savefilefail3" on capture roads with the file
// named, followed by the reason). path is updated when an extension was added.
int SaveImageToPath(QString& path, PackedDib* image, ImageSaveInfo* info, bool captured,
                    bool keepExtension, bool rawBayer, bool captureRoad,
                    const SaveRoadHooks& hooks);

// A path matching a simple "*.ext" pattern, ignoring case.
bool PathMatchesExtension(const QString& path, const QString& extensionWithoutDot);
