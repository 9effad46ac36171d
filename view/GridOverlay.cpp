// Grid overlay geometry.
#include "view/GridOverlay.h"

#include "image/RulerScale.h"

#include <cmath>

// Converts between image positions, in which grid lines are stored, and client coordinates.
// ComputeGridOverlay picks the layout by style and leaves the regular grid to RegularLines.
// GridLineMarks and GridLineIndexFromMark share one filter, so a mark's number leads back to the
// list index that DropGridLine takes. Integer zooming rounds to nearest, halves away from zero;
// the calibrated regular grid is spaced in doubles instead.
int ZoomedPosition(int64_t position, const ZoomRatio& zoom)
{
    if (zoom.denominator == 0)
        return 0;
    const int64_t num = position * zoom.numerator;
    const int64_t den = zoom.denominator;
    const int64_t half = den / 2;
    // Integer division truncates toward zero, so half the denominator is added on the number's own
    // side: 5 at zoom 1/2 gives (5 + 1) / 2 = 3, and -5 gives -3.
    return int(num >= 0 ? (num + half) / den : (num - half) / den);
}

namespace {

// Rounds to nearest like ZoomedPosition, not down; a zero divisor gives 0, which DropGridLine
// counts as outside.
int MulDivFloor(int64_t value, int64_t num, int64_t den)
{
    if (den == 0)
        return 0;
    const int64_t product = value * num;
    const int64_t half = den / 2;
    return int(product >= 0 ? (product + half) / den : (product - half) / den);
}

void RegularLines(const GridOverlayInput& in, GridOverlayLines& out)
{
    const int width = ZoomedPosition(in.image.width(), in.zoom);
    const int height = ZoomedPosition(in.image.height(), in.zoom);
    const bool calibrated = in.resolution > 0 && in.unitRatio > 0;
    if (!calibrated) {
        const int64_t spacing =
            int64_t(ChooseTickSpacing(in.zoom.numerator, in.zoom.denominator, in.dpiY)) * 10;
        for (int64_t k = 1;; ++k) {
            const int x = ZoomedPosition(k * spacing, in.zoom);
            if (x >= width)
                break;
            out.xs.push_back(in.origin.x() + x);
        }
        for (int64_t k = 1;; ++k) {
            const int y = ZoomedPosition(k * spacing, in.zoom);
            if (y >= height)
                break;
            out.ys.push_back(in.origin.y() + y);
        }
        return;
    }
    int32_t exponent = 0;
    const int32_t step = ChooseRulerStep(exponent, in.unitRatio, in.resolution, in.zoom.numerator,
                                         in.zoom.denominator, 1, in.dpiY);
    const double units = step * std::pow(10.0, exponent);
    // Units over unitRatio are metres, times resolution image pixels, times zoom screen pixels: 5
    // units at 1000 per metre and 10000 pixels per metre make 50 image pixels, or 25 at zoom 0.5.
    const double pixels = in.zoom.value() * units * in.resolution / in.unitRatio;
    // Lines less than one screen pixel apart are not drawn. The negated test also stops a NaN.
    if (!(pixels >= 1))
        return;
    for (int k = 1; k * pixels < width; ++k)
        out.xs.push_back(in.origin.x() + int(k * pixels + 0.5));
    for (int k = 1; k * pixels < height; ++k)
        out.ys.push_back(in.origin.y() + int(k * pixels + 0.5));
}

} // namespace

GridOverlayLines ComputeGridOverlay(const GridOverlayInput& in)
{
    GridOverlayLines out;
    if (in.image.isEmpty() || in.zoom.numerator <= 0 || in.zoom.denominator <= 0)
        return out;
    if (in.style == GridRegular) {
        RegularLines(in, out);
        return out;
    }
    if ((in.style != GridUserLines && in.style != GridSpaced) || !in.lines)
        return out;
    for (const GridLine& line : *in.lines) {
        if (line.flags & GridLineFlag::Spaced) {
            const double d = SpacedLineSpacing(line, in.resolution, in.astronomy);
            // With a spacing of zero or less, k * d would never reach the image edge and the loops
            // would not end.
            if (d <= 0)
                continue;
            // Rounds to a whole image pixel before zooming: spacing 2.5 at zoom 2/1 gives
            // positions 3, 5, 8 and offsets 6, 10, 16.
            for (int k = 1; k * d < in.image.width(); ++k)
                out.xs.push_back(in.origin.x() + ZoomedPosition(std::lround(k * d), in.zoom));
            for (int k = 1; k * d < in.image.height(); ++k)
                out.ys.push_back(in.origin.y() + ZoomedPosition(std::lround(k * d), in.zoom));
            continue;
        }
        const bool vertical = line.flags & GridLineFlag::Vertical;
        const int extent = vertical ? in.image.width() : in.image.height();
        if (line.position <= 0 || line.position >= extent)
            continue;
        if (vertical)
            out.xs.push_back(in.origin.x() + ZoomedPosition(line.position, in.zoom));
        else
            out.ys.push_back(in.origin.y() + ZoomedPosition(line.position, in.zoom));
    }
    return out;
}

namespace {

bool IsMarkLine(const GridLine& line, bool vertical, int extent)
{
    return !(line.flags & GridLineFlag::Spaced) &&
           bool(line.flags & GridLineFlag::Vertical) == vertical && line.position < extent;
}

} // namespace

std::vector<int> GridLineMarks(const std::vector<GridLine>& lines, bool vertical, int extent,
                               const ZoomRatio& zoom, int origin)
{
    std::vector<int> marks;
    for (const GridLine& line : lines)
        if (IsMarkLine(line, vertical, extent))
            marks.push_back(ZoomedPosition(line.position, zoom) + origin);
    return marks;
}

int GridLineIndexFromMark(const std::vector<GridLine>& lines, int mark, bool vertical, int extent)
{
    if (mark < 0)
        return mark;
    int seen = 0;
    // The count advances only on lines that pass the filter: in a list of horizontal, vertical,
    // vertical, vertical mark 1 is index 2.
    for (size_t i = 0; i < lines.size(); ++i)
        if (IsMarkLine(lines[i], vertical, extent) && seen++ == mark)
            return int(i);
    return -1;
}

void DropGridLine(std::vector<GridLine>& lines, int index, bool vertical, int client, int origin,
                  const ZoomRatio& zoom, int extent)
{
    // Undoes ZoomedPosition by swapping the ratio: client 110 with origin 10 at zoom 1/2 is image
    // position 200.
    const int position = MulDivFloor(client - origin, zoom.denominator, zoom.numerator);
    const bool inside = position > 0 && position < extent;
    if (index < 0) {
        if (inside)
            lines.push_back(GridLine{vertical ? GridLineFlag::Vertical : 0, position, 0});
        return;
    }
    if (size_t(index) >= lines.size())
        return;
    // Erasing moves the later lines down by one, so indexes taken earlier no longer fit them.
    if (inside)
        lines[size_t(index)].position = position;
    else
        lines.erase(lines.begin() + index);
}
