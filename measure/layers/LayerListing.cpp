// The data rows of the measurement list, shared by the list, its statistics and its exports.
#include "measure/layers/Layer.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/MeasureKind.h"
#include "measure/shapes/Shape.h"

namespace {

// Produces the rows of the measurement list by one walk over the shapes in drawing order.
// Counting, collecting and looking up a row all use that walk, so their row numbers agree. It
// keeps nothing between calls: each caller passes a visitor, which can end the walk by returning
// false. MeasureDefaults.ShowSubobj decides whether an object's members get rows beside the
// object's own.
bool IsListedKind(const Shape& s)
{
    const ShapeGeometryType t = s.GetGeometryType();
    return t != ShapeGeometryType::TextBox && t != ShapeGeometryType::Scalebar &&
           t != ShapeGeometryType::Arrow;
}

// Whether the object is finished is tested apart by the walk, because an unfinished one yields no
// row of its own yet still hides its members' rows when ShowSubobj is off.
bool IsObject(const ShapeGroup& g)
{
    return g.catalogueKey != nullptr && !g.members.empty();
}

// Walks the data rows in order, calling visit(entry) for each until it returns false.
template <class Visit>
void WalkListedEntries(const std::vector<std::unique_ptr<Shape>>& shapes,
                       const std::vector<ShapeGroup>& groups, Visit&& visit)
{
    const bool showSub = MeasureDefaults.ShowSubobj != 0;
    for (const auto& owned : shapes) {
        Shape* s = owned.get();
        if (!IsListedKind(*s))
            continue;
        // Example with shapes A, B, a text and C, where A and B form a finished object: the rows
        // are A, B, object, C with ShowSubobj on, and object, C with it off.
        if (showSub) {
            if (!visit(ListedEntry{s, nullptr}))
                return;
            for (const ShapeGroup& g : groups)
                if (IsObject(g) && g.finished && g.members.back() == s &&
                    !visit(ListedEntry{nullptr, &g}))
                    return;
            continue;
        }
        const ShapeGroup* owner = nullptr;
        for (const ShapeGroup& g : groups)
            if (IsObject(g) && (g.members.back() == s || g.Contains(s))) {
                owner = &g;
                break;
            }
        if (!owner) {
            if (!visit(ListedEntry{s, nullptr}))
                return;
        } else if (owner->members.back() == s && owner->finished) {
            if (!visit(ListedEntry{nullptr, owner}))
                return;
        }
    }
}

} // namespace

bool CLayer::IsShapeGrouped(const Shape* shape) const
{
    for (const ShapeGroup& g : m_groups)
        if (g.catalogueKey && g.Contains(shape))
            return true;
    return false;
}

int32_t CLayer::CountListedShapes() const
{
    int32_t n = 0;
    WalkListedEntries(m_shapes, m_groups, [&n](const ListedEntry&) {
        ++n;
        return true;
    });
    return n;
}

void CLayer::CollectListedEntries(std::vector<ListedEntry>& out) const
{
    out.reserve(out.size() + m_shapes.size());
    WalkListedEntries(m_shapes, m_groups, [&out](const ListedEntry& e) {
        // The group pointers lead into m_groups and go stale once that vector changes.
        out.push_back(e);
        return true;
    });
}

ListedEntry CLayer::GetListedRowObject(int32_t row) const
{
    ListedEntry found;
    if (row < 0)
        return found;
    int32_t r = 0;
    WalkListedEntries(m_shapes, m_groups, [&](const ListedEntry& e) {
        if (r++ != row)
            return true;
        found = e;
        return false;
    });
    return found;
}

int32_t CLayer::MeasureObjectOrdinal(const ShapeGroup& object) const
{
    int32_t before = 0;
    for (const ShapeGroup& g : m_groups) {
        // Compared by members, so a copy of the object is found too. With keys A, B, A in group
        // order, the third object has one A before it and gets 2.
        if (g.members == object.members)
            break;
        if (g.catalogueKey && object.catalogueKey && *g.catalogueKey == *object.catalogueKey)
            ++before;
    }
    return before + 1;
}
