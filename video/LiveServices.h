// What the live window asks of the application: the camera pane, the camera's readings, a new
// image window for a capture, the metadata list.
#pragma once

#include "image/CaptureMetadata.h"
#include "image/PackedDib.h"
#include "video/CameraOpenSettings.h"
#include "video/CameraRegions.h"
#include "video/CaptureMetadataFill.h"
#include "video/NetworkCameraCalls.h"
#include "video/RecordFileChoice.h"
#include "video/TimeLapseSettings.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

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
    // An SDK camera reported the end of an automatic level range (its event 12).
    std::function<void()> levelRangeDone;
    // An SDK camera reported the progress of a flat-field (event 9) or dark-field (event 10)
    // capture.
    std::function<void(int32_t code)> correctionProgress;
    // A live window's camera is about to close (the live fusion windows let go of it).
    std::function<void(uint64_t captureHandle)> sourceClosing;
    // A camera event (code, value) the camera pane routes: a network camera's changed
    // parameter, or an SDK camera's focus position.
    std::function<void(int32_t code, intptr_t value)> cameraEvent;
    // Exposure, gain, model, serial number, mono state and the resolution in force (the still
    // resolution for a still) of an SDK camera, read now.
    std::function<LiveCameraReadings(void* camera, const void* model, bool still)> cameraReadings;
    // Exposures that make up one frame of an SDK camera (its field count; 0 when unknown).
    std::function<int32_t(void* camera)> cameraFieldCount;
    // An SDK camera that just started: its features probed, the program's auto-exposure
    // settings written (null: nothing is probed or written).
    std::function<CameraOpenResult(void* camera, const void* model)> applyCameraSettings;
    // A captured picture opens in a new image window.
    std::function<void(PackedDibPtr image, const CaptureMetadata& metadata)> openCapturedImage;
    // The same with the picture's calibration (pixels per metre, 0 none).
    std::function<void(PackedDibPtr image, const CaptureMetadata& metadata, double scale)>
        openScaledImage;
    // A captured frame of a series goes to the save queue with its format (0 RGB24, 1 RAW,
    // 2 RGB48) and sequence number (0: none); the queue may refuse more while memory is low.
    std::function<void(PackedDibPtr image, const CaptureMetadata& metadata, int32_t format,
                       uint32_t number)>
        queueSeriesCapture;
    std::function<bool()> canQueueCapture;
    // The time-lapse AVI queue: a frame (null: the end marker), and whether an AVI file is
    // still open (a new AVI series waits until the last one is closed).
    std::function<void(PackedDibPtr frame)> queueAviFrame;
    std::function<bool()> aviOpen;
    std::function<void(void* avi)> setAviHandle;
    // The next recording file (allowRename: the rename dialog may be shown); nothing when
    // cancelled or no file can be named.
    std::function<std::optional<RecordFileChoice>(bool allowRename)> makeRecordFileName;
    // The recording folder (created when missing).
    std::function<QString()> recordFolder;
    // The astronomy edition's automatic-capture settings.
    std::function<AutoastroRun()> autoastroSettings;
    // The microscope edition's time-lapse wizard on the window's settings; true on Finish.
    std::function<bool(TimeLapseSettings& settings)> timeLapseWizard;
    // The capture format chosen on the camera pane: 0 RGB24, 1 RAW, 2 RGB48.
    std::function<uint32_t()> captureFormatIndex;
    // Camera state bits for the camera pane (0x1 recording, 0x8 time-lapse).
    std::function<void(uint32_t bits, bool on)> setCameraStateFlags;
    // The ROI box dragged on the live view, in camera orientation and video pixels with the
    // offset of an active ROI: the camera pane's ROI panel shows it.
    std::function<void(const RegionRect& camera)> roiSelectionChanged;
    // Keeps the machine and the display awake while video runs (false: lets them sleep).
    std::function<void(bool awake)> keepAwake;
    // Opens a folder in the desktop's file manager.
    std::function<void(const QString& folder)> openFolder;
    std::function<bool(const char* key)> metadataEnabled;
    std::function<QString(const char* key)> metadataText;
    // The program runs in its hidden mode: a camera's trigger mode is remembered between runs.
    bool hiddenMode = false;
    // The active calibration entry: its name and resolution (pixels per metre); false when no
    // entry is active.
    std::function<bool(QString& name, double& resolution)> activeCalibration;
    std::function<LiveLengthUnit()> lengthUnit;
    // The network library's calls on a network camera's handle.
    NetworkCameraCalls network;
    // The camera's temperature in tenths of a degree Celsius; false when it cannot be read.
    std::function<bool(void* camera, int16_t& tenths)> cameraTemperature;
    // The program's temperature unit (Settings\Centigrade).
    std::function<bool()> celsius;
    // An SDK camera's ROI, orientation, binning and measuring regions.
    CameraRegionCalls cameraCalls;
};

LiveServices& TheLiveServices();
