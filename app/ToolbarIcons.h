// Icons of the frame's commands: the style's standard icons and small drawn pictograms.
#pragma once

#include <QIcon>
#include <QPixmap>

#include <cstdint>

class QStyle;

// A null icon when the command has no picture (the button then shows its text).
QIcon CommandIcon(uint32_t id, const QStyle* style);

// The program's icon from res/icons.
QIcon ApplicationIcon();

// A small icon of the status bar by its resource id (348 zoom, 222 calibration, 198
// temperature, 408 thumbnails, 176/177/178 the stitch states) at size x size pixels; null for
// an id without a picture.
QPixmap StatusPaneIcon(int32_t id, int size);
