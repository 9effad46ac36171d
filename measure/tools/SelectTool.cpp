// The select tool: picking, moving, reshaping and rubber-band selection.
#include "measure/tools/SelectTool.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/Shape.h"

#include <algorithm>

namespace {

// Turns a left press into one drag mode, applies that mode on every move and closes it at the
// release. The press tries the handles of a single selected shape first, then the shape under the
// point, then a label, and falls back to a rubber band. Shapes are edited in image coordinates,
// with m_prevImage as the base for the next offset, while the band stays in view coordinates. The
// flags and window of the press are kept and used for the whole drag. The draw methods show the
// band only after a move has made it visible.
void SetCursor(WindowHandle w, Qt::CursorShape shape)
{
    if (ToolHooks().setCursor)
        ToolHooks().setCursor(w, shape);
}

// A missing hook counts as the screen road, so the band still becomes visible when no view side is
// installed.
bool ScreenRoad(WindowHandle w)
{
    return !ToolHooks().screenRoad || ToolHooks().screenRoad(w);
}

void Repaint(MeasureController* c)
{
    if (c)
        c->InvalidateView();
}

constexpr Qt::CursorShape kMoveCursor = Qt::SizeAllCursor;
constexpr Qt::CursorShape kLabelCursor = Qt::PointingHandCursor;

} // namespace

RECT CSelectTool::band() const
{
    return NormalizeRect(RECT{m_anchor.x, m_anchor.y, m_end.x, m_end.y});
}

void CSelectTool::OnLButtonDown(WindowHandle w, uint32_t flags, POINT p)
{
    if (!IsInClientRect(w, p))
        return;
    MeasureController* c = FindMeasureController(w);
    if (!c)
        return;
    MeasureViewState& vs = c->viewState();
    const POINT q = vs.ViewToImage(p);
    m_mode = None;
    // Handles are tested before shapes, so a handle lying over another shape can still be grabbed.
    // With several shapes selected no handle is offered. HitTestHandle answers 0 for no hit, which
    // is why handle numbers start at 1.
    if (vs.selection.size() == 1) {
        const int32_t h = vs.selection.front()->HitTestHandle(q, 1);
        if (h != 0) {
            m_handle = h;
            m_mode = Handle;
            vs.selection.front()->BeginHandleDrag(h, flags);
        }
    }
    if (m_mode == None) {
        if (Shape* hit = c->HitTestShape(q)) {
            bool moveAlone = false;
            if (flags & ToolFlag::Control) {
                // The selection is copied before Select changes it, because AnnounceIfChanged
                // below is handed the earlier state.
                std::vector<Shape*> before = vs.selection;
                std::sort(before.begin(), before.end());
                vs.Select(hit, false, false, false);
                const bool grouped = hit->layer() && hit->layer()->GroupOf(hit);
                if (grouped) {
                    // Control on a member of a group drags that member by itself. Setting
                    // moveAlone skips the SelectShape path below, which would otherwise be free to
                    // change the selection just made.
                    vs.partIndex = -1;
                    m_mode = Move;
                    moveAlone = true;
                } else if (const int32_t part = hit->HitTestPart(q); part >= 0) {
                    vs.partIndex = part;
                    m_mode = Part;
                }
                vs.AnnounceIfChanged(std::move(before));
            }
            // Reached by a plain press, and by a Control press on an ungrouped shape with no part
            // at the point.
            if (m_mode == None || (m_mode == Move && !moveAlone)) {
                m_mode = Move;
                // A shape that is already selected leaves the selection alone, so pressing one of
                // three selected shapes drags all three.
                if (!vs.IsSelected(hit))
                    c->SelectShape(hit, (flags & ToolFlag::Shift) != 0, true);
            }
        } else {
            int32_t part = -1;
            // Labels are tested with the view point p, whereas shapes and handles take the image
            // point q.
            if (Shape* labelled = c->HitTestLabel(p, &part)) {
                m_labelPart = part;
                m_mode = Label;
                if (!vs.IsSelected(labelled))
                    c->SelectShape(labelled, false, false);
            } else {
                // Without Shift a press on nothing clears the selection at once, before any band
                // is drawn.
                if (!(flags & ToolFlag::Shift) && !vs.selection.empty())
                    vs.Select(nullptr, true, false, false);
                m_mode = Band;
            }
        }
    }
    m_prevImage = q;
    m_pressFlags = flags;
    // Anchor and end start equal, so the band is empty and a click without a move selects nothing
    // at the release.
    m_anchor = m_end = p;
    m_buttonDown = true;
    m_window = w;
    // Capture keeps moves and the release coming when the mouse leaves the window during the drag.
    if (ToolHooks().setCapture)
        ToolHooks().setCapture(w, true);
}

