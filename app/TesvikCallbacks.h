// The callbacks the program hands to the capture library in its start-up record.
#pragma once

#include "image/CaptureMetadata.h"
#include "image/PackedDib.h"

#include <QString>

#include <cstdint>
#include <functional>

// A triggered frame arrived: from any thread; on the UI thread the live window's frame is
// queued for the save workers when the trigger settings ask for it.
void OnTesvikTriggerFrame();
// The live window's triggered frame queued for saving when the trigger settings ask for it.
class CScopeFrame;
void SaveTriggeredFrameOf(CScopeFrame* live);

// The save queue's series number of a triggered run: the high bit keeps triggered runs apart
// from time-lapse runs, whose numbers count from 1.
inline constexpr uint32_t TriggeredSeriesBit = 0x80000000u;
uint32_t TriggeredSeries(uint32_t savedRun);

// What the trigger callback asks of the application object.
struct TriggeredFrameHook {
    // series: the run the frame belongs to; the first frame of it that cannot be saved ends it.
    std::function<void(PackedDibPtr image, const CaptureMetadata& metadata, int32_t formatIndex,
                       uint32_t sequenceNumber, uint32_t series)>
        queue;
    std::function<bool()> canQueue;
    std::function<int32_t()> seqMode;      // Auto\seqmode
    std::function<bool()> sequenceEnabled; // Sequence\SeqEnable
    // After each triggered frame (and its save): the trigger panel counts it.
    std::function<void()> frameArrived;
    // A triggered run whose frames cannot be saved: the trigger panel stops it.
    std::function<void()> stopRun;
};
TriggeredFrameHook& TheTriggeredFrameHook();

// A frame of the triggered run could not be saved (the save queue tells it once a run, after
// the frames being saved beside it): the run stops, the user is told once why and how many of
// its frames were saved, and the frames after it start a new run. A run already over is
// ignored.
void OnTriggeredSeriesSaveFailed(CScopeFrame* live, uint32_t series, const QString& path,
                                 const QString& reason, uint32_t saved);

// Demosaics a raw frame through the processing library; may run on the library's frame
// thread, so it only computes on the buffers it is given.
void OnTesvikDemosaic(int32_t fourcc, uint32_t width, uint32_t height, const void* input,
                      void* output, uint8_t bitDepth);

// The processing library's method for a live camera: 2 when the camera's demosaic option
// (option 18) reads 4, 1 when it reads 1 on an 8-bit frame, else 0. Without a usable live
// camera (none, no camera interface, or a view drawing through DirectX) the method is 0.
int DemosaicMethod(bool liveCameraUsable, int32_t cameraOption18, uint8_t bitDepth);
