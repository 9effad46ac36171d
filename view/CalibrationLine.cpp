// Placing, grabbing and labelling the calibration line of an image view.
#include "view/CalibrationLine.h"

#include <cmath>

// Keeps the line in image pixels while the view's geometry comes in screen pixels. Placement works
// out positions on the displayed image and divides them by the zoom; the hit test goes the other
// way and maps the ends to the client, so its tolerance means the same distance on screen at each
// zoom.
double CalibrationLine::length() const
{
    return std::hypot(first.x() - second.x(), first.y() - second.y());
}

CalibrationLine PlaceCalibrationLine(const QSize& client, const QSize& displayed, int imageTop,
                                     const QPoint& scroll, const ZoomRatio& zoom)
{
    const double cw = client.width();
    const double ch = client.height();
    // With a client 600 high and an image 400 high whose top is at 100, y is 300 - 100 = 200, the
    // image's middle.
    const double y = ch < displayed.height() ? scroll.y() + ch / 2 : ch / 2 - imageTop;
    double x1 = 0.1 * displayed.width();
    double x2 = 0.9 * displayed.width();
    if (cw < displayed.width()) {
        x1 = scroll.x() + 0.1 * cw;
        x2 = scroll.x() + 0.9 * cw;
    }
    const double toImage = double(zoom.denominator) / double(zoom.numerator);
    return {QPointF(x1 * toImage, y * toImage), QPointF(x2 * toImage, y * toImage)};
}

int CalibrationEndAt(const CalibrationLine& line, const ViewTransform& view, const QPointF& point,
                     double tolerance)
{
    int best = -1;
    double bestDistance = tolerance;
    const QPointF ends[] = {line.first, line.second};
    for (int i = 0; i < 2; ++i) {
        const QPointF d = view.ImageToClient(ends[i]) - point;
        const double distance = std::hypot(d.x(), d.y());
        // An end exactly at the tolerance counts, and on a tie the second end wins.
        if (distance <= bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QRectF CalibrationLabelBox(const QPointF& clientMiddle, int dpi)
{
    // At 144 dpi the box reaches 600 pixels to each side and 120 up.
    const double half = 400.0 * dpi / 96.0;
    const double height = 80.0 * dpi / 96.0;
    return QRectF(clientMiddle.x() - half, clientMiddle.y() - height, 2 * half, height);
}
