// The measurement side of every image view: its controller, the tools on its mouse and keys,
// its measurement commands and the ".msm" files.
#pragma once

#include "view/MeasurementLink.h"

#include <QString>

#include <cstdint>
#include <optional>

class CScopeView;
class MeasureController;

// Makes the view's controller and fills the view's MeasurementLink (once per view).
void AttachMeasureController(CScopeView* view);
// The measurement list's rows of every layer of a controller, cells by layout position, as
// reports take them.
ReportTable MeasureReportTable(const MeasureController& c);
// The controller of a view (null before it is attached).
MeasureController* MeasureControllerOfView(const CScopeView* view);
// The one selected line or polyline of the current layer as the line profile walks it (it
// becomes the active selected shape); nullopt otherwise.
std::optional<ProfileShape> ProfileShapeOf(MeasureController& c);
// Installs the program-wide tool and message hooks (once at start-up).
void InstallMeasureViewHooks();
// The view services' calibrationBlob: a measurement blob that carries a capture's calibration.
void InstallCalibrationBlobService();

// Layer > Import...: reads a ".msm" file into the view's controller, keeping the view's
// calibration; the imported shapes make the document modified.
bool ImportMsmFile(CScopeView& view, MeasureController& c, const QString& path);
// Layer > Export...: writes the controller's blob through a temporary file renamed into place;
// on failure the reason goes to error (the old file stays whole).
bool ExportMsmFile(const MeasureController& c, const QString& path, QString* error = nullptr);
