// Writing one queued capture to its file (runs on a save worker).
#pragma once

#include "video/CaptureSaveQueue.h"

// Saves the job's frame under its path with its metadata and measurement blob. True when the
// file was written; a job without a frame or a path is a failure.
bool SaveCaptureJob(CaptureSaveJob& job);
