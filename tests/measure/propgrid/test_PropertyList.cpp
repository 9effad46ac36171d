// The property list over real shapes of a controller: what is shown for the selection, edits
// going back to the shape with their corrections, and refreshes that keep the grid's items.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/propgrid/PropertyList.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/Point.h"
#include "measure/shapes/Rect.h"
#include "tests/measure/propgrid/FakeShapes.h"

#include <gtest/gtest.h>

namespace {

// Puts shapes on a layer of a controller and checks both directions of the property list:
// selections and shape changes must appear in the grid's groups, and grid edits must arrive in the
// shape. A test adds shapes, shows them by Select and Rebuild or directly by BuildForShape, then
// types through Edit, which takes the model's own setData path. Rebuild finds the selection
// through the active controller, a global that the fixture sets for its lifetime, so only one
// fixture can be in use at a time. Items are compared by address where a refresh must keep them.
struct Fixture {
    MeasureController c{WindowHandle{}, nullptr};
    // Initialised from c, so it has to be declared after it. The list comes last and is therefore
    // destroyed first, while the controller and its shapes still exist.
    CLayer* layer = c.AddLayer();
    CPropertyList list;
    Fixture()
    {
        // Right and bottom are the last valid pixels: coordinates are held to 0..639 and 0..479.
        c.SetImageBounds(RECT{0, 0, 639, 479});
        list.CreateGrid();
        SetActiveMeasureController(&c);
    }
    // Runs before the members are destroyed, so the global never points at a dead controller.
    ~Fixture() { SetActiveMeasureController(nullptr); }
    Shape* Add(std::unique_ptr<Shape> s) { return layer->AddShape(std::move(s)); }
    Shape* AddLine(RECT r) { return Add(std::make_unique<Rect>(RectLine, r)); }
    void Select(std::vector<Shape*> shapes) { c.viewState().selection = std::move(shapes); }
    PropertyGridItem* group(int g) { return list.model().group(g); }
    // The appearance item of a style property id.
    PropertyGridItem* Style(int32_t id)
    {
        // A property id is not stored in the item. The row's position is the link: the third style
        // row, i = 2, belongs to the item whose data is RowCodeStyle + 2. The result is null when
        // the shown shape has no such row, so a test that dereferences it must ask for a property
        // the shape offers.
        const auto& rows = list.shownRows().styleRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].propertyId == id)
                for (const auto& item : group(GroupAppearance)->subItems())
                    if (item->data() == RowCodeStyle + i)
                        return item.get();
        return nullptr;
    }
    PropertyGridItem* Coordinate(size_t i) { return group(GroupCoordinates)->subItems()[i].get(); }
    // An edit as the user makes it: the new value, then the grid's change notification.
    void Edit(PropertyGridItem* p, const QVariant& v)
    {
        // Column 1 holds the value. setData has to report success even when the value is corrected
        // or equals the present one. A failed ASSERT leaves only this helper, and the calling test
        // runs on.
        ASSERT_TRUE(list.model().setData(list.model().indexOf(p, 1), v, Qt::EditRole));
    }
};

// A snapshot of addresses, so comparing two of them tells whether the very same items are still
// there, not just equal ones. The group keeps ownership: after a rebuild the old pointers may only
// be compared, not followed.
std::vector<PropertyGridItem*> Items(const PropertyGridItem* group)
{
    std::vector<PropertyGridItem*> out;
    for (const auto& i : group->subItems())
        out.push_back(i.get());
    return out;
}

} // namespace

