// Drawing order of the selected object: top, bottom, one step up and down, groups kept whole.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/shapes/Shape.h"

#include <algorithm>

namespace {

// The object's shapes: its group's members in group order, or the shape alone.
std::vector<Shape*> ObjectShapes(CLayer& layer, Shape* o)
{
    // The result is a copy, so it stays valid while the shape list is rebuilt. Its order is the
    // one the shapes take after a move, whatever order they were drawn in before.
    const ShapeGroup* g = layer.GroupOf(o);
    if (g && !g->members.empty())
        return g->members;
    return {o};
}

// Takes the entries of the shapes out of the list, in the order given.
std::vector<std::unique_ptr<Shape>> TakeOut(std::vector<std::unique_ptr<Shape>>& list,
                                            const std::vector<Shape*>& shapes)
{
    std::vector<std::unique_ptr<Shape>> out;
    for (Shape* s : shapes)
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == s) {
                out.push_back(std::move(*it));
                // The erase invalidates the iterator, so the search ends here and starts afresh
                // for the next shape. A shape that is not in the list adds nothing to the result.
                list.erase(it);
                break;
            }
    return out;
}

int32_t PositionIn(const std::vector<std::unique_ptr<Shape>>& list, const Shape* s)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == s)
            return int32_t(i);
    return -1;
}

} // namespace

void CLayer::BringToTop()
{
    Shape* o = m_owner ? m_owner->GetSelectedObject() : nullptr;
    if (!o)
        return;
    // The end of the list is drawn last and so lies on top. With [A, B, C, D] and an object of A
    // and C the result is [B, D, A, C]. Only the owning pointers move, so o stays valid for the
    // calls below.
    auto moved = TakeOut(m_shapes, ObjectShapes(*this, o));
    for (auto& s : moved)
        m_shapes.push_back(std::move(s));
    // For this event the payload is a pointer to the layer's index, not a ShapeChange as in
    // DeleteSelection.
    const int32_t index = m_owner->IndexOfLayer(this);
    m_owner->MarkGeometryChanged();
    m_owner->Announce(MeasureEvent::DrawingOrderChanged, &index);
    m_owner->InvalidateView();
    o->Invalidate();
}

void CLayer::SendToBottom()
{
    Shape* o = m_owner ? m_owner->GetSelectedObject() : nullptr;
    if (!o)
        return;
    auto moved = TakeOut(m_shapes, ObjectShapes(*this, o));
    m_shapes.insert(m_shapes.begin(), std::make_move_iterator(moved.begin()),
                    std::make_move_iterator(moved.end()));
    const int32_t index = m_owner->IndexOfLayer(this);
    m_owner->MarkGeometryChanged();
    m_owner->Announce(MeasureEvent::DrawingOrderChanged, &index);
    m_owner->InvalidateView();
    o->Invalidate();
}

void CLayer::MoveUp()
{
    Shape* o = m_owner ? m_owner->GetSelectedObject() : nullptr;
    if (!o)
        return;
    const std::vector<Shape*> object = ObjectShapes(*this, o);
    // The object's last member is the reference for going up; MoveDown uses the first.
    const int32_t e = IndexOf(object.back());
    if (e >= 0 && e + 1 < int32_t(m_shapes.size())) {
        int32_t n = e + 1;
        // A grouped neighbour is passed as a whole by going on to its last member. With [A, G0,
        // G1, G2, B] and A moving, n is 1 and k is 0, so n becomes 1 + 3 - 1 - 0 = 3, which is G2.
        // This counts on the group's members lying side by side; the clamp keeps n inside the
        // list.
        if (const ShapeGroup* g = GroupOf(m_shapes[size_t(n)].get())) {
            const int32_t k = g->MemberIndex(m_shapes[size_t(n)].get());
            n = std::min(n + int32_t(g->members.size()) - 1 - k, int32_t(m_shapes.size()) - 1);
        }
        // Remembered by pointer, since TakeOut shifts positions: G2 goes from 3 to 2, and
        // inserting at 2 + 1 gives [G0, G1, G2, A, B].
        Shape* neighbour = m_shapes[size_t(n)].get();
        auto moved = TakeOut(m_shapes, object);
        const int32_t at = PositionIn(m_shapes, neighbour) + 1;
        m_shapes.insert(m_shapes.begin() + at, std::make_move_iterator(moved.begin()),
                        std::make_move_iterator(moved.end()));
    }
    const int32_t index = m_owner->IndexOfLayer(this);
    m_owner->MarkGeometryChanged();
    m_owner->Announce(MeasureEvent::DrawingOrderChanged, &index);
    m_owner->InvalidateView();
    if (IsVisible())
        m_owner->InvalidateView();
    m_owner->NotifyModified();
}

void CLayer::MoveDown()
{
    Shape* o = m_owner ? m_owner->GetSelectedObject() : nullptr;
    if (!o)
        return;
    const std::vector<Shape*> object = ObjectShapes(*this, o);
    const int32_t e = IndexOf(object.front());
    if (e > 0) {
        int32_t n = e - 1;
        // Stepping back by the member index reaches the group's first member. With [G0, G1, G2, A]
        // and A moving, n is 2 and the member index 2, so the neighbour is G0 and A lands at 0.
        if (const ShapeGroup* g = GroupOf(m_shapes[size_t(n)].get()))
            n = std::max(0, n - g->MemberIndex(m_shapes[size_t(n)].get()));
        Shape* neighbour = m_shapes[size_t(n)].get();
        auto moved = TakeOut(m_shapes, object);
        const int32_t at = PositionIn(m_shapes, neighbour);
        m_shapes.insert(m_shapes.begin() + at, std::make_move_iterator(moved.begin()),
                        std::make_move_iterator(moved.end()));
    }
    const int32_t index = m_owner->IndexOfLayer(this);
    m_owner->MarkGeometryChanged();
    m_owner->Announce(MeasureEvent::DrawingOrderChanged, &index);
    m_owner->InvalidateView();
    if (IsVisible())
        m_owner->InvalidateView();
    m_owner->NotifyModified();
}
