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
    // The floating point, once moved away from the last press, is the press the shape still
    // waited for: when that press would complete it, it is made there; otherwise the shape goes.
    void FinishCreation(WindowHandle w) override;

protected:
    // Creates, adds and selects the shape; false when the kind makes none.
    bool StartShape(WindowHandle w, POINT image);
    // A further press: true while the shape needs more points.
    virtual void NextPress(WindowHandle w, uint32_t flags, POINT image);
    void Complete(bool repaint = true);

private:
    POINT m_pressed{};         // image point of the last press of the creation
    POINT m_floating{};        // image point the floating point was last moved to
    uint32_t m_floatFlags = 0; // the keys held then (they constrain the point)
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
    // The "Arbitrary" constructions end as the right press ends them; the others as any shape.
    void FinishCreation(WindowHandle w) override;

private:
    // Drops the floating point of an "Arbitrary" construction; false for the other kinds.
    bool EndListConstruction(WindowHandle w);
};

// The second press sets the box, finishes the text and opens its dialog.
class CTextTool : public CCreateTool {
public:
    // A text box has no text before its dialog: an interruption never keeps it.
    void FinishCreation(WindowHandle w) override { CTool::FinishCreation(w); }

protected:
    void NextPress(WindowHandle w, uint32_t flags, POINT image) override;
};