void CSelectTool::OnMouseMove(WindowHandle w, uint32_t, POINT p)
{
    if (!IsInClientRect(w, p) && !m_buttonDown)
        return;
    MeasureController* c = FindMeasureController(w);
    if (!c)
        return;
    MeasureViewState& vs = c->viewState();
    const POINT q = vs.ViewToImage(p);
    if (m_buttonDown) {
        // Offsets are steps from the previous move, not from the press. A press at image point
        // (10,10) followed by moves to (13,10) and (15,12) gives (3,0) and then (2,2), so
        // m_prevImage must advance after each move.
        const POINT offset{q.x - m_prevImage.x, q.y - m_prevImage.y};
        switch (m_mode) {
        case Band:
            if (ScreenRoad(w))
                m_bandVisible = true;
            m_end = p;
            Repaint(c);
            break;
        case Move:
            c->MoveSelectionBy(offset, m_pressFlags);
            SetCursor(w, kMoveCursor);
            break;
        case Handle:
            // Unlike the other edits, a handle takes the absolute image point and ignores the
            // offset.
            for (Shape* s : vs.selection)
                s->MoveHandle(m_handle, q, m_pressFlags);
            if (!vs.selection.empty())
                SetCursor(w, vs.selection.back()->GetHandleCursor(m_handle));
            // The shapes were changed directly rather than through the controller, so it is told
            // here.
            c->MarkGeometryChanged();
            break;
        case Part:
            if (!vs.selection.empty())
                vs.selection.front()->MovePart(vs.partIndex, offset, m_pressFlags);
            c->MarkGeometryChanged();
            SetCursor(w, kMoveCursor);
            break;
        case Label:
            if ((offset.x || offset.y) && vs.selection.size() == 1)
                vs.selection.front()->MoveLabelBy(offset, m_labelPart);
            SetCursor(w, kLabelCursor);
            break;
        default:
            break;
        }
        m_prevImage = q;
        return;
    }
    // Hovering tests in the same order as a press without Control, so the cursor foretells what
    // the press will grab.
    if (vs.selection.size() == 1) {
        if (const int32_t h = vs.selection.front()->HitTestHandle(q, 1)) {
            SetCursor(w, vs.selection.front()->GetHandleCursor(h));
            return;
        }
    }
    if (c->HitTestShape(q))
        SetCursor(w, kMoveCursor);
    else if (c->HitTestLabel(p, nullptr))
        SetCursor(w, kLabelCursor);
    else
        SetCursor(w, Qt::ArrowCursor);
}

void CSelectTool::OnLButtonUp(WindowHandle w, uint32_t flags, POINT)
{
    if (!m_buttonDown)
        return;
    // The drag ends in the window it began in, even when the release is reported for another one.
    MeasureController* c = FindMeasureController(m_window ? m_window : w);
    const bool cancel = (flags & ToolFlag::Cancel) != 0;
    if (c) {
        MeasureViewState& vs = c->viewState();
        if (m_mode == Band) {
            m_bandVisible = false;
            Repaint(c);
            const RECT b = band();
            // Cancel matters only to the band. Moves and reshapes already applied stay, and they
            // take the normal end-of-drag steps below.
            if (!cancel && !IsRectEmpty(b) && c->currentLayer())
                c->currentLayer()->SelectInRect(b, true);
        } else {
            Repaint(c);
        }
        if (m_mode == Move || m_mode == Handle || m_mode == Part) {
            // The end of a drag drops the caches that the moves kept.
            for (Shape* s : vs.selection)
                s->MoveBy(POINT{0, 0}, ToolFlag::EndDrag);
            vs.FinishEdit();
        }
        if (m_mode == Label && vs.selection.size() == 1)
            vs.selection.front()->MoveLabelBy(POINT{0, 0}, -1);
    }
    // The reset lies outside the controller test, so the tool does not stay stuck in a drag when
    // the window no longer has a controller.
    m_buttonDown = false;
    m_mode = None;
    if (ToolHooks().setCapture)
        ToolHooks().setCapture(m_window ? m_window : w, false);
    m_window = WindowHandle{};
}

void CSelectTool::DrawFeedback(D2DRenderTarget& target, D2DSolidBrush& brush,
                               const D2DStrokeStyle* style)
{
    const RECT b = band();
    if (!m_bandVisible || IsRectEmpty(b))
        return;
    brush.SetColor(QColor::fromRgbF(1, 1, 1, 1));
    target.DrawRectangle(QRectF(QPointF(b.left, b.top), QPointF(b.right, b.bottom)), brush, 1,
                         style);
}

void CSelectTool::DrawFeedbackGdi(GdiDeviceContext& dc)
{
    const RECT b = band();
    if (!m_bandVisible || IsRectEmpty(b))
        return;
    // A focus rectangle: dotted, inverting what is under it.
    GdiPen dotted;
    dotted.style = PS_DOT;
    const GdiPen oldPen = dc.SelectPen(dotted);
    // The null brush leaves the inside alone; with R2_NOT a filled rectangle would invert the
    // whole area. The old mode, brush and pen are put back afterwards so later drawing on the same
    // context is unaffected.
    const GdiBrush oldBrush = dc.SelectBrush(NullBrush());
    const int32_t oldRop = dc.SetROP2(R2_NOT);
    dc.Rectangle(b.left, b.top, b.right, b.bottom);
    dc.SetROP2(oldRop);
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}
