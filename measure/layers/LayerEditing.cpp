// Removing, selecting and grouping the shapes of a layer.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/layers/ShapeClipboard.h"
#include "measure/shapes/Shape.h"

#include <algorithm>
#include <set>

namespace {

// Removes, selects and groups a layer's shapes while keeping three holders in step: the owning
// shape list, the groups and the controller's selection, the last two with plain pointers.
// Removing single shapes runs through DetachShape, which dissolves the group and unlinks the
// shape; the callers look after the selection and note positions where listeners get them.
// Selections are compared as address-sorted copies, so the order of selecting does not count.
// After a removal the controller repaints and announces it.
std::vector<Shape*> Sorted(std::vector<Shape*> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

Shape* CLayer::AppendReadShape(std::unique_ptr<Shape> shape)
{
    shape->SetLayer(this);
    m_shapes.push_back(std::move(shape));
    if (m_owner)
        m_owner->MarkGeometryChanged();
    return m_shapes.back().get();
}

void CLayer::Clear()
{
    m_groups.clear();
    while (!m_shapes.empty())
        m_shapes.pop_back();
    if (m_owner)
        m_owner->MarkGeometryChanged();
}

std::unique_ptr<Shape> CLayer::DetachShape(Shape* shape)
{
    const auto g = std::find_if(m_groups.begin(), m_groups.end(),
                                [shape](const ShapeGroup& grp) { return grp.Contains(shape); });
    if (g != m_groups.end())
        m_groups.erase(g);
    std::unique_ptr<Shape> taken;
    // The scan does not stop at the first match: a duplicate entry left behind would keep a
    // pointer to a shape the caller now owns.
    for (auto it = m_shapes.begin(); it != m_shapes.end();) {
        if (it->get() == shape) {
            if (!taken)
                taken = std::move(*it);
            else
                it->release(); // a second entry of the same shape owns nothing of its own
            it = m_shapes.erase(it);
        } else {
            ++it;
        }
    }
    if (m_owner)
        m_owner->MarkGeometryChanged();
    // Null when the shape is not in this layer; DestroyShape then has nothing to delete.
    return taken;
}

void CLayer::DestroyShape(Shape* shape)
{
    DetachShape(shape).reset();
}

void CLayer::RemoveShape(Shape* shape)
{
    if (!shape)
        return;
    if (m_owner)
        m_owner->viewState().Deselect(shape);
    DestroyShape(shape);
    if (!m_owner)
        return;
    m_owner->InvalidateView();
    m_owner->Announce(MeasureEvent::ShapesRemoved);
}

void CLayer::DeleteSelection(bool cut, bool shiftHeld)
{
    if (!m_owner)
        return;
    MeasureViewState& vs = m_owner->viewState();
    if (vs.selection.empty())
        return;
    const MeasureHostState& host = MeasureHost();
    const bool logging = !cut && host.deletionLogOn && host.deletionLogOn();
    // While the deletion log is on the rows are kept there, so nothing is asked.
    if (!cut && !shiftHeld && !logging &&
        MeasureMessage("ids_removeitem", MeasureBox::YesNo | MeasureBox::IconQuestion |
                                             MeasureBox::DefButton2) != MeasureBox::IdYes)
        return;
    const std::vector<Shape*> doomed = vs.selection;
    // A deletion whose record cannot be written does not happen, unless the user, told so,
    // chooses it.
    if (logging && host.appendToDeletionLog && !host.appendToDeletionLog(doomed, true))
        return;
    m_owner->NotifyModified();
    // The clipboard copy has to be made while the shapes are still alive.
    if (cut)
        CopyShapesToClipboard(vs.selection);
    // Positions are taken before the first deletion, since each one shifts the entries behind it:
    // shapes at 4, 5 and 6 would otherwise be reported as 4, 4 and 4.
    std::vector<int32_t> positions;
    for (Shape* s : vs.selection)
        positions.push_back(IndexOf(s));
    // The change points into positions, which ends with this method, so a listener that needs the
    // numbers later must copy them.
    const ShapeChange change{0, int32_t(positions.size()), m_owner->IndexOfLayer(this), 0,
                             positions.data()};
    for (Shape* s : doomed)
        DestroyShape(s);
    vs.selection.clear();
    m_owner->InvalidateView();
    m_owner->Announce(MeasureEvent::ShapesRemoved, &change);
}

// Collects pointers first and deletes afterwards, because positions shift with each deletion. The
// result tells whether a position matched, not whether anything was deleted: it is true as well
// when the user answers No.
bool CLayer::DeleteShapesAt(const std::vector<int32_t>& positions, bool shiftHeld)
{
    std::vector<Shape*> found;
    for (int32_t p : positions)
        if (p >= 0 && p < int32_t(m_shapes.size()))
            found.push_back(m_shapes[size_t(p)].get());
    if (found.empty())
        return false;
    if (!shiftHeld &&
        MeasureMessage("ids_removeitem", MeasureBox::YesNo | MeasureBox::IconQuestion |
                                             MeasureBox::DefButton2) != MeasureBox::IdYes)
        return true;
    if (!m_owner)
        return true;
    m_owner->NotifyModified();
    std::sort(found.begin(), found.end());
    // A position given twice yields the same pointer twice, and the second round would work on a
    // shape already deleted. The sort brings equal pointers together, which unique needs.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (Shape* s : found) {
        m_owner->viewState().Deselect(s);
        DestroyShape(s);
    }
    m_owner->InvalidateView();
    m_owner->Announce(MeasureEvent::ShapesRemoved);
    return true;
}

void CLayer::SelectAll()
{
    if (!m_owner)
        return;
    MeasureViewState& vs = m_owner->viewState();
    std::vector<Shape*> before = Sorted(vs.selection);
    vs.selection.clear();
    for (const auto& s : m_shapes)
        vs.selection.push_back(s.get());
    if (Sorted(vs.selection) != before) {
        vs.AnnounceIfChanged(std::move(before));
        m_owner->InvalidateView();
    }
}

void CLayer::SelectInRect(const RECT& viewRect, bool keep)
{
    if (!m_owner)
        return;
    MeasureViewState& vs = m_owner->viewState();
    if (!keep && !vs.selection.empty())
        vs.Select(nullptr, true, false, true);
    std::vector<Shape*> before = Sorted(vs.selection);
    const RECT n = NormalizeRect(viewRect);
    const POINT a = vs.ViewToImage(POINT{n.left, n.top});
    const POINT b = vs.ViewToImage(POINT{n.right, n.bottom});
    const RECT image{a.x, a.y, b.x, b.y};
    // Shapes already selected are passed over, including those that came in with the group of an
    // earlier shape.
    for (const auto& s : m_shapes)
        if (!vs.IsSelected(s.get()) && s->IsInsideRect(image))
            vs.Select(s.get(), false, true, true);
    vs.AnnounceIfChanged(std::move(before));
}

bool CLayer::CanCombineSelection() const
{
    if (!m_owner || m_owner->currentLayer() != this)
        return false;
    const auto& sel = m_owner->viewState().selection;
    if (sel.size() < 2)
        return false;
    return std::none_of(sel.begin(), sel.end(), [this](Shape* s) { return GroupOf(s); });
}

bool CLayer::IsSelectionOneGroup() const
{
    if (!m_owner)
        return false;
    const auto& sel = m_owner->viewState().selection;
    if (sel.empty())
        return false;
    const ShapeGroup* g = GroupOf(sel.front());
    if (!g || g->catalogueKey)
        return false;
    // Sets make the test independent of order: a selection of B, A matches the group A, B, while
    // one shape more or less does not.
    const std::set<Shape*> a(sel.begin(), sel.end()), b(g->members.begin(), g->members.end());
    return a == b;
}

void CLayer::CombineSelection(bool combine)
{
    if (!m_owner)
        return;
    const auto& sel = m_owner->viewState().selection;
    if (combine) {
        // Only the empty selection is refused here; the minimum of two shapes and the bar on
        // grouped ones are tested by CanCombineSelection.
        if (sel.empty())
            return;
        ShapeGroup g;
        g.finished = true;
        g.members = sel;
        m_groups.push_back(std::move(g));
    } else {
        std::erase_if(m_groups, [&](const ShapeGroup& g) {
            return !g.members.empty() &&
                   std::find(sel.begin(), sel.end(), g.members.front()) != sel.end();
        });
    }
    m_owner->NotifyModified();
    m_owner->InvalidateView();
}

ShapeGroup* CLayer::OpenGroup()
{
    if (m_groups.empty() || m_groups.back().finished)
        return nullptr;
    return &m_groups.back();
}

void CLayer::AddToOpenGroup(Shape* shape, const std::string* catalogueKey)
{
    if (!OpenGroup()) {
        ShapeGroup g;
        // The key counts only when this call starts the group; while one is open the argument is
        // ignored. Just the pointer is kept, so the string must outlive the group.
        g.catalogueKey = catalogueKey;
        g.finished = false;
        m_groups.push_back(std::move(g));
    }
    m_groups.back().members.push_back(shape);
}

void CLayer::DiscardOpenGroup()
{
    ShapeGroup* open = OpenGroup();
    if (!open)
        return;
    // Copied because pop_back destroys the group that owns the list. The group goes before its
    // shapes, so it never holds pointers to deleted ones.
    const std::vector<Shape*> members = open->members;
    std::vector<int32_t> positions;
    for (Shape* s : members)
        positions.push_back(IndexOf(s));
    m_groups.pop_back();
    for (Shape* s : members) {
        if (m_owner)
            m_owner->viewState().Deselect(s);
        DestroyShape(s);
    }
    if (!m_owner)
        return;
    const ShapeChange change{0, int32_t(positions.size()), m_owner->IndexOfLayer(this), 0,
                             positions.data()};
    m_owner->InvalidateView();
    m_owner->Announce(MeasureEvent::ShapesRemoved, &change);
}
