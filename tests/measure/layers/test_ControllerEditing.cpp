// Layers, selection, drawing order, the clipboard block and hit tests of the controller.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/layers/ShapeClipboard.h"
#include "measure/shapes/Point.h"

#include <gtest/gtest.h>

namespace {

// One controller with one layer of n points, 30 pixels apart in a row. The layer owns the points;
// s keeps plain pointers in creation order, so an index names the same shape however the drawing
// order changes. After a deletion the matching pointer in s dangles and must not be used.
struct Fixture {
    // Has to stay declared before layer, whose initialiser calls c.AddLayer().
    MeasureController c{WindowHandle{}, nullptr};
    CLayer* layer = c.AddLayer();
    std::vector<Shape*> s;
    explicit Fixture(int n)
    {
        c.SetImageBounds(RECT{0, 0, 4000, 4000});
        for (int i = 0; i < n; ++i)
            s.push_back(layer->AddShape(std::make_unique<Point>(POINT{10 + 30 * i, 10})));
    }
    // Drawing order as indexes into s.
    std::vector<int> Order() const
    {
        std::vector<int> out;
        // A shape that is not in s comes out as s.size(), for instance 5 with five points, so a
        // stray shape shows up in the comparison.
        for (const auto& p : layer->shapes())
            out.push_back(int(std::find(s.begin(), s.end(), p.get()) - s.begin()));
        return out;
    }
    // Adds the group record directly, without CombineSelection, so the test sets the member order
    // itself.
    void Group(std::vector<int> members)
    {
        ShapeGroup g;
        for (int m : members)
            g.members.push_back(s[size_t(m)]);
        layer->groups().push_back(g);
    }
    // Replaces the selection and keeps the order given, which matters because CombineSelection
    // takes its member order from it.
    void Select(std::vector<int> which)
    {
        c.viewState().selection.clear();
        for (int w : which)
            c.viewState().selection.push_back(s[size_t(w)]);
    }
};

TEST(ControllerEditing, RemoveLayerRules)
{
    MeasureController c(WindowHandle{}, nullptr);
    EXPECT_FALSE(c.RemoveLayer(0, false)) << "no layers";
    c.AddLayer(QStringLiteral("a"));
    // The current layer is refused here, so the removal that succeeds further down needs a layer
    // which is not current.
    EXPECT_FALSE(c.RemoveLayer(0, false)) << "the current layer, even the only one";
    c.AddLayer(QStringLiteral("b"));
    c.AddLayer(QStringLiteral("c"));
    CLayer* current = c.currentLayer();
    EXPECT_FALSE(c.RemoveLayer(7, false));
    EXPECT_TRUE(c.RemoveLayer(0, false));
    EXPECT_EQ(c.currentLayer(), current);
    // The current layer stays the same object, but removing the layer at 0 moves it from index 2
    // to 1.
    EXPECT_EQ(c.currentLayerIndex(), 1);
    EXPECT_EQ(c.layers()[0]->name(), QStringLiteral("b"));
}

TEST(ControllerEditing, DrawingOrderCommands)
{
    struct Case {
        const char* name;
        std::vector<std::vector<int>> groups;
        std::vector<int> selection;
        void (CLayer::*command)();
        std::vector<int> order;
    };
    // Orders run from bottom to top: SendToBottom puts a shape at the front and BringToTop at the
    // end. In the third case the group lists 2 before 0 while the selection lists 0 before 2, and
    // the result ends in 2, 0, so the group's order decides.
    const Case cases[] = {
        {"top moves only the first of two ungrouped",
         {},
         {1, 3},
         &CLayer::BringToTop,
         {0, 2, 3, 4, 1}},
        {"bottom", {}, {3}, &CLayer::SendToBottom, {3, 0, 1, 2, 4}},
        {"top takes the whole group in group order",
         {{2, 0}},
         {0, 2},
         &CLayer::BringToTop,
         {1, 3, 4, 2, 0}},
        {"grouped plus an outsider: nothing",
         {{0, 1}},
         {0, 3},
         &CLayer::BringToTop,
         {0, 1, 2, 3, 4}},
        {"move up on the topmost changes nothing", {}, {4}, &CLayer::MoveUp, {0, 1, 2, 3, 4}},
        {"move down on the bottom changes nothing", {}, {0}, &CLayer::MoveDown, {0, 1, 2, 3, 4}},
        {"move up jumps a neighbouring group whole",
         {{2, 3}},
         {1},
         &CLayer::MoveUp,
         {0, 2, 3, 1, 4}},
        {"move down jumps a neighbouring group whole",
         {{1, 2}},
         {3},
         &CLayer::MoveDown,
         {0, 3, 1, 2, 4}},
        {"a group moves up past one shape", {{1, 2}}, {1, 2}, &CLayer::MoveUp, {0, 3, 1, 2, 4}},
    };
    for (const Case& k : cases) {
        // A new fixture for each case, so the order starts again at 0, 1, 2, 3, 4 and no groups
        // are carried over.
        Fixture f(5);
        for (const auto& g : k.groups)
            f.Group(g);
        f.Select(k.selection);
        (f.layer->*k.command)();
        EXPECT_EQ(f.Order(), k.order) << k.name;
    }
}

TEST(ControllerEditing, OrderCommandsAnnounceEvenWhenNothingMoves)
{
    std::vector<MeasureEvent> events;
    // MeasureHost() is shared by the tests and this callback refers to the local events, so it has
    // to be reset before the test ends.
    MeasureHost().hostCallback = [&](MeasureEvent e, WindowHandle, const void*) {
        events.push_back(e);
    };
    {
        // A window handle is needed here, since a controller without one announces nothing.
        MeasureController c(WindowHandle{5}, nullptr);
        CLayer* layer = c.AddLayer();
        Shape* p = layer->AddShape(std::make_unique<Point>(POINT{1, 1}));
        c.viewState().selection = {p};
        // Drops what the set-up announced. The layer holds one shape, so MoveUp below has nothing
        // to pass and still must send its event once.
        events.clear();
        layer->MoveUp();
        EXPECT_EQ(std::count(events.begin(), events.end(), MeasureEvent::DrawingOrderChanged), 1);
    }
    MeasureHost().hostCallback = nullptr;
}

TEST(ControllerEditing, QuestionsThatRemoveMeasurementsStartOnNo)
{
    // Every question whose Yes removes shapes or a layer has No as the default button (the
    // message-box flag 0x100), so Return keeps them; answered No, nothing is removed.
    std::vector<uint32_t> flags;
    // Stands in for the user: it records the flags of each question and answers No.
    MeasureHost().messageBox = [&](const QString&, uint32_t f) {
        flags.push_back(f);
        return MeasureBox::IdNo;
    };
    Fixture f(3);
    // Adding a layer makes it current, so layer 0 may be removed as far as the rules go and
    // RemoveLayer gets as far as its question.
    f.c.AddLayer(QStringLiteral("other"));
    f.Select({1});
    // The last argument works in opposite ways: false makes the two delete calls ask, while
    // RemoveLayer asks on true.
    f.layer->DeleteSelection(false, false);
    // The result is true although the answer was No and the shape stays, so it cannot be read as
    // "something was removed".
    EXPECT_TRUE(f.layer->DeleteShapesAt({0}, false));
    EXPECT_FALSE(f.c.RemoveLayer(0, true));
    MeasureHost().messageBox = nullptr;

    ASSERT_EQ(flags.size(), 3u);
    // The mask keeps the button set (lowest digit) and the default button (third digit) and
    // ignores the icon digit between them. 0x104 is thus 0x004 plus 0x100, whichever icon is
    // shown.
    for (uint32_t fl : flags)
        EXPECT_EQ(fl & 0xF0F, 0x104u) << std::hex << fl; // Yes/No, second button default
    EXPECT_EQ(f.layer->shapes().size(), 3u);
    EXPECT_EQ(f.c.layers().size(), 2u);
}

TEST(ControllerEditing, DeletingAGroupMemberDissolvesTheGroup)
{
    Fixture f(3);
    f.Group({0, 1, 2});
    f.Select({1});
    // Deletes s[1] without a question. The other two members survive as ungrouped shapes, since
    // the group record goes as soon as one member does.
    f.layer->DeleteSelection(false, true);
    EXPECT_EQ(f.layer->shapes().size(), 2u);
    EXPECT_TRUE(f.layer->groups().empty());
    EXPECT_TRUE(f.c.viewState().selection.empty());
}

TEST(ControllerEditing, CombineAndUncombine)
{
    Fixture f(4);
    f.Select({2, 0});
    EXPECT_TRUE(f.layer->CanCombineSelection());
    f.layer->CombineSelection(true);
    ASSERT_EQ(f.layer->groups().size(), 1u);
    // The members keep the order of the selection, 2 then 0, and not the drawing order.
    EXPECT_EQ(f.layer->groups()[0].members, (std::vector<Shape*>{f.s[2], f.s[0]}));
    EXPECT_TRUE(f.layer->IsSelectionOneGroup());
    f.Select({0, 3});
    EXPECT_FALSE(f.layer->CanCombineSelection()) << "one of them is grouped";
    EXPECT_FALSE(f.layer->IsSelectionOneGroup());
    f.Select({2, 0});
    // With false the group of the selected shapes is dissolved; only the record goes, and the four
    // shapes stay.
    f.layer->CombineSelection(false);
    EXPECT_TRUE(f.layer->groups().empty());
    EXPECT_EQ(f.layer->shapes().size(), 4u);
}

TEST(ControllerEditing, ClipboardBlockDoublesShapesAndGroups)
{
    Fixture f(3);
    f.Group({0, 2});
    std::vector<Shape*> all;
    for (const auto& p : f.layer->shapes())
        all.push_back(p.get());
    const std::vector<uint8_t> block = BuildShapeClipboardBlock(all);
    // Key text with its zero, count, three 210-byte points, group count, one group of two.
    ASSERT_EQ(block.size(), 39u + 4 + 3 * 210 + 4 + (4 + 8 + 1 + 1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data())),
              "{B939DD61-0BE0-45aa-8801-4B731FD1F92C}");
    EXPECT_EQ(PasteShapeClipboardBlock(*f.layer, block), 3);
    ASSERT_EQ(f.layer->shapes().size(), 6u);
    ASSERT_EQ(f.layer->groups().size(), 2u);
    const ShapeGroup& pasted = f.layer->groups()[1];
    // Positions in the block count from its first shape, so members 0 and 2 have to be turned into
    // the new shapes at 3 and 5; pointing at the originals would be wrong.
    EXPECT_EQ(pasted.members,
              (std::vector<Shape*>{f.layer->shapes()[3].get(), f.layer->shapes()[5].get()}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.layer->shapes()[size_t(3 + i)]->bounds().left,
                  f.layer->shapes()[size_t(i)]->bounds().left);
    EXPECT_EQ(f.c.viewState().selection.size(), 3u) << "the pasted shapes are selected";

    // A group whose first member is copied but another member is not is left out.
    const std::vector<uint8_t> partial = BuildShapeClipboardBlock({f.s[0], f.s[1]});
    const size_t before = f.layer->groups().size();
    EXPECT_EQ(PasteShapeClipboardBlock(*f.layer, partial), 2);
    EXPECT_EQ(f.layer->groups().size(), before);

    std::vector<uint8_t> foreign = block;
    // Changes one character of the key text, which is enough for the block to be refused as a
    // whole.
    foreign[5] = 'x';
    EXPECT_EQ(PasteShapeClipboardBlock(*f.layer, foreign), 0);
    // This leaves 391 bytes, which end inside the second point (bytes 253 to 462). The first point
    // is complete and still must not be pasted, so a block has to be read to its end before the
    // layer is touched.
    EXPECT_EQ(PasteShapeClipboardBlock(*f.layer, std::span(block).first(block.size() - 300)), 0)
        << "a cut block pastes nothing";
}

TEST(ControllerEditing, HitTestFindsTheTopmostAmongManyShapes)
{
    MeasureController c(WindowHandle{}, nullptr);
    c.SetImageBounds(RECT{0, 0, 6000, 6000});
    CLayer* layer = c.AddLayer();
    // 100 x 100 points 50 pixels apart, and one more on top of the point at (1000, 1000).
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            layer->AddShape(std::make_unique<Point>(POINT{25 + 50 * x, 25 + 50 * y}));
    // Covers the grid point in column 20 and row 20, since 25 + 50 * 20 = 1025. Being added last,
    // it is the topmost of the two.
    Shape* top = layer->AddShape(std::make_unique<Point>(POINT{1025, 1025}));
    EXPECT_EQ(c.HitTestShape(POINT{1025, 1025}), top);
    // Column 50 of row 50, hence index 5050. The position is one pixel below the centre and still
    // counts as a hit.
    EXPECT_EQ(c.HitTestShape(POINT{2525, 2526}), layer->shapes()[size_t(50 * 100 + 50)].get());
    EXPECT_EQ(c.HitTestShape(POINT{50, 50}), nullptr) << "between four points";
    // A moved shape is found at its new place and no longer at the old one.
    c.viewState().selection = {top};
    c.MoveSelectionBy(POINT{3000, 3000}, 0x2000);
    EXPECT_EQ(c.HitTestShape(POINT{4025, 4025}), top);
    // The grid point underneath is still there and may be found, so the test asks for "not top"
    // and not for null.
    EXPECT_NE(c.HitTestShape(POINT{1025, 1025}), top);
}

TEST(ControllerEditing, RubberBandAddsShapesInsideWithTheirGroups)
{
    Fixture f(4); // points at x = 10, 40, 70, 100
    f.Group({1, 3});
    // The band reaches x = 50 and so holds the points at 10 and 40. The point at 100 lies outside
    // but comes along as the group partner of the one at 40.
    f.layer->SelectInRect(RECT{0, 0, 50, 20}, false);
    EXPECT_EQ(f.c.viewState().selection, (std::vector<Shape*>{f.s[0], f.s[1], f.s[3]}));
    f.Select({2});
    // With true the old selection stays in front and the new hits are appended; with false, as
    // above, it is replaced.
    f.layer->SelectInRect(RECT{0, 0, 20, 20}, true);
    EXPECT_EQ(f.c.viewState().selection, (std::vector<Shape*>{f.s[2], f.s[0]}));
}

} // namespace

