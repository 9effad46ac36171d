// The callbacks the program hands to the capture library in its start-up record.
#pragma once

#include <cstdint>

// A triggered frame arrived (the live window takes it; UI thread).
void OnTesvikTriggerFrame();

// Demosaics a raw frame through the processing library; may run on the library's frame
// thread, so it only computes on the buffers it is given.
void OnTesvikDemosaic(int32_t fourcc, uint32_t width, uint32_t height, const void* input,
                      void* output, uint8_t bitDepth);

// The processing library's method for a live camera: 2 when the camera's demosaic option
// (option 18) reads 4, 1 when it reads 1 on an 8-bit frame, else 0. Without a usable live
// camera (none, no camera interface, or a view drawing through DirectX) the method is 0.
int DemosaicMethod(bool liveCameraUsable, int32_t cameraOption18, uint8_t bitDepth);
