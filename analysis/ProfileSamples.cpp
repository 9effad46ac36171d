// The line profile's path, curves and text.
#include "analysis/ProfileSamples.h"

#include <algorithm>
#include <cstdlib>

// Appends to out without clearing it; equal end points add nothing.
void WalkLine(QPoint a, QPoint b, std::vector<QPoint>& out)
{
    const int dx = std::abs(b.x() - a.x()), dy = std::abs(b.y() - a.y());
    const int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
    int x = a.x(), y = a.y();
    if (dx > dy) {
        // The error term is doubled to stay in whole numbers. From (0,0) to (4,2) it starts at 0
        // and the walk gives (0,0), (1,0), (2,1), (3,1). At exactly 0 the minor coordinate stays
        // put.
        int err = 2 * dy - dx;
        for (int i = 0; i < dx; ++i) {
            out.emplace_back(x, y);
            if (err > 0) {
                y += sy;
                err += 2 * dy - 2 * dx;
            } else {
                err += 2 * dy;
            }
            x += sx;
        }
    } else {
        // Equal distances come here too: err then stays positive and both coordinates move at each
        // step.
        int err = 2 * dx - dy;
        for (int i = 0; i < dy; ++i) {
            out.emplace_back(x, y);
            if (err > 0) {
                x += sx;
                err += 2 * dx - 2 * dy;
            } else {
                err += 2 * dx;
            }
            y += sy;
        }
    }
}

std::vector<QPoint> ProfilePath(const std::vector<QPoint>& points, bool closed)
{
    std::vector<QPoint> path, segment;
    auto walk = [&](QPoint a, QPoint b) {
        // WalkLine appends, so the reused buffer must be emptied before each segment.
        segment.clear();
        WalkLine(a, b, segment);
        for (const QPoint& p : segment)
            if (path.empty() || path.back() != p)
                path.push_back(p);
    };
    for (size_t i = 1; i < points.size(); ++i)
        walk(points[i - 1], points[i]);
    // Two points are not closed, as that would only retrace the line. WalkLine leaves out its end
    // point, so an open path lacks its last point and a closed one does not repeat its first.
    if (closed && points.size() > 2)
        walk(points.back(), points.front());
    return path;
}

int32_t ProfileLuma(const COLORREF16& s)
{
    // In thousandths: the weights sum to exactly one, so a grey sample keeps its level (the
    // same sum in doubles falls just below some levels and truncates one too low).
    return int32_t((299 * int64_t(s.red) + 587 * int64_t(s.green) + 114 * int64_t(s.blue)) / 1000);
}

ProfileCurves ConvertProfileSamples(const std::vector<COLORREF16>& samples)
{
    ProfileCurves c;
    const size_t n = samples.size();
    // All four curves get the samples' length, so one index means the same pixel in each.
    c.red.resize(n), c.green.resize(n), c.blue.resize(n), c.luma.resize(n);
    for (size_t i = 0; i < n; ++i) {
        c.red[i] = samples[i].red;
        c.green[i] = samples[i].green;
        c.blue[i] = samples[i].blue;
        // Luma is a weighted mean and never exceeds the largest channel, so the cast loses nothing
        // while the channels fit 16 bits.
        c.luma[i] = uint16_t(ProfileLuma(samples[i]));
    }
    return c;
}

bool ProfileIsColour(const std::vector<COLORREF16>& samples)
{
    // One unequal sample is enough; an empty list counts as grey.
    return std::any_of(samples.begin(), samples.end(),
                       [](const COLORREF16& s) { return s.red != s.green || s.red != s.blue; });
}

QByteArray ProfileText(const std::vector<COLORREF16>& samples, int maxLevel, bool colour,
                       const ProfileColumns& columns)
{
    QByteArray text;
    for (const COLORREF16& s : samples) {
        // Only luma is capped; the colour columns are written as sampled.
        const int luma = std::min(maxLevel, ProfileLuma(s));
        if (!colour) {
            text += QByteArray::number(luma) + "\r\n";
            continue;
        }
        // Joining the chosen cells leaves no trailing tab. With no column chosen the sample still
        // gives an empty line, so lines and samples stay in step.
        QByteArrayList cells;
        if (columns.red)
            cells << QByteArray::number(s.red);
        if (columns.green)
            cells << QByteArray::number(s.green);
        if (columns.blue)
            cells << QByteArray::number(s.blue);
        if (columns.brightness)
            cells << QByteArray::number(luma);
        text += cells.join('\t') + "\r\n";
    }
    return text;
}
