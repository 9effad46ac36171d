// What the live window asks of the application: the camera pane, the camera's readings, a new
// image window for a capture, the metadata list.
#pragma once

#include "video/CameraOpenSettings.h"
#include "video/CaptureMetadataFill.h"
#include "view/CaptureMetadata.h"
#include "view/PackedDib.h"

#include <QString>

#include <cstdint>
#include <functional>

struct LiveServices {
    // An opened camera goes to the camera pane (all zero: detached).
    std::function<void(uint64_t handle, void* camera, int32_t kind, uint32_t vendorFlags,
                       const void* model)>
        notifyCameraOpened;
    // Exposure, gain, model, serial number and mono state of an SDK camera, read now.
    std::function<LiveCameraReadings(void* camera, const void* model)> cameraReadings;
    // An SDK camera that just started: its features probed, the program's auto-exposure
    // settings written (null: nothing is probed or written).
    std::function<CameraOpenResult(void* camera, const void* model)> applyCameraSettings;
    // A captured picture opens in a new image window.
    std::function<void(PackedDibPtr image, const CaptureMetadata& metadata)> openCapturedImage;
    // A captured picture goes to the save queue under an automatic name in the capture folder.
    std::function<void(PackedDibPtr image, const CaptureMetadata& metadata)> queueCapture;
    std::function<bool(const char* key)> metadataEnabled;
    std::function<QString(const char* key)> metadataText;
};

LiveServices& TheLiveServices();
