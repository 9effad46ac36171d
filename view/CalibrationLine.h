// The calibration line of an image view: two end points in image pixels, where a new line is
// placed, which end a click grabs, and the label box above its middle.
#pragma once

#include "view/ViewGeometry.h"

#include <QPointF>
#include <QRect>
#include <QSize>

struct CalibrationLine {
    QPointF first;
    QPointF second;

    double length() const;
};

// A new line across the visible part of the image: 10 % to 90 % of the visible width (or of
// the displayed image when that is narrower than the client), at the middle of the visible
// height. displayed: the image's size on screen; imageTop: the client y of its top edge when it
// is not scrolled; scroll: the scroll position in screen pixels.
CalibrationLine PlaceCalibrationLine(const QSize& client, const QSize& displayed, int imageTop,
                                     const QPoint& scroll, const ZoomRatio& zoom);

// The end (0 first, 1 second) within tolerance screen pixels of a client point; -1 none.
int CalibrationEndAt(const CalibrationLine& line, const ViewTransform& view, const QPointF& point,
                     double tolerance);

// The box in which the line's label is centred and bottom-aligned: 400 pixels either side of
// the middle and the 80 pixels above it (both at 96 dpi).
QRectF CalibrationLabelBox(const QPointF& clientMiddle, int dpi);
