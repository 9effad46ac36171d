// The creating tools: the common press-by-press rules and the kinds that differ from them.
#include "measure/tools/CreateTools.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/shapes/Line2.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ShapeFactory.h"
#include "measure/shapes/Text.h"

namespace {

void Beep()
{
    if (ToolHooks().beep)
        ToolHooks().beep();
}

bool InCurrentLayer(MeasureController* c, const Shape* s)
{
    return c && c->currentLayer() && c->currentLayer()->IndexOf(s) >= 0;
}

} // namespace

bool CCreateTool::StartShape(WindowHandle w, POINT image)
{
    MeasureController* c = FindMeasureController(w);
    if (!c || !c->currentLayer())
        return false;
    std::unique_ptr<Shape> made = CreateShapeForKind(Tools().currentKind, image);
    if (!made)
        return false;
    Tools().shapeCreationWindow = w;
    Shape* s = c->AddShapeToCurrentLayer(std::move(made));
    if (!s)
        return false;
    if (!c->viewState().IsSelected(s))
        c->viewState().Select(s, true, false, false);
    m_creating = s;
    return true;
}

void CCreateTool::Complete(bool repaint)
{
    Shape* s = m_creating;
    Tools().shapeCreationWindow = WindowHandle{};
    m_creating = nullptr;
    FinishToolShape(s, repaint);
}

void CCreateTool::NextPress(WindowHandle, uint32_t flags, POINT image)
{
    if (m_creating->AddCreationPoint(image, flags))
        m_creating->Invalidate();
    else
        Complete();
}

void CCreateTool::OnLButtonDown(WindowHandle w, uint32_t flags, POINT p)
{
    if (!IsInClientRect(w, p))
        return;
    if (!IsPointInImage(p, w)) {
        Beep();
        return;
    }
    const POINT q = ViewToImagePoint(p, w);
    if (m_creating && !InCurrentLayer(FindMeasureController(w), m_creating))
        m_creating = nullptr; // the shape went with another view or layer
    if (!m_creating)
        StartShape(w, q);
    else
        NextPress(w, flags, q);
    m_pressed = m_floating = q;
    m_floatFlags = flags;
}

void CCreateTool::OnMouseMove(WindowHandle w, uint32_t flags, POINT p)
{
    if (!IsInClientRect(w, p) || !IsPointInImage(p, w))
        return;
    SetDrawingCursor(w);
    if (m_creating && InCurrentLayer(FindMeasureController(w), m_creating)) {
        m_floating = ViewToImagePoint(p, w);
        m_floatFlags = flags;
        m_creating->TrackCreationPoint(m_floating, flags);
        m_creating->Invalidate();
    }
}

void CCreateTool::FinishCreation(WindowHandle w)
{
    if (!m_creating)
        return;
    if (!InCurrentLayer(FindMeasureController(w), m_creating)) {
        m_creating = nullptr;
        return;
    }
    // A floating point still on the last press was never placed (a click, then the dialog).
    if (!(m_floating == m_pressed)) {
        NextPress(w, m_floatFlags, m_floating);
        m_pressed = m_floating;
        if (!m_creating)
            return;
    }
    DropCreation(w);
}

void CRectTool::NextPress(WindowHandle, uint32_t flags, POINT image)
{
    m_creating->TrackCreationPoint(image, flags);
    Complete();
}

void CTextTool::NextPress(WindowHandle w, uint32_t flags, POINT image)
{
    Shape* s = m_creating;
    s->TrackCreationPoint(image, flags);
    Complete();
    // A text box never stays without a text: cancelled or left empty, it goes again.
    const auto* text = dynamic_cast<const Text*>(s);
    if (!s->EditDialog() || (text && text->text().isEmpty())) {
        MeasureController* c = FindMeasureController(w);
        if (InCurrentLayer(c, s))
            c->currentLayer()->RemoveShape(s);
    }
}

void CLine2Tool::OnRButtonDown(WindowHandle w, uint32_t flags, POINT p)
{
    if (!m_creating) {
        CTool::OnRButtonDown(w, flags, p);
        return;
    }
    EndListConstruction(w);
}

void CLine2Tool::FinishCreation(WindowHandle w)
{
    if (!EndListConstruction(w))
        CCreateTool::FinishCreation(w);
}

bool CLine2Tool::EndListConstruction(WindowHandle w)
{
    // Only the constructions of any number of points end by the right button: the floating
    // point goes, and fewer than three points leave nothing worth keeping.
    auto* line2 = dynamic_cast<Line2*>(m_creating);
    if (!line2 || !line2->IsListKind())
        return false;
    Shape* s = m_creating;
    MeasureController* c = FindMeasureController(w);
    m_creating = nullptr;
    Tools().shapeCreationWindow = WindowHandle{};
    line2->DropLastListPoint();
    if (line2->listPoints().size() >= 3) {
        // Finished like every other shape, so that its values (Lua cells included) are
        // computed and the panes hear it is complete.
        FinishToolShape(s, true);
    } else if (InCurrentLayer(c, s)) {
        s->InvalidateView();
        c->currentLayer()->RemoveShape(s);
    }
    return true;
}

void CPointTool::OnLButtonDown(WindowHandle w, uint32_t, POINT p)
{
    if (!IsInClientRect(w, p))
        return;
    if (!IsPointInImage(p, w)) {
        Beep();
        return;
    }
    MeasureController* c = FindMeasureController(w);
    if (!c || !c->currentLayer())
        return;
    std::unique_ptr<Shape> made = CreateShapeForKind(MeasureKind::Point, ViewToImagePoint(p, w));
    if (!made)
        return;
    Shape* s = c->AddShapeToCurrentLayer(std::move(made));
    if (!c->viewState().IsSelected(s))
        c->viewState().Select(s, true, false, false);
    FinishToolShape(s, true);
    m_creating = keepCreated ? s : nullptr;
}

void CPointTool::OnMouseMove(WindowHandle w, uint32_t, POINT p)
{
    if (IsInClientRect(w, p) && IsPointInImage(p, w))
        SetDrawingCursor(w);
}
