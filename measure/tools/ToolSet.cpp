// The tool instances, the kind-to-tool table, forgetting and cancelling creations.
#include "measure/tools/ToolSet.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/shapes/Shape.h"

// Keeps one shared set of drawing tools, picks the tool that serves a measurement kind, and ends
// creations still in progress. The tools are built on the first AllTools call, and the other
// functions here reach them through it. A tool's creating() pointer names the shape it is drawing.
// Cancelling takes that shape out of the controller's current layer, while finishing hands it to
// the tool's own FinishCreation. Both also release the select tool and clear
// Tools().shapeCreationWindow when it names their window.
ToolSet& AllTools()
{
    static ToolSet tools;
    return tools;
}

// Related kinds share one instance, so two kinds can return the same tool: Line and Arrow both
// give rect. A kind without a case falls back to the base tool.
CTool& GetToolForKind(MeasureKind kind)
{
    ToolSet& t = AllTools();
    switch (kind) {
    case MeasureKind::Select:
        return t.select;
    case MeasureKind::Point:
        return t.point;
    case MeasureKind::Angle3:
    case MeasureKind::Angle4:
        return t.angle;
    case MeasureKind::Line:
    case MeasureKind::Rect2:
    case MeasureKind::Ellipse2P:
    case MeasureKind::VLine:
    case MeasureKind::HLine:
    case MeasureKind::Arrow:
        return t.rect;
    case MeasureKind::Text:
        return t.text;
    case MeasureKind::Parallel2:
    case MeasureKind::Vertical4:
    case MeasureKind::Vertical3:
    case MeasureKind::Parallel4:
    case MeasureKind::ProfileDegree:
    case MeasureKind::FlatnessRatio:
    case MeasureKind::ParallelAny:
    case MeasureKind::Parallel3:
    case MeasureKind::VerticalAny:
        return t.line2;
    case MeasureKind::Arc:
    case MeasureKind::Circle1:
    case MeasureKind::Circle2:
    case MeasureKind::Circle3:
    case MeasureKind::Annulus:
    case MeasureKind::Annulus3:
    case MeasureKind::TwoCircle3:
    case MeasureKind::TwoCircle1:
    case MeasureKind::CircleHollowness:
        return t.circle;
    case MeasureKind::Line3P:
        return t.line3p;
    case MeasureKind::VLine3P:
        return t.vline3p;
    case MeasureKind::HLine3P:
        return t.hline3p;
    case MeasureKind::MeaObj:
        return t.meaobj;
    case MeasureKind::Poly:
    case MeasureKind::Curve1:
    case MeasureKind::Curve2:
    case MeasureKind::LineMulti:
    case MeasureKind::Ellipse5P:
    case MeasureKind::Ellipse3P:
    case MeasureKind::Rect3:
    case MeasureKind::Poly2:
    case MeasureKind::PolyHollowness:
        return t.poly;
    default:
        return t.base;
    }
}

namespace {

// Every tool that keeps a creation pointer, in the order cancelling visits them.
std::vector<CTool*> CreatingTools()
{
    // The base, select and point tools are left out; callers that need the last two treat them
    // separately.
    ToolSet& t = AllTools();
    return {&t.angle,  &t.rect,   &t.poly,    &t.text,    &t.line2,
            &t.circle, &t.line3p, &t.vline3p, &t.hline3p, &t.meaobj};
}

} // namespace

// Matches by address, so an equal but distinct shape is not affected. The creation window is
// cleared only when some tool was really drawing this shape.
void ForgetShapeInTools(const Shape& shape)
{
    ToolSet& t = AllTools();
    std::vector<CTool*> tools = CreatingTools();
    tools.push_back(&t.select);
    tools.push_back(&t.point);
    for (CTool* tool : tools)
        if (tool->creating() == &shape) {
            tool->ForgetShape();
            Tools().shapeCreationWindow = WindowHandle{};
        }
}

void CancelToolCreation(MeasureController* c)
{
    if (!c || !c->currentLayer())
        return;
    ToolSet& t = AllTools();
    t.select.ForgetShape();
    // A drag in progress is ended with the Cancel flag, after the tool has dropped its shape.
    if (t.select.buttonDown())
        t.select.OnLButtonUp(c->viewWindow(), ToolFlag::Cancel, POINT{});
    t.point.ForgetShape();
    for (CTool* tool : CreatingTools()) {
        Shape* s = tool->creating();
        // A shape another window is drawing is that window's to cancel: forgetting it here
        // would leave it in its document as if it had been finished.
        if (!s || c->currentLayer()->IndexOf(s) < 0)
            continue;
        // The tool lets go before the layer removes the shape, so it does not point at a shape
        // that has left its layer.
        tool->ForgetShape();
        c->currentLayer()->RemoveShape(s);
    }
    if (Tools().shapeCreationWindow == c->viewWindow())
        Tools().shapeCreationWindow = WindowHandle{};
    if (t.meaobj.runningType())
        t.meaobj.CancelStep(c->viewWindow());
}

void FinishToolCreation(MeasureController* c)
{
    if (!c || !c->currentLayer())
        return;
    ToolSet& t = AllTools();
    const WindowHandle w = c->viewWindow();
    t.select.ForgetShape();
    if (t.select.buttonDown())
        t.select.OnLButtonUp(w, ToolFlag::Cancel, POINT{});
    t.point.ForgetShape();
    // The step of a measurement object that gets finished joins the object as a press would
    // have made it join.
    CTool* step = t.meaobj.runningType() ? &GetToolForKind(t.meaobj.StepKind()) : nullptr;
    // Both the step tool and its shape are noted before the loop, because after FinishCreation the
    // tool may no longer point at the shape.
    Shape* stepShape = step ? step->creating() : nullptr;
    for (CTool* tool : CreatingTools()) {
        Shape* s = tool->creating();
        // A shape another window is drawing is that window's to finish.
        if (!s || c->currentLayer()->IndexOf(s) < 0)
            continue;
        tool->FinishCreation(w);
    }
    if (Tools().shapeCreationWindow == w)
        Tools().shapeCreationWindow = WindowHandle{};
    // Finishing may have dropped the shape, so the layer is asked again before the shape is passed
    // on. A non-null stepShape implies a non-null step.
    if (stepShape && c->currentLayer()->IndexOf(stepShape) >= 0)
        t.meaobj.AfterStepEvent(stepShape, *step, w);
}

void FinishToolCreationElsewhere(WindowHandle active)
{
    // Does nothing when no window is drawing or the active one is. A window without a controller
    // is harmless, as FinishToolCreation returns on null.
    const WindowHandle drawing = Tools().shapeCreationWindow;
    if (drawing && !(drawing == active))
        FinishToolCreation(FindMeasureController(drawing));
}

bool IsShapeBeingEdited(const Shape& shape)
{
    ToolSet& t = AllTools();
    for (CTool* tool : CreatingTools())
        if (tool->creating() == &shape)
            return true;
    // A selected shape also counts while the select tool's button is down in mode Move or a later
    // one, so this test depends on the order of the mode values.
    return t.select.buttonDown() && t.select.mode() >= CSelectTool::Move && shape.IsSelected();
}