TEST(PropertyList, SelectionDecidesWhatIsShown)
{
    Fixture f;
    Shape* a = f.AddLine(RECT{10, 10, 110, 60});
    Shape* b = f.Add(std::make_unique<Point>(POINT{200, 200}));

    f.list.Rebuild();
    for (int g = 0; g < 4; ++g)
        EXPECT_TRUE(f.group(g)->subItems().empty()) << "nothing selected, group " << g;

    f.Select({a});
    // Select only writes the view state; the grid follows when Rebuild reads it.
    f.list.Rebuild();
    EXPECT_EQ(f.list.shownShape(), a);
    ASSERT_FALSE(f.group(GroupAppearance)->subItems().empty());
    EXPECT_EQ(f.group(GroupCoordinates)->subItems().size(), 4u) << "two points, X and Y each";
    const auto before = Items(f.group(GroupAppearance));
    f.list.Rebuild();
    EXPECT_EQ(Items(f.group(GroupAppearance)), before) << "the shown shape is not rebuilt";

    f.Select({b});
    f.list.Rebuild();
    EXPECT_EQ(f.list.shownShape(), b);
    EXPECT_EQ(f.group(GroupCoordinates)->subItems().size(), 2u);

    // Two shapes that form no group are shown as a pair: there is no single shown shape, and the
    // appearance group is empty.
    f.Select({a, b});
    f.list.Rebuild();
    EXPECT_EQ(f.list.shownShape(), nullptr);
    EXPECT_EQ(f.list.shownPairFirst(), a);
    EXPECT_TRUE(f.group(GroupAppearance)->subItems().empty());
    f.Select({b, a});
    f.list.Rebuild();
    EXPECT_EQ(f.list.shownPairFirst(), b) << "the other order is another pair";
}

TEST(PropertyList, RowCodesAndEditors)
{
    Fixture f;
    Shape* line = f.AddLine(RECT{10, 10, 110, 60});
    f.list.BuildForShape(line);
    const auto& rows = f.list.shownRows().styleRows();
    const auto items = Items(f.group(GroupAppearance));
    ASSERT_EQ(items.size(), rows.size());
    // The top hex digit of an item's data tells the kind of row (1 style, 2 coordinate, 4 result)
    // and the low digits are the index in that kind's list.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(items[i]->data(), 0x10000000u + i);
    EXPECT_EQ(f.Style(PropName)->kind(), PropertyEditorKind::EditDlg);
    EXPECT_EQ(f.Style(PropPenColor)->kind(), PropertyEditorKind::Color);
    EXPECT_EQ(f.Style(PropPenStyle)->kind(), PropertyEditorKind::LineStyle);
    EXPECT_EQ(f.Style(PropArrowEnd)->kind(), PropertyEditorKind::LineArrow);
    EXPECT_EQ(f.Style(PropMidpoint)->value().typeId(), QMetaType::Bool);
    ASSERT_TRUE(f.Style(PropPenWidth)->hasSpin());
    EXPECT_EQ(f.Style(PropPenWidth)->spinMax(), 8);

    const auto coords = Items(f.group(GroupCoordinates));
    EXPECT_EQ(coords[0]->data(), 0x20000000u);
    // X and Y of one point share its code and differ only in their tag, so the second point's
    // items both carry index 1.
    EXPECT_EQ(coords[1]->data(), 0x20000000u);
    EXPECT_EQ(coords[2]->data(), 0x20000001u);
    EXPECT_EQ(coords[0]->tag(), 'X');
    EXPECT_EQ(coords[3]->tag(), 'Y');
    EXPECT_EQ(coords[2]->value().toInt(), 110);
    EXPECT_EQ(coords[3]->value().toInt(), 60);
    for (const PropertyGridItem* r : Items(f.group(GroupGeometry)))
        EXPECT_EQ(r->data() & 0xF0000000u, 0x40000000u);
}

TEST(PropertyList, StyleEditsAreClampedAndReachTheShape)
{
    Fixture f;
    Shape* line = f.AddLine(RECT{10, 10, 110, 60});
    f.list.BuildForShape(line);

    PropertyGridItem* width = f.Style(PropPenWidth);
    f.Edit(width, 12);
    EXPECT_EQ(width->value().toInt(), 8) << "the grid shows the corrected width";
    EXPECT_EQ(line->pen().lopnWidth.x, 8);
    f.Edit(width, 8); // the same value again changes nothing
    EXPECT_EQ(line->pen().lopnWidth.x, 8);

    PropertyGridItem* colour = f.Style(PropPenColor);
    f.Edit(colour, uint(0x0000FF00));
    EXPECT_EQ(line->pen().lopnColor, 0x0000FF00u);
    // The all-ones value is a request, not a colour: the shape must receive the concrete default
    // colour of its style group.
    f.Edit(colour, uint(0xFFFFFFFF)); // the automatic entry
    EXPECT_EQ(line->pen().lopnColor, colour->automaticColor());
    EXPECT_EQ(colour->automaticColor(), MeasureDefaults.group(StyleGroupId::LINE).logpen.lopnColor);

    PropertyGridItem* arrow = f.Style(PropArrowEnd);
    f.Edit(arrow, 9);
    EXPECT_EQ(arrow->value().toInt(), 5);
    // Asks the shape for fresh rows instead of reading the grid, which proves that the corrected 5
    // was stored and not merely displayed.
    PropertyRowList rows(RequestStyle);
    line->FillPropertyRows(rows, false);
    // Without this flag the loop would pass unnoticed if the shape offered no arrow row.
    bool sawArrow = false;
    for (const StyleRow& r : rows.styleRows())
        if (r.propertyId == PropArrowEnd) {
            EXPECT_EQ(r.value, 5);
            sawArrow = true;
        }
    EXPECT_TRUE(sawArrow);
}

