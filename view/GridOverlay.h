// Where the grid overlay's lines fall on screen, the rulers' marks of user grid lines, and how
// a line dragged out of a ruler lands in the list.
#pragma once

#include "view/FitZoom.h"
#include "view/GridLines.h"

#include <QPoint>
#include <QSize>

#include <vector>

struct GridOverlayInput {
    int32_t style = GridNone;
    const std::vector<GridLine>* lines = nullptr;
    QSize image; // image pixels
    ZoomRatio zoom{1, 1};
    QPoint origin;         // client position of the image's top-left pixel
    double resolution = 0; // pixels per metre; 0 or below: uncalibrated
    double unitRatio = -1; // units per metre of the active length unit; <= 0: pixels
    bool astronomy = false;
    int dpiY = 96;
};

// Client x of vertical lines and client y of horizontal lines.
struct GridOverlayLines {
    std::vector<int> xs;
    std::vector<int> ys;
};

GridOverlayLines ComputeGridOverlay(const GridOverlayInput& in);

// Image position times the zoom, rounded as MulDiv does.
int ZoomedPosition(int64_t position, const ZoomRatio& zoom);

// Client coordinates (along the axis) of the user lines of one orientation that lie inside the
// image extent, in list order; GridLineIndexFromMark maps a mark back to its list index.
std::vector<int> GridLineMarks(const std::vector<GridLine>& lines, bool vertical, int extent,
                               const ZoomRatio& zoom, int origin);
int GridLineIndexFromMark(const std::vector<GridLine>& lines, int mark, bool vertical, int extent);

// A line dropped at a client coordinate: index -1 adds a new line when it lands strictly inside
// the image; an existing line moves there, or is removed when it lands outside.
void DropGridLine(std::vector<GridLine>& lines, int index, bool vertical, int client, int origin,
                  const ZoomRatio& zoom, int extent);
