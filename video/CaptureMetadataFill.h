// FillCaptureMetadata: the capture record of a grabbed frame from what the camera and the
// program's metadata list say.
#pragma once

#include "image/CaptureMetadata.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

// What the live window read of its camera for one capture (SDK camera, kind 1).
struct LiveCameraReadings {
    std::optional<uint32_t> exposureMicroseconds; // get_RealExpoTime
    std::optional<uint32_t> gainPercent;          // get_ExpoAGain
    QString model;                                // the model's display name
    QString serialNumber;
    bool mono = false;
    // The resolution the frame was taken at (the still resolution for a still), when the camera
    // tells it: its index, its pixel size in micrometres, and its ratio to the full sensor
    // (numerator over denominator), each missing when the camera does not give it.
    std::optional<uint32_t> resolutionIndex;
    std::optional<std::pair<float, float>> pixelSize;
    std::optional<std::pair<int32_t, int32_t>> resolutionRatio;
};

// The grabbed frame's own information (flag 0x2: time stamp and number valid).
struct GrabbedFrameInfo {
    uint32_t flag = 0;
    uint32_t sequence = 0;
    uint64_t timestamp = 0;
};

struct CaptureMetadataInput {
    int32_t cameraKind = 0; // 1 SDK camera; others fill only the common fields
    LiveCameraReadings camera;
    const GrabbedFrameInfo* frame = nullptr;
    int32_t softwareBinning = 1; // the live window's own binning of the camera's picture
    QDateTime now;
    // Whether a field of the program's metadata list is enabled ("exptime", "model" ...).
    std::function<bool(const char* key)> enabled;
    // The text of a metadata list entry ("copyright", "observer" ...).
    std::function<QString(const char* key)> text;
};

// Fills md (zeroed by the caller). Exposure is recorded in microseconds (denominator
// 1 000 000), as the camera measures it. With both binning fields (or both pixel-size fields)
// enabled and the resolution known: the pixel size of that resolution, and the binning 1 at
// the full resolution (index 0), else the ratio where it is a whole number (else 0), times the
// software binning.
void FillCaptureMetadata(CaptureMetadata& md, const CaptureMetadataInput& in);