namespace {

TEST(ControllerEditing, ScaleBarAsksItsLengthAndGoesOnALayer)
{
    MeasureController c(WindowHandle{}, nullptr);
    c.SetImageBounds(RECT{0, 0, 999, 999});
    // The length arrives in v already set to the suggestion of 100, and the result tells whether
    // the user confirmed. False must leave the controller untouched.
    MeasureHost().askScaleBarLength = [](bool inPixels, double& v) {
        EXPECT_TRUE(inPixels) << "uncalibrated";
        EXPECT_EQ(v, 100);
        return false;
    };
    EXPECT_EQ(c.InsertScaleBar(POINT{500, 500}), nullptr);
    EXPECT_TRUE(c.layers().empty()) << "cancelled before any layer is made";
    MeasureHost().askScaleBarLength = [](bool, double& v) {
        v = 150;
        return true;
    };
    // There is still no layer at this point, so InsertScaleBar has to make one and put the bar on
    // it.
    Shape* bar = c.InsertScaleBar(POINT{500, 500});
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetKind(), MeasureKind::Scalebar);
    ASSERT_EQ(c.layers().size(), 1u);
    EXPECT_EQ(c.currentLayer()->shapes().size(), 1u);
    MeasureHost().askScaleBarLength = nullptr;
}

} // namespace
