// The reticle shapes a live view draws over the video: crosshairs, a circle target and a circle
// target with an open centre, in whole screen pixels.
#pragma once

#include <QColor>
#include <QLine>
#include <QPoint>
#include <QRect>

#include <vector>

class QPainter;

// Reticle styles of a live view.
enum ReticleStyle : int32_t {
    ReticleNone = 0,
    ReticleCrosshairs = 1,
    ReticleCircle = 2,
    ReticleCircleHole = 3,
};

// Where a reticle goes on screen: the image rectangle (client pixels), the reticle point and the
// gap (3 pixels at 96 DPI, per axis).
struct ReticlePlacement {
    QRect imageRect;
    QPoint centre;
    int gapX = 3;
    int gapY = 3;
};

// The strokes of one shape. Lines are given with both end pixels included; circles by radius
// around the reticle point.
struct ReticleStrokes {
    std::vector<QLine> lines;
    std::vector<int> radii;
};

ReticleStrokes CrosshairsStrokes(const ReticlePlacement& p);
ReticleStrokes CircleReticleStrokes(const ReticlePlacement& p);
ReticleStrokes HoleReticleStrokes(const ReticlePlacement& p);

// Draws the strokes with a one-pixel solid pen, no fill and no smoothing.
void DrawReticleStrokes(QPainter& painter, const ReticleStrokes& strokes, const QPoint& centre,
                        const QColor& colour);

// A COLORREF (0x00BBGGRR) as a colour.
QColor ColourFromColorRef(uint32_t colorRef);
