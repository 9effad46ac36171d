// Arithmetic of the live stitching window.
#include "multiimage/live/StitchGeometry.h"

#include "platform/win/ScreenDpi.h"

#include <algorithm>
#include <cstdlib>

// Turns scroll, canvas and frame positions into the rectangles of a zoomed view; it is pure
// arithmetic without state. Canvas coordinates are multiplied by the zoom here, while VisibleSpan
// goes the other way and divides view pixels by it. StitchVisibleRect gives the canvas part that
// StitchReadRect can widen, and StitchZoomedRect can bring a canvas rectangle back to view pixels.
int32_t StitchZoomed(int32_t n, StitchZoom zoom)
{
    return MulDiv(n, zoom.numerator, zoom.denominator);
}

int32_t StitchFollowTarget(int32_t client, int32_t zoomedLive, int32_t zoomedCanvas,
                           int32_t scroll, int32_t position, bool scrollMode)
{
    if (client >= zoomedCanvas)
        return 0;
    if (client < zoomedLive)
        return scroll;
    // Leaves equal margins on both sides: client 500, live 300 and position 800 give 700. The
    // result is not clamped, so position 50 gives -50.
    const int32_t centred = position - (client - zoomedLive) / 2;
    if (scrollMode)
        return centred;
    const bool wholly = position >= scroll && position + zoomedLive <= scroll + client;
    return wholly ? scroll : centred;
}

bool StitchNeedsFollow(bool resized, QPoint centred, QPoint frame, bool scrollMode)
{
    // The comparison is strict: with scrollMode a move of 16 on an axis does not follow, 17 does.
    const int threshold = scrollMode ? 16 : 0;
    return resized || std::abs(centred.x() - frame.x()) > threshold ||
           std::abs(centred.y() - frame.y()) > threshold;
}

namespace {

// First and last visible canvas pixel of one axis (last exclusive).
std::pair<int32_t, int32_t> VisibleSpan(int32_t scroll, int32_t client, int32_t canvas,
                                        StitchZoom zoom)
{
    if (StitchZoomed(canvas, zoom) <= client)
        return {0, canvas};
    const int32_t shown = MulDiv(client, zoom.denominator, zoom.numerator);
    int32_t first = MulDiv(scroll, zoom.denominator, zoom.numerator);
    int32_t last = first + shown;
    // At the canvas end the span slides back to keep its length: canvas 1000, shown 300 and first
    // 800 become 700 to 1000.
    if (last > canvas) {
        last = canvas;
        first = std::max(0, canvas - shown);
    }
    return {first, last};
}

} // namespace

QRect StitchVisibleRect(QPoint scroll, QSize client, QSize canvas, StitchZoom zoom)
{
    const auto [left, right] = VisibleSpan(scroll.x(), client.width(), canvas.width(), zoom);
    const auto [top, bottom] = VisibleSpan(scroll.y(), client.height(), canvas.height(), zoom);
    // QRect's corner constructor takes an inclusive lower-right point, hence the - 1 on the
    // exclusive ends.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRect StitchReadRect(const QRect& visible, QSize frame, QSize canvas)
{
    const int left = std::max(0, visible.left() - frame.width() / 2);
    const int top = std::max(0, visible.top() - frame.height() / 2);
    const int right = std::min(canvas.width(), visible.left() + visible.width() + frame.width() / 2);
    const int bottom =
        std::min(canvas.height(), visible.top() + visible.height() + frame.height() / 2);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRect StitchZoomedRect(const QRect& rect, StitchZoom zoom)
{
    // Edges are scaled rather than sizes, so rectangles that touch on the canvas share the same
    // rounded edge.
    const int left = StitchZoomed(rect.left(), zoom);
    const int top = StitchZoomed(rect.top(), zoom);
    const int right = StitchZoomed(rect.left() + rect.width(), zoom);
    const int bottom = StitchZoomed(rect.top() + rect.height(), zoom);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRect StitchFrameRect(QPoint xy, QSize frame, int32_t canvasHeight, StitchZoom zoom)
{
    const int left = StitchZoomed(xy.x(), zoom);
    // Flips y to count from the top: canvas height 1000, y 200 and frame height 300 give 500
    // before zooming.
    const int top = StitchZoomed(canvasHeight - xy.y() - frame.height(), zoom);
    return QRect(left, top, StitchZoomed(frame.width(), zoom), StitchZoomed(frame.height(), zoom));
}

int32_t StitchStateColour(int32_t state)
{
    switch (state) {
    case 1:
        return 0x00FF00;
    case 3:
        return 0xFF0000;
    case 2:
    case 4:
        return 0xFFFF00;
    default:
        return -1;
    }
}
