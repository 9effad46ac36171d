// The measurement benchmarks' scene: 10,000 finished points, lines, rectangles and circles
// scattered (seed 7) over a 6000 x 4000 image, in one new layer of the controller.
#pragma once

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ShapeFactory.h"

#include <random>

// Fills a new layer of the controller with shapes whose kinds take turns, 2,500 tries for each,
// and returns that layer for direct access. The fixed seed repeats the same scene only while the
// order of the random draws stays as it is.
inline CLayer* AddShapeScene(MeasureController& c)
{
    MeasureDefaults = MakeInitialMeasureDefaults();
    c.SetImageBounds(RECT{0, 0, 5999, 3999});
    CLayer* layer = c.AddLayer();
    std::mt19937 rng(7);
    // The largest start plus the largest offset is 5900 + 90 = 5990 across and 3990 down, inside
    // the bounds set above.
    std::uniform_int_distribution<int> x(0, 5900), y(0, 3900), d(5, 90);
    const MeasureKind kinds[] = {MeasureKind::Point, MeasureKind::Line, MeasureKind::Rect2,
                                 MeasureKind::Circle2};
    for (int i = 0; i < 10000; ++i) {
        const POINT a{x(rng), y(rng)};
        auto s = CreateShapeForKind(kinds[i % 4], a);
        if (!s)
            continue;
        if (kinds[i % 4] != MeasureKind::Point) {
            s->AddCreationPoint(POINT{a.x + d(rng), a.y + d(rng)}, 0);
            s->TrackCreationPoint(POINT{a.x + d(rng), a.y + d(rng)}, 0);
        }
        s->SetFinished(true);
        layer->AddShape(std::move(s));
    }
    return layer;
}