TEST(PropertyList, CoordinatesAreHeldInsideTheImage)
{
    Fixture f;
    Shape* line = f.AddLine(RECT{10, 10, 110, 60});
    f.list.BuildForShape(line);
    struct Case {
        size_t item;
        int typed, shown;
        // Names the side of the bounds that the edited item must move, so one loop can check all
        // four.
        int32_t RECT::*field;
    };
    // The cases run on the same line one after another, so earlier edits stay in place. Item 2 is
    // the second point's X, hence right: 900 becomes 639. The typed 480 is just one past the last
    // row and becomes 479, while 42 is inside and stays.
    for (const Case& c : {Case{2, 900, 639, &RECT::right}, Case{1, -5, 0, &RECT::top},
                          Case{3, 480, 479, &RECT::bottom}, Case{0, 42, 42, &RECT::left}}) {
        PropertyGridItem* p = f.Coordinate(c.item);
        f.Edit(p, c.typed);
        EXPECT_EQ(p->value().toInt(), c.shown) << c.typed;
        EXPECT_EQ(line->bounds().*c.field, c.shown) << c.typed;
    }
}

TEST(PropertyList, PointListVertexNumberIsClampedAndLeavesTheShape)
{
    Fixture f;
    auto* poly = static_cast<PolygonShape*>(f.Add(std::make_unique<PolygonShape>(
        std::vector<POINT>{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}})));
    f.list.BuildForShape(poly);
    // Five vertices still give three items: the vertex number and the X and Y of that one vertex.
    ASSERT_EQ(f.group(GroupCoordinates)->subItems().size(), 3u);
    PropertyGridItem* n = f.Coordinate(0);
    PropertyGridItem* x = f.Coordinate(1);
    PropertyGridItem* y = f.Coordinate(2);
    EXPECT_EQ(n->tag(), 'N');
    EXPECT_EQ(x->value().toInt(), 1);

    // Vertex numbers count from 1, so 99 becomes 5 and shows {9, 10}, and 0 becomes 1. X and Y
    // must follow the corrected number, not the typed one.
    f.Edit(n, 99);
    EXPECT_EQ(n->value().toInt(), 5);
    EXPECT_EQ(x->value().toInt(), 9);
    EXPECT_EQ(y->value().toInt(), 10);
    f.Edit(n, 0);
    EXPECT_EQ(n->value().toInt(), 1);
    EXPECT_EQ(x->value().toInt(), 1);
    EXPECT_TRUE(poly->applied.empty()) << "choosing a vertex does not change the shape";

    f.Edit(n, 3);
    // Number 3 is index 2, {5, 6}. The shape receives its whole point list with only that X
    // replaced, giving {50, 6}; Y and the other vertices must survive.
    f.Edit(x, 50);
    ASSERT_EQ(poly->applied.size(), 1u);
    EXPECT_EQ(poly->applied[0].first, 0);
    EXPECT_EQ(poly->applied[0].second[2], (POINT{50, 6}));
    EXPECT_EQ(poly->applied[0].second[0], (POINT{1, 2}));
}

