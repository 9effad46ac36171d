// The Image menu's commands that ask for their values in a dialog and change the image without
// a preview: colour reduction, rotation, new size.
#pragma once

#include "image/PackedDib.h"

#include <QString>

class QWidget;

// What a command did: whether the image changed (the caller records the step with the label)
// and whether its size did.
struct ImageCommandResult {
    bool changed = false;
    bool resized = false;
    QString label;
};

// "Color Bits" started with the image's bit count, then the image reduced to (or expanded from
// a palette to) the chosen bit count; a deep-colour image is first made 24-bit. Nothing changes
// on Cancel or when the image already has the chosen bit count.
ImageCommandResult RunColorQuantizeDialog(PackedDibPtr& image, QWidget* parent);
// 90, 180 and 270 degrees turn at once; any other angle asks in "Rotate" for the angle,
// direction and interpolation.
ImageCommandResult RotateImageCommand(PackedDibPtr& image, QWidget* parent, int angle);
// "Image Size", then the image resampled to the new width and height.
ImageCommandResult RunScaleDialog(PackedDibPtr& image, QWidget* parent);
