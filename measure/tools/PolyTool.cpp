// The polygon tool: click-placed and dragged point lists.
#include "measure/tools/PolyTool.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ShapeFactory.h"
#include "measure/tools/PolyEditing.h"

namespace {

// Builds a point-list shape inside the current layer while the user is still placing its points.
// The first press creates the shape and, for click-placed types, gives it two points at the same
// spot: one placed and one floating. Moves carry the floating point along, and the next press
// fixes it and adds a new one. Dragged types instead collect points from moves while the button is
// down. A right press steps back, finishes or removes the shape depending on m_type, and
// FinishCreation does the same job for interruptions. The layer holds the shape and m_creating
// only points at it, so handlers check that it is still in the current layer.
void PolyToolBeep()
{
    if (ToolHooks().beep)
        ToolHooks().beep();
}

bool Dragged(int32_t type)
{
    return type == 16 || type == 26;
}

bool SamePoint(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}

} // namespace

// Returns -1 for a kind this tool does not draw, which makes OnLButtonDown refuse it. Both ellipse
// kinds map to 5, so code that needs their point count must look at m_kind, not at m_type.
int32_t CPolyTool::GeometryOfKind(MeasureKind kind)
{
    switch (kind) {
    case MeasureKind::Poly:
        return 6;
    case MeasureKind::Curve1:
        return 16;
    case MeasureKind::Curve2:
        return 17;
    case MeasureKind::LineMulti:
        return 19;
    case MeasureKind::Ellipse5P:
    case MeasureKind::Ellipse3P:
        return 5;
    case MeasureKind::Rect3:
        return 3;
    case MeasureKind::Poly2:
        return 26;
    case MeasureKind::PolyHollowness:
        return 22;
    default:
        return -1;
    }
}

// Keeps the points as they stand, so a caller that must lose the floating point removes it first.
// The tool goes idle before FinishToolShape announces the completion; a listener that asks for
// creating() then gets null.
void CPolyTool::Complete()
{
    Shape* s = m_creating;
    m_creating = nullptr;
    Tools().shapeCreationWindow = WindowHandle{};
    s->Invalidate();
    FinishToolShape(s, true);
}

void CPolyTool::OnLButtonDown(WindowHandle w, uint32_t flags, POINT p)
{
    if (!IsInClientRect(w, p))
        return;
    if (!IsPointInImage(p, w)) {
        PolyToolBeep();
        return;
    }
    MeasureController* c = FindMeasureController(w);
    if (!c || !c->currentLayer())
        return;
    // The current layer may have changed since the last press. The old shape is then only
    // forgotten, and this press starts a new one.
    if (m_creating && c->currentLayer()->IndexOf(m_creating) < 0)
        m_creating = nullptr;
    const POINT q = c->viewState().ViewToImage(p);
    m_buttonDown = true;
    if (!m_creating) {
        m_kind = Tools().currentKind;
        m_type = GeometryOfKind(m_kind);
        std::unique_ptr<Shape> made = CreateShapeForKind(m_kind, q);
        // A shape made for a kind without a geometry type is freed here by its unique_ptr and
        // never reaches the layer.
        if (!made || m_type < 0)
            return;
        Tools().shapeCreationWindow = w;
        Shape* s = c->AddShapeToCurrentLayer(std::move(made));
        if (!c->viewState().IsSelected(s))
            c->viewState().Select(s, true, false, false);
        m_creating = s;
        s->AddCreationPoint(q, flags);
        // The second point is the floating one that TrackCreationPoint will move. A dragged type
        // starts with a single point, as its moves append the rest.
        if (!Dragged(m_type))
            s->AddCreationPoint(q, flags);
        m_last = p;
        s->Invalidate();
        return;
    }
    // For click-placed types m_last is the last placed position, because their moves do not update
    // it. A double click therefore does not place the same vertex twice.
    if (SamePoint(p, m_last))
        return;
    Shape* s = m_creating;
    if (Dragged(m_type)) {
        if (s->AddCreationPoint(q, flags | ToolFlag::EndDrag))
            m_last = p;
        s->Invalidate();
        return;
    }
    // The floating point is put exactly under the press before the points are counted, as the last
    // move may have been elsewhere.
    s->TrackCreationPoint(q, flags);
    const int32_t handles = s->GetHandleCount();
    // For Ellipse3P the first press leaves 2 handles, the second adds a third, and the third press
    // finds 3 and completes without adding another floating point.
    const bool done = (m_kind == MeasureKind::Ellipse3P && handles == 3) ||
                      (m_kind == MeasureKind::Ellipse5P && handles == 5) ||
                      (m_kind == MeasureKind::Rect3 && handles == 3);
    if (done) {
        Complete();
        return;
    }
    s->AddCreationPoint(q, flags);
    m_last = p;
    // The point just added opened the inner ring. A second one gives that ring its own placed and
    // floating pair, as the first press did for the outer ring.
    if (m_type == 22 && PolyDrawingInner(*s) && PolyInnerPointCount(*s) == 1)
        s->AddCreationPoint(q, flags);
    s->Invalidate();
}

void CPolyTool::OnMouseMove(WindowHandle w, uint32_t flags, POINT p)
{
    if (!IsInClientRect(w, p) || !IsPointInImage(p, w))
        return;
    SetDrawingCursor(w);
    MeasureController* c = FindMeasureController(w);
    if (!m_creating || !c || !c->currentLayer() || c->currentLayer()->IndexOf(m_creating) < 0)
        return;
    if (SamePoint(p, m_last))
        return;
    const POINT q = c->viewState().ViewToImage(p);
    if (Dragged(m_type) && m_buttonDown) {
        if (m_creating->AddCreationPoint(q, flags))
            m_last = p;
    } else {
        m_creating->TrackCreationPoint(q, flags);
        // Remembering the hover position means a press at this same point adds nothing itself. It
        // still sets m_buttonDown, so the moves that follow append points.
        if (Dragged(m_type))
            m_last = p;
    }
    m_creating->Invalidate();
}