// A polygon is shown the moment its tool adds it, before it has a vertex: once it has them,
// the next refresh shows them (N, X, Y), without the user selecting it again.
TEST(PropertyList, APointListThatGetsItsFirstVertexIsShown)
{
    Fixture f;
    auto* poly =
        static_cast<PolygonShape*>(f.Add(std::make_unique<PolygonShape>(std::vector<POINT>{})));
    f.list.BuildForShape(poly);
    EXPECT_TRUE(f.group(GroupCoordinates)->subItems().empty());
    // Written straight into the shape, so the list learns of it only from the call below, which
    // has to create items here rather than refill existing ones.
    poly->vertices = {{4, 5}, {40, 5}, {40, 50}};
    f.list.OnShapeChanged(true);
    ASSERT_EQ(f.group(GroupCoordinates)->subItems().size(), 3u);
    EXPECT_EQ(f.Coordinate(0)->tag(), 'N');
    EXPECT_EQ(f.Coordinate(1)->value().toInt(), 4);
    EXPECT_EQ(f.Coordinate(2)->value().toInt(), 5);
}

TEST(PropertyList, RefreshesKeepTheItems)
{
    Fixture f;
    Shape* line = f.AddLine(RECT{10, 10, 110, 60});
    f.list.BuildForShape(line);
    const auto coords = Items(f.group(GroupCoordinates));
    const auto results = Items(f.group(GroupGeometry));
    const auto style = Items(f.group(GroupAppearance));

    // A level line from x = 20 to x = 220, so its length is exactly 200.
    line->SetBounds(RECT{20, 30, 220, 30});
    f.list.OnShapeChanged(false);
    EXPECT_EQ(Items(f.group(GroupCoordinates)), coords);
    EXPECT_EQ(Items(f.group(GroupGeometry)), results);
    EXPECT_EQ(coords[0]->value().toInt(), 20);
    EXPECT_EQ(coords[1]->value().toInt(), 30);
    EXPECT_EQ(coords[2]->value().toInt(), 220);
    // The length row follows the move: 200 pixels long now.
    bool sawLength = false;
    for (const ResultRow& r : f.list.shownRows().resultRows())
        if (r.resultId == ResultLength) {
            sawLength = true;
            // Result rows and items run in parallel; the row's offset from the first row is its
            // index among the items. This needs resultRows to return the same container on both
            // calls.
            const PropertyGridItem* item =
                results[size_t(&r - &f.list.shownRows().resultRows()[0])];
            EXPECT_EQ(item->value().toString(), r.value);
            EXPECT_TRUE(r.value.startsWith(QStringLiteral("200"))) << r.value.toStdString();
        }
    EXPECT_TRUE(sawLength);

    LOGPEN pen = line->pen();
    pen.lopnColor = 0x00123456;
    line->SetPen(pen);
    f.list.UpdateStyleRows();
    EXPECT_EQ(Items(f.group(GroupAppearance)), style);
    EXPECT_EQ(f.Style(PropPenColor)->color(), 0x00123456u);
}

TEST(PropertyList, GroupSelectionShowsTheNameOnly)
{
    Fixture f;
    Shape* a = f.AddLine(RECT{10, 10, 110, 60});
    Shape* b = f.AddLine(RECT{10, 80, 110, 90});
    Shape* c = f.AddLine(RECT{10, 120, 110, 150});
    // The group stores only the address of its key, so the string must outlive it; static storage
    // ensures that.
    static const std::string key = "8a1d3f52-0000-4000-8000-000000000001";
    ShapeGroup g;
    g.catalogueKey = &key;
    g.members = {a, b};
    g.name = QStringLiteral("Gap");
    // The layer gets a copy, so later checks read the layer's groups and not g.
    f.layer->groups().push_back(g);

    f.Select({a, b});
    f.list.Rebuild();
    EXPECT_EQ(f.list.shownGroup().members, (std::vector<Shape*>{a, b}));
    ASSERT_EQ(f.group(GroupAppearance)->subItems().size(), 1u);
    EXPECT_EQ(f.Style(PropName)->value().toString(), QStringLiteral("Gap"));

    // Changing a value while a group is shown changes nothing.
    const LOGPEN pen = a->pen();
    // The name cell accepts the edit, yet neither the members' pens nor the layer's group may
    // change.
    f.Edit(f.Style(PropName), QStringLiteral("x"));
    EXPECT_EQ(a->pen(), pen);
    EXPECT_EQ(f.layer->groups()[0].name, QStringLiteral("Gap"));

    // A group is recognised only when the selection is exactly its members.
    f.Select({a, b, c});
    f.list.Rebuild();
    EXPECT_TRUE(f.list.shownGroup().members.empty()) << "one more shape is not the group";
}
