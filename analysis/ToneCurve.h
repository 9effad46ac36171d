// The tone curves of the curves dialog: the record the Curve command and its dialog share, the
// tables computed from the control points, and the point and freehand editing rules.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct CurveControlPoint {
    int32_t x;
    int32_t y;
    bool operator==(const CurveControlPoint&) const = default;
};

struct CurveEditData {
    bool singleChannel = false; // grey image: only the master curve
    bool grid = true;
    int32_t mode = 0;    // 0 control points, 1 freehand
    int32_t channel = 0; // 0 master, 1 red, 2 green, 3 blue
    std::array<std::array<int32_t, 256>, 4> freehand{};
    std::array<std::vector<CurveControlPoint>, 4> points;
    std::array<std::array<int32_t, 256>, 4> curves{};
    std::function<void(CurveEditData&)> preview;
    std::function<void(CurveEditData&)> apply;

    CurveEditData();
    // Identity tables, two-point curves.
    void ResetPoints();
    void ResetTables();
    // The tables the image is mapped through: curves in mode 0, freehand in mode 1.
    const std::array<std::array<int32_t, 256>, 4>& tables() const
    {
        return mode == 1 ? freehand : curves;
    }
};

// The curve of one channel's control points as a table of mirrored levels (255 − output),
// as the control draws it; false when the spline cannot be laid (table unchanged).
bool ComputeCurve(const std::vector<CurveControlPoint>& points, std::array<int32_t, 256>& table);
// Mode 0: every channel's curve table as output levels; false at the first failure. Mode 1:
// true, nothing changes.
bool ComputeAllCurves(CurveEditData& data);

// Hit test: the first point (in x order) within 4 levels of x decides; its index when y is
// within 4 too, else −1 with decided set. decided false: no point that close in x.
struct CurveHit {
    int32_t index = -1;
    bool decided = false;
};
CurveHit HitTestPoint(const std::vector<CurveControlPoint>& points, int32_t x, int32_t y);
// A click away from every point: left of the first or right of the last moves that end point
// (returns −1, nothing selected); otherwise a new point is inserted and its index returned.
int32_t AddOrMovePoint(std::vector<CurveControlPoint>& points, int32_t x, int32_t y);
// A drag of the selected point: held between its neighbours; coming within 8 levels of
// another point's x deletes it instead (never below two points). Returns the new selection
// (−1 once deleted).
int32_t DragPoint(std::vector<CurveControlPoint>& points, int32_t selected, int32_t x, int32_t y);
// Removes the selected point when at least three exist; true when removed.
bool DeletePoint(std::vector<CurveControlPoint>& points, int32_t selected);
// A freehand stroke from (lastX, lastY) to (x, y), unmirrored screen levels (0 at the top);
// clamps both into the table.
void FreehandStroke(std::array<int32_t, 256>& table, int32_t lastX, int32_t lastY, int32_t& x,
                    int32_t& y);
