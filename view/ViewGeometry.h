// Zoom and scroll geometry of an image view: the image rectangle, coordinate conversions, zoom
// limits and fit modes.
#pragma once

#include "view/FitZoom.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

#include <cstdint>
#include <optional>

// Three coordinate systems: image pixels (y from the top), view coordinates (the scrolled
// document: client coordinates plus the scroll position) and client coordinates.

// n x numerator / denominator rounded to the nearest integer (halves away from zero), as
// every displayed length is computed; 0 for a zero denominator.
int32_t ZoomedLength(int32_t n, const ZoomRatio& zoom);
QSize ZoomedSize(const QSize& image, const ZoomRatio& zoom);

// The image rectangle in view coordinates: centred on each axis where the displayed image is
// smaller than the client area, else starting at 0. An empty displayed size gives the empty
// rectangle at (0, 0).
QRect ImageRectInView(const QSize& displayed, const QSize& client);

// The zoom limits: the first and last entries of the zoom step table.
inline constexpr ZoomRatio MinZoom{1, 20};
inline constexpr ZoomRatio MaxZoom{16, 1};
// A ratio below the minimum becomes the minimum, one above the maximum the maximum
// (compared by cross-multiplication); a ratio with a non-positive part becomes 1/1.
ZoomRatio ClampZoom(const ZoomRatio& zoom);
// a < b by cross-multiplication.
bool ZoomLess(const ZoomRatio& a, const ZoomRatio& b);

// The scroll position that keeps the visible centre when the zoom changes from oldZoom to
// newZoom: on an axis where the client area is narrower than the old displayed image the
// centre is the image pixel under the client centre, else the image's middle; the new
// position puts that pixel in the client centre, not below 0.
QPoint ScrollForZoom(const QSize& image, const ZoomRatio& oldZoom, const ZoomRatio& newZoom,
                     const QSize& client, const QPoint& scroll);

// Fit modes of ZoomToFit.
inline constexpr int32_t FitWidth = -1;
inline constexpr int32_t FitHeight = -2;
inline constexpr int32_t FitWindow = -3;
// The percentage that fits the image into the available size (the client area without
// scroll bars); fit width (height) takes the scroll bar's size off when the other side
// would overflow. 0 when a side of the image is not positive.
int32_t FitPercent(int32_t mode, const QSize& image, const QSize& available, int32_t scrollBarWidth,
                   int32_t scrollBarHeight);

// The image pixel under a client point: (point + scroll - image origin) x denominator /
// numerator with integer division. inside tells whether it lies in the image.
QPoint ClientToImagePixel(const QPoint& client, const QPoint& scroll, const QPoint& imageOrigin,
                          const ZoomRatio& zoom, const QSize& image, bool* inside);

// The scroll position that puts an image point in the client centre on each axis where the
// displayed image is larger than the client area (other axes keep their position).
QPoint ScrollToCentre(const QPoint& imagePoint, const QSize& image, const ZoomRatio& zoom,
                      const QSize& client, const QPoint& scroll);

// The panning step: the new position is the current one minus delta, not below 0; an axis
// without a scroll bar stays at 0.
QPoint ScrollAfterPan(const QPoint& scroll, const QPoint& delta, bool hasHorizontal,
                      bool hasVertical);

// Scroll steps from a scroll bar's page size: a page of at least 20 pixels gives half of it
// as the page step and a twentieth as the line step; a smaller page keeps the steps.
struct ScrollSteps {
    int32_t page = 0;
    int32_t line = 0;
};
ScrollSteps StepsForPage(int32_t page, const ScrollSteps& previous);

// Source alignment of partial stretches: the stretched source starts and ends on a multiple of
// the zoom's step (numerator / gcd) in image pixels and reaches at least 128 image pixels
// beyond the visible part where the image allows it. x is in displayed pixels; the results
// are image pixels.
int32_t AlignSourceStart(int32_t x, const ZoomRatio& zoom);
int32_t AlignSourceEnd(int32_t x, int32_t limit, const ZoomRatio& zoom);

// The zoom text of the main toolbar: "%u%%" of a x 100 / b when that divides evenly, else
// "%.1f%%".
QString ZoomPercentText(int32_t numerator, int32_t denominator);

// A zoom typed into or chosen in the toolbar's zoom box: one of the three fit-mode texts gives
// FitWidth, FitHeight or FitWindow; a decimal number followed only by optional blanks, an
// optional "%" and optional blanks gives the zoom in tenths of a percent (round(x x 10)),
// i.e. the numerator over 1000. Leading blanks are skipped. Nothing for anything else, an
// empty text or a number that is not positive.
std::optional<int32_t> ParseZoomText(const QString& text, const QString& fitWidthText,
                                     const QString& fitHeightText, const QString& fitWindowText);

// True when point lies within 4 pixels of the straight line through a and b: a vertical
// segment (equal x within 2^-23) compares x distances, a horizontal one y distances, any
// other the squared perpendicular distance with 16.
bool IsNearSegment(const QPointF& a, const QPointF& b, const QPointF& point);

// The cursor of a move (0) or resize handle code (1..8 clockwise from the top-left corner);
// the arrow for other codes.
Qt::CursorShape GetInteractionCursor(int32_t code);

// Where the image lies on the screen: what overlays (selection, rulers, measurement shapes)
// need to convert between image pixels and client pixels of a view.
struct ViewTransform {
    ZoomRatio zoom;
    QPoint origin; // client position of the image's top-left corner

    double scale() const { return zoom.value(); }
    QPointF ImageToClient(const QPointF& image) const { return QPointF(origin) + image * scale(); }
    QPointF ClientToImage(const QPointF& client) const
    {
        return (client - QPointF(origin)) / scale();
    }
};
