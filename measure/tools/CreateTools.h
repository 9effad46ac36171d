// The tools that create shapes by clicks: points, rectangles and lines, circles, angles, the
// two-line constructions, three-point lines and text.
#pragma once

#include "measure/tools/Tool.h"

// The common rules: the first press creates the shape of the current kind, further presses add
// points until the shape says it is complete, moves track the floating point.
class CCreateTool : public CTool {
public:
    void OnLButtonDown(WindowHandle w, uint32_t flags, POINT p) override;
    void OnMouseMove(WindowHandle w, uint32_t flags, POINT p) override;

protected:
    // Creates, adds and selects the shape; false when the kind makes none.
    bool StartShape(WindowHandle w, POINT image);
    // A further press: true while the shape needs more points.
    virtual void NextPress(WindowHandle w, uint32_t flags, POINT image);
    void Complete(bool repaint = true);
};

// One click, one finished point; kept as the creation pointer only during a measurement object.
class CPointTool : public CTool {
public:
    void OnLButtonDown(WindowHandle w, uint32_t flags, POINT p) override;
    void OnMouseMove(WindowHandle w, uint32_t flags, POINT p) override;
    bool keepCreated = false; // set by the measurement-object tool around its calls
};

// The second press completes the rectangle or line at the dragged corner.
class CRectTool : public CCreateTool {
protected:
    void NextPress(WindowHandle w, uint32_t flags, POINT image) override;
};

class CCircleTool : public CCreateTool {};
class CAngleTool : public CCreateTool {};
class CLine3pTool : public CCreateTool {
public:
    explicit CLine3pTool(int32_t orientation = 0) : orientation(orientation) {}
    int32_t orientation;
};
class CHLine3pTool : public CLine3pTool {
public:
    CHLine3pTool() : CLine3pTool(1) {}
};
class CVLine3pTool : public CLine3pTool {
public:
    CVLine3pTool() : CLine3pTool(2) {}
};

// The "Arbitrary" constructions end with a right press that drops the floating point.
class CLine2Tool : public CCreateTool {
public:
    void OnRButtonDown(WindowHandle w, uint32_t flags, POINT p) override;
};

// The second press sets the box, finishes the text and opens its dialog.
class CTextTool : public CCreateTool {
protected:
    void NextPress(WindowHandle w, uint32_t flags, POINT image) override;
};
