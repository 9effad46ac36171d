// Writing one queued capture to its file (runs on a save worker).
#pragma once

#include "video/CaptureSaveQueue.h"

#include <functional>

// How the astronomy edition writes FITS captures. The writer runs on the worker and shows
// nothing: it answers 0 on success, else its status, and the queue reports a failure.
struct CaptureFitsRoad {
    bool astronomy = false;
    std::function<int32_t(const QString& path, const PackedDib* image, const ImageSaveInfo& info,
                          bool rawBayer)>
        write;
};

// Saves the job's frame under its path with its metadata and measurement blob. True when the
// file was written; a job without a frame or a path is a failure, and a failed write leaves its
// reason in the job (a full disk: the system's "no space" text). In the astronomy edition raw
// grabs and "*.fit"/"*.fits" paths go to the FITS writer; raw grabs under a "*.dng" path are
// written as DNG mosaics.
bool SaveCaptureJob(CaptureSaveJob& job, const CaptureFitsRoad& fits = {});
