// The image view's analysis commands: each runs its dialog on the view's image with live
// preview and records the result as an undo step (or changes nothing, for the read-only ones).
#pragma once

#include "image/PackedDib.h"

#include <functional>

class QWidget;

// Curve, Range and Binary: true when the image changed and an undo step was pushed.
bool RunCurvesDialog(PackedDibPtr& image, QWidget* view);
bool RunRangeDialog(PackedDibPtr& image, QWidget* view);
bool RunThresholdDialog(PackedDibPtr& image, QWidget* view);
// Pseudo colour: previews through refresh; true on OK (the caller records the step).
bool RunPseudoColorDialog(PackedDibPtr& image, const std::function<void()>& refresh, QWidget* view);
// Read-only: the histogram dialog and the surface plot (24-bit images only, on a copy).
void RunHistogramDialog(const PackedDib* image, QWidget* view);
void RunSurfacePlot(const PackedDib* image, QWidget* view);
