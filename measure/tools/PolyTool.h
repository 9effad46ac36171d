// CPolyTool: polygons, polylines, curves and the point-defined ellipses and rectangles, placed
// by clicks (multipoint) or by dragging (random connection).
#pragma once

#include "measure/tools/Tool.h"

class MeasureController;

class CPolyTool : public CTool {
public:
    void OnLButtonDown(WindowHandle w, uint32_t flags, POINT p) override;
    void OnLButtonUp(WindowHandle w, uint32_t flags, POINT p) override;
    void OnMouseMove(WindowHandle w, uint32_t flags, POINT p) override;
    void OnRButtonDown(WindowHandle w, uint32_t flags, POINT p) override;
    bool OnKeyDown(WindowHandle w, uint32_t key, uint32_t repeat, uint32_t keyFlags) override;
    // Polylines, polygons and curves end as the right press ends them (the floating point
    // goes); the point-defined ellipses and rectangles are kept only when the floating point is
    // their last one; a polygon with hole only once its inner ring has begun.
    void FinishCreation(WindowHandle w) override;

private:
    // The geometry type the current kind draws (6 polygon, 16 and 26 dragged, ...).
    static int32_t GeometryOfKind(MeasureKind kind);
    void Complete();
    // The right press's end of a polyline, polygon or curve: finished without its floating
    // point, or removed when too few points remain.
    void FinishWithoutFloatingPoint(MeasureController* c);

    bool m_buttonDown = false;
    POINT m_last{-1000000, -1000000}; // the view point added or remembered last
    int32_t m_type = -1;
    MeasureKind m_kind = MeasureKind::None;
};
