// Arithmetic of the live stitching window: where the view scrolls to follow the current frame,
// which part of the canvas is visible and read back, and where the current frame is drawn.
// Canvas rectangles count rows from the top; the stitcher's y counts from the canvas bottom.
#pragma once

#include <QRect>
#include <QSize>

#include <cstdint>

struct StitchZoom {
    int32_t numerator = 1;
    int32_t denominator = 1;
};

// n scaled by the zoom, rounded as the window's drawing rounds.
int32_t StitchZoomed(int32_t n, StitchZoom zoom);

// The scroll position one axis follows the current frame to: client size C, zoomed live frame
// size L, zoomed canvas size K, scroll position s and zoomed frame position p. A canvas that
// fits shows from 0; a client smaller than the frame keeps s; with scrollMode the frame is
// centred, otherwise only when it is not wholly visible.
int32_t StitchFollowTarget(int32_t client, int32_t zoomedLive, int32_t zoomedCanvas,
                           int32_t scroll, int32_t position, bool scrollMode);

// Whether a status report makes the view follow: a resized canvas, or a frame that moved by
// more than the threshold (16 with scrollMode, else 0) from where the view last centred.
bool StitchNeedsFollow(bool resized, QPoint centred, QPoint frame, bool scrollMode);

// The visible canvas part (canvas pixels, rows from the top) for the scroll position and client
// size (view pixels).
QRect StitchVisibleRect(QPoint scroll, QSize client, QSize canvas, StitchZoom zoom);

// The visible part grown by half a frame on each side, clamped to the canvas.
QRect StitchReadRect(const QRect& visible, QSize frame, QSize canvas);

// A canvas rectangle in zoomed view pixels (every coordinate scaled on its own).
QRect StitchZoomedRect(const QRect& rect, StitchZoom zoom);

// The current frame's rectangle in zoomed view pixels: (x, y) its lower-left corner with y from
// the canvas bottom, frame the live size.
QRect StitchFrameRect(QPoint xy, QSize frame, int32_t canvasHeight, StitchZoom zoom);

// The state's outline colour as 0xRRGGBB: 1 green, 3 red, 2 and 4 yellow; -1 draws nothing.
int32_t StitchStateColour(int32_t state);