void CPolyTool::OnLButtonUp(WindowHandle w, uint32_t flags, POINT p)
{
    if (flags & ToolFlag::Cancel)
        return;
    m_buttonDown = false;
    if (!m_creating || !Dragged(m_type))
        return;
    if (!IsPointInImage(p, w)) {
        PolyToolBeep();
        return;
    }
    // Type 16 takes a last point at the release, while type 26 takes none. Neither is finished
    // here: m_creating stays set until a right press or an interruption ends the shape.
    if (m_type == 16) {
        if (m_creating->AddCreationPoint(ViewToImagePoint(p, w), flags | ToolFlag::EndDrag))
            m_last = p;
        m_creating->Invalidate();
    }
}

void CPolyTool::OnRButtonDown(WindowHandle w, uint32_t flags, POINT p)
{
    MeasureController* c = FindMeasureController(w);
    if (!m_creating) {
        // A right press on a vertex of the only selected polygon deletes that vertex.
        if (c && c->viewState().selection.size() == 1) {
            Shape* s = c->viewState().selection.front();
            const int32_t type = int32_t(s->GetGeometryType());
            if (type == 6 || type == 22) {
                const POINT q = c->viewState().ViewToImage(p);
                // Handles count from 1 and vertices from 0, running over the outer ring and then
                // the inner one. With 4 outer points, handle 5 gives index 4, the first inner
                // vertex. The press is used up even when the vertex may not go, so it does not
                // fall through to the base tool and leave this kind.
                for (int32_t h = 1; h <= s->GetHandleCount(); ++h)
                    if (s->GetHandleRect(h).contains(QPointF(q.x, q.y))) {
                        PolyDeleteVertex(*s, h - 1);
                        return;
                    }
            }
        }
        CTool::OnRButtonDown(w, flags, p);
        return;
    }
    Shape* s = m_creating;
    // The pointer is cleared before RemoveShape deletes the shape, so the tool never holds a dead
    // one.
    auto cancel = [&] {
        m_creating = nullptr;
        Tools().shapeCreationWindow = WindowHandle{};
        if (c && c->currentLayer() && c->currentLayer()->IndexOf(s) >= 0)
            c->currentLayer()->RemoveShape(s);
    };
    if (m_type == 22) {
        // In the inner ring a right press drops the floating point and completes; if the removal
        // is refused, drawing goes on. In the outer ring it takes back one point, and cancels when
        // no more can go.
        if (PolyDrawingInner(*s)) {
            if (PolyRemoveLastPoint(*s))
                Complete();
        } else if (PolyRemoveLastPoint(*s)) {
            s->Invalidate();
        } else {
            cancel();
        }
        return;
    }
    if (m_type == 3 || m_type == 5) {
        if (PolyRemoveLastPoint(*s)) {
            // With the floating point gone, the point placed before it becomes the floating one
            // and jumps to the mouse. The right press thus works as an undo of the last click.
            if (c)
                s->TrackCreationPoint(c->viewState().ViewToImage(p), flags);
            s->Invalidate();
        } else {
            cancel();
        }
        return;
    }
    FinishWithoutFloatingPoint(c);
}

void CPolyTool::FinishWithoutFloatingPoint(MeasureController* c)
{
    Shape* s = m_creating;
    m_creating = nullptr;
    Tools().shapeCreationWindow = WindowHandle{};
    // The floating point goes before the shape is finished: whatever reads the finished shape
    // (its intensity, its Lua values) reads the points the user placed, never the one that
    // followed the mouse.
    if (!PolyRemoveLastPoint(*s)) {
        if (c && c->currentLayer() && c->currentLayer()->IndexOf(s) >= 0)
            c->currentLayer()->RemoveShape(s);
        return;
    }
    FinishToolShape(s, true);
}

void CPolyTool::FinishCreation(WindowHandle w)
{
    m_buttonDown = false;
    MeasureController* c = FindMeasureController(w);
    if (!m_creating || !c || !c->currentLayer() || c->currentLayer()->IndexOf(m_creating) < 0) {
        m_creating = nullptr;
        return;
    }
    Shape* s = m_creating;
    if (m_type == 22) {
        if (PolyDrawingInner(*s) && PolyRemoveLastPoint(*s))
            Complete();
        else
            DropCreation(w);
        return;
    }
    if (m_type == 3 || m_type == 5) {
        // Complete when the floating point is the last one the kind needs and has left the
        // point placed before it.
        const int32_t n = s->GetHandleCount();
        const int32_t needed = m_kind == MeasureKind::Ellipse5P ? 5 : 3;
        // After two presses Ellipse3P has 3 handles, but the third still lies on the second, so
        // the shape is dropped. Once the mouse has moved, the two differ and the shape completes.
        // The test for n >= 2 keeps handle n - 1 valid.
        const bool moved = n >= 2 && !(s->GetHandlePoint(n) == s->GetHandlePoint(n - 1));
        if (n == needed && moved)
            Complete();
        else
            DropCreation(w);
        return;
    }
    FinishWithoutFloatingPoint(c);
}

bool CPolyTool::OnKeyDown(WindowHandle w, uint32_t key, uint32_t repeat, uint32_t keyFlags)
{
    // Delete abandons the shape being drawn instead of reaching the base tool, which would delete
    // the selection. The key counts as handled whether or not anything was being drawn.
    if (key == ToolKey::Delete) {
        CancelToolCreation(FindMeasureController(w));
        return true;
    }
    return CTool::OnKeyDown(w, key, repeat, keyFlags);
}
