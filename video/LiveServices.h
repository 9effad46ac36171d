// What the live window asks of the application: the camera pane, the camera's readings, a new
// image window for a capture, the metadata list.
#pragma once

#include "video/CaptureMetadataFill.h"
#include "video/NetworkCameraCalls.h"
#include "view/CaptureMetadata.h"
#include "view/PackedDib.h"

#include <QString>

#include <cstdint>
#include <functional>

// The current length unit as the live scale needs it.
struct LiveLengthUnit {
    int32_t index = 0; // 0 is the pixel unit
    double ratio = -1; // units per metre
    QString abbreviation;
    bool space = false; // DrawSize_Space: a blank between a number and its unit
};

struct LiveServices {
    // An opened camera goes to the camera pane (all zero: detached).
    std::function<void(uint64_t handle, void* camera, int32_t kind, uint32_t vendorFlags,
                       const void* model)>
        notifyCameraOpened;
    // Exposure, gain, model, serial number and mono state of an SDK camera, read now.
    std::function<LiveCameraReadings(void* camera, const void* model)> cameraReadings;
    // A captured picture opens in a new image window.
    std::function<void(PackedDibPtr image, const CaptureMetadata& metadata)> openCapturedImage;
    // The same with the picture's calibration (pixels per metre, 0 none), for stills that
    // arrive outside the capture road.
    std::function<void(PackedDibPtr image, const CaptureMetadata& metadata, double scale)>
        openScaledImage;
    // A captured picture goes to the save queue under an automatic name in the capture folder.
    std::function<void(PackedDibPtr image, const CaptureMetadata& metadata)> queueCapture;
    std::function<bool(const char* key)> metadataEnabled;
    std::function<QString(const char* key)> metadataText;
    // The active calibration entry: its name and resolution (pixels per metre); false when no
    // entry is active.
    std::function<bool(QString& name, double& resolution)> activeCalibration;
    std::function<LiveLengthUnit()> lengthUnit;
    // The network library's calls on a network camera's handle.
    NetworkCameraCalls network;
};

LiveServices& TheLiveServices();
