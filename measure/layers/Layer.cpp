// Shapes and groups of a layer.
#include "measure/layers/Layer.h"

#include "measure/layers/MeasureController.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/Shape.h"
#include "platform/i18n/I18n.h"

// Keeps a layer's shapes in drawing order and, beside them, the groups that refer to those shapes
// by plain pointer. The layer owns the shapes and the groups own none, which is why the destructor
// drops the groups first. Lookups are linear and tell a shape by its address. The last method
// turns a shape's position into a row of the measurement list by counting the rows that the shapes
// before it produce.
CLayer::CLayer(MeasureController* owner, const QString& name)
    : m_owner(owner), m_defaultName(i18n_string(QStringLiteral("ids_noname")))
{
    SetName(name);
}

CLayer::~CLayer()
{
    m_groups.clear();
    // Shapes go last drawn first, as a layer deletes them.
    while (!m_shapes.empty())
        m_shapes.pop_back();
}

void CLayer::SetName(const QString& name)
{
    m_name = name.left(63);
}

Shape* CLayer::AddShape(std::unique_ptr<Shape> shape)
{
    if (!shape)
        return nullptr;
    shape->SetLayer(this);
    uint64_t flags = shape->labelFlags();
    if (flags != 0) {
        MaskLabelFlags(flags, shape->GetGeometryType());
        shape->SetLabelFlagsField(flags);
    }
    m_shapes.push_back(std::move(shape));
    if (m_owner)
        m_owner->Announce(MeasureEvent::ShapesAdded);
    return m_shapes.back().get();
}

int32_t CLayer::IndexOf(const Shape* shape) const
{
    for (size_t i = 0; i < m_shapes.size(); ++i)
        if (m_shapes[i].get() == shape)
            return int32_t(i);
    return -1;
}

ShapeGroup* CLayer::GroupOf(const Shape* shape)
{
    for (ShapeGroup& g : m_groups)
        if (g.Contains(shape))
            return &g;
    return nullptr;
}

const ShapeGroup* CLayer::GroupOf(const Shape* shape) const
{
    for (const ShapeGroup& g : m_groups)
        if (g.Contains(shape))
            return &g;
    return nullptr;
}

int32_t CLayer::GetListedShapeIndex(int32_t position) const
{
    const bool showSub = MeasureDefaults.ShowSubobj != 0;
    // The finished measurement object (a keyed group with members) holding a shape.
    auto objectOf = [this](const Shape* s, int32_t& memberIndex) -> const ShapeGroup* {
        for (const ShapeGroup& g : m_groups) {
            if (!g.finished || !g.catalogueKey || g.members.empty())
                continue;
            const int32_t m = g.MemberIndex(s);
            if (m >= 0) {
                memberIndex = m;
                return &g;
            }
        }
        return nullptr;
    };
    int32_t row = 0;
    for (int32_t p = 0; p < int32_t(m_shapes.size()); ++p) {
        const Shape* s = m_shapes[size_t(p)].get();
        int32_t m = -1;
        const ShapeGroup* g = objectOf(s, m);
        if (p == position) {
            if (!g)
                return -1;
            // With sub-rows shown the object's row follows its members: for three members at
            // positions 0 to 2, position 1 has row 1 and m 1, giving 1 + (3 - 1) = 3, after rows
            // 0, 1 and 2. This counts on the members following each other in the list. With
            // sub-rows hidden earlier members add nothing, so row already is the object's.
            return showSub ? row + (int32_t(g->members.size()) - m) : row;
        }
        const ShapeGeometryType type = s->GetGeometryType();
        if (type == ShapeGeometryType::TextBox || type == ShapeGeometryType::Scalebar ||
            type == ShapeGeometryType::Arrow)
            continue;
        // The last member stands for the object: it adds its own row and the object's when
        // sub-rows are shown, or just the object's when they are hidden.
        const bool last = g && m == int32_t(g->members.size()) - 1;
        if (showSub)
            row += last ? 2 : 1;
        else
            row += (!g || last) ? 1 : 0;
    }
    return -1;
}
