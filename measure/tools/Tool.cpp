// Tool state, the base tool's right press and keys, and the helpers every tool shares.
#include "measure/tools/Tool.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ShapeHooks.h"
#include "measure/tools/ToolSet.h"

// Keeps the hooks and the program-wide tool state in function-local statics, which are built at
// first use. The current kind in that state decides which tool GetCurrentTool hands the next event
// to. Around this sit the base tool's answers to right presses and keys, which derived tools fall
// back on, and the coordinate and completion helpers they share. Hooks are tested before they are
// called, so an empty one is skipped or replaced by a default.
ToolWindowHooks& ToolHooks()
{
    static ToolWindowHooks hooks;
    return hooks;
}

ToolState& Tools()
{
    static ToolState state;
    return state;
}

CTool& GetCurrentTool()
{
    return GetToolForKind(Tools().currentKind);
}

void FinishToolShape(Shape* shape, bool repaint)
{
    if (!shape)
        return;
    shape->SetFinished(true);
    if (repaint)
        shape->Invalidate();
    // The caches go before the announcement, so a pane that reads the shape on ShapeCompleted does
    // not get values computed while it was still being drawn.
    shape->DropPixelStats();
    shape->luaCache().clear();
    shape->NotifyPanes(MeasureEvent::ShapeCompleted);
}

POINT ViewToImagePoint(POINT view, WindowHandle window)
{
    const MeasureController* c = FindMeasureController(window);
    return c ? c->viewState().ViewToImage(view) : view;
}

bool IsPointInImage(POINT view, WindowHandle window)
{
    const MeasureController* c = FindMeasureController(window);
    if (c) {
        const POINT q = c->viewState().ViewToImage(view);
        const RECT& b = c->imageBounds();
        // The right and bottom edges count as inside: with b.right at 100, q.x = 100 passes.
        // IsInClientRect leaves them out, so p.x = 100 fails there for the same edge. A window
        // without a controller has no image, and the answer is false.
        if (q.x >= b.left && q.x <= b.right && q.y >= b.top && q.y <= b.bottom)
            return true;
    }
    if (ToolHooks().setCursor)
        ToolHooks().setCursor(window, Qt::ArrowCursor);
    return false;
}

void SetDrawingCursor(WindowHandle window)
{
    // The program's three drawing cursors are stood in for by Qt's shapes.
    Qt::CursorShape shape = Qt::CrossCursor;
    switch (Tools().drawingCursorStyle) {
    case 1:
        shape = Qt::PointingHandCursor;
        break;
    case 2:
        shape = Qt::UpArrowCursor;
        break;
    case 3:
        shape = Qt::ArrowCursor;
        break;
    default:
        break;
    }
    if (ToolHooks().setCursor)
        ToolHooks().setCursor(window, shape);
}

bool IsInClientRect(WindowHandle window, POINT p)
{
    if (!ToolHooks().clientRect)
        return true;
    const RECT r = ToolHooks().clientRect(window);
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The pointer is cleared before RemoveShape deletes the shape. A shape that is not in the current
// layer is only forgotten, not removed.
void CTool::DropCreation(WindowHandle w)
{
    Shape* s = m_creating;
    m_creating = nullptr;
    MeasureController* c = FindMeasureController(w);
    if (s && c && c->currentLayer() && c->currentLayer()->IndexOf(s) >= 0)
        c->currentLayer()->RemoveShape(s);
    Tools().shapeCreationWindow = WindowHandle{};
}

void CTool::FinishCreation(WindowHandle w)
{
    if (m_creating)
        DropCreation(w);
}

void CTool::OnRButtonDown(WindowHandle w, uint32_t, POINT)
{
    MeasureController* c = FindMeasureController(w);
    // Leaving a tool can take two right presses: the first drops the unfinished shape and keeps
    // the kind, the next clears the selection and goes back to Select.
    if (m_creating) {
        DropCreation(w);
        return;
    }
    if (c && c->currentLayer() && !c->viewState().selection.empty())
        c->viewState().Select(nullptr, true, false, false);
    Tools().currentKind = MeasureKind::Select;
    if (ToolHooks().kindChanged)
        ToolHooks().kindChanged();
}

bool CTool::OnKeyDown(WindowHandle w, uint32_t key, uint32_t repeat, uint32_t keyFlags)
{
    MeasureController* c = FindMeasureController(w);
    if (!c || !c->currentLayer())
        return false;
    CLayer* layer = c->currentLayer();
    // A held key moves by its repeat count in one step: repeat 3 on Left gives (-3, 0). A count of
    // 0 is taken as 1, so the key still moves something.
    const int32_t n = int32_t(repeat ? repeat : 1);
    switch (key) {
    case ToolKey::Delete:
        layer->DeleteSelection(false, (keyFlags & ToolKey::ShiftHeld) != 0);
        return true;
    case ToolKey::A:
        // A without Control is reported as not handled, leaving the key to the caller.
        if (!(keyFlags & ToolKey::ControlHeld))
            return false;
        layer->SelectAll();
        return true;
    case ToolKey::Left:
        return c->MoveSelectionBy(POINT{-n, 0}, ToolFlag::Keyboard);
    case ToolKey::Up:
        return c->MoveSelectionBy(POINT{0, -n}, ToolFlag::Keyboard);
    case ToolKey::Right:
        return c->MoveSelectionBy(POINT{n, 0}, ToolFlag::Keyboard);
    case ToolKey::Down:
        return c->MoveSelectionBy(POINT{0, n}, ToolFlag::Keyboard);
    default:
        return false;
    }
}

// Lets the shape code reach the tools through hooks. Without the first one, a shape destroyed
// while being drawn would leave its tool with a dangling m_creating.
void InstallToolShapeHooks()
{
    ShapeHooks().forgetShapeInTools = [](const Shape& s) { ForgetShapeInTools(s); };
    ShapeHooks().isBeingEdited = [](const Shape& s) { return IsShapeBeingEdited(s); };
}
