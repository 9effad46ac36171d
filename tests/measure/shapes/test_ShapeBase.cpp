// The common behaviour of shapes: naming, hit tests, handles, clamped moves, caches and pens.
#include "tests/measure/shapes/MeasureFixtures.h"

#include "image/PackedDib.h"
#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureHost.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/NamePrefixes.h"
#include "measure/shapes/GeometryMath.h"

using G = ShapeGeometryType;
using K = MeasureKind;

namespace {

class ShapeBaseTest : public MeasureTest {};

TEST_F(ShapeBaseTest, KindsWithEqualPrefixTextsShareOneNumberSequence)
{
    // A line (prefix slot 3) and a three-point line (slot 18) both default to "L"; a named
    // line between them still advances the counter; a point has its own sequence.
    auto* line = Add<TestShape>(K::Line, G::Line);
    auto* named = Add<TestShape>(K::Line, G::Line);
    named->SetStoredName(QStringLiteral("Edge"));
    auto* point = Add<TestShape>(K::Point, G::Point);
    auto* line3 = Add<TestShape>(K::Line3P, G::Line);
    auto* text = Add<TestShape>(K::Text, G::TextBox);

    QString name;
    ASSERT_TRUE(line->GetName(name));
    EXPECT_EQ(name, "L1");
    // A stored name replaces the generated one, but the shape still uses up number 2, which is why
    // the three-point line becomes L3.
    ASSERT_TRUE(named->GetName(name));
    EXPECT_EQ(name, "Edge");
    ASSERT_TRUE(line3->GetName(name));
    EXPECT_EQ(name, "L3");
    ASSERT_TRUE(point->GetName(name));
    EXPECT_EQ(name, "Pt1");
    EXPECT_FALSE(text->GetName(name)) << "the text kind has no prefix";
    // `name` still held "Pt1" from the call before, so a failing GetName has to clear its output.
    EXPECT_TRUE(name.isEmpty());

    // With automatic names off, a shape without a stored name has none to give; the stored one is
    // unaffected.
    MeasureDefaults.Auto_Name = 0;
    EXPECT_FALSE(line->GetName(name));
    EXPECT_TRUE(named->GetName(name));
}

TEST_F(ShapeBaseTest, StoredNameKeepsAtMost63Characters)
{
    TestShape s(K::Line, G::Line);
    s.SetStoredName(QString(70, QLatin1Char('n')));
    // A longer name is cut to 63 characters, not refused.
    EXPECT_EQ(s.storedName().size(), 63);
}

TEST_F(ShapeBaseTest, DegenerateBoundsAreHitWithinTheToleranceBox)
{
    auto* s = Add<TestShape>(K::Rect2, G::Rectangle, RECT{100, 100, 100, 100});
    // Tolerance 3.2 at zoom 1: the box is widened to 3.2 x 3.2 around the point.
    EXPECT_TRUE(s->HitTest(POINT{101, 101}));
    // The widened box reaches 1.6 to each side of the point, so a distance of 1 is inside and 2 is
    // outside.
    EXPECT_FALSE(s->HitTest(POINT{102, 100}));

    // Zoom 4/1: tolerance 0.8 image pixels, handle half size 0.75.
    controller->viewState().zoomNumerator = 4;
    // Both sizes are constant on the screen and shrink in image pixels as the zoom grows: 3.2 / 4
    // and 3 / 4. The box now reaches 0.4 to each side, so a neighbouring pixel no longer hits.
    EXPECT_DOUBLE_EQ(s->HitToleranceImage(), 0.8);
    EXPECT_DOUBLE_EQ(s->HandleHalfSizeImage(), 0.75);
    EXPECT_FALSE(s->HitTest(POINT{101, 100}));
    EXPECT_TRUE(s->HitTest(POINT{100, 100}));
}

TEST_F(ShapeBaseTest, HitTestBoundsTable)
{
    struct Case {
        RECT box;
        PointD q;
        double t;
        int32_t pen;
        bool hit;
    };
    // In the last two rows the zero-width box is widened to the tolerance of 2, giving x from 9 to
    // 11: 11 is still a hit and 11.5 is not.
    const Case cases[] = {
        {{10, 10, 20, 20}, {20, 20}, 1, 0, true}, // edges included
        {{20, 20, 10, 10}, {15, 15}, 1, 0, true}, // box normalised
        {{10, 10, 20, 20}, {21, 15}, 1, 0, false},
        {{10, 10, 20, 20}, {21, 15}, 1, 3, true}, // inflated by 3 / 2 = 1
        {{10, 10, 10, 20}, {11, 15}, 2, 0, true}, // zero width widened to 2
        {{10, 10, 10, 20}, {11.5, 15}, 2, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTestBounds(c.box, c.q, c.t, c.pen), c.hit)
            << c.box.left << "," << c.box.top << " q " << c.q.x << "," << c.q.y;
}

TEST_F(ShapeBaseTest, AShapePastTheLeftEdgeMovesOnlyRightUntilItsRightEdgeMeetsTheImage)
{
    auto* s = Add<TestShape>(K::Rect2, G::Rectangle, RECT{-50, 100, 150, 200});
    POINT left{-10, 0};
    // ClampOffset shortens the offset in place and returns false when no movement remains. The
    // left edge is already at -50, so a step further left is cut to zero and the shape is not
    // pulled back into the image.
    EXPECT_FALSE(s->ClampOffset(left));
    EXPECT_EQ(left, (POINT{0, 0}));
    POINT right{5000, 0};
    EXPECT_TRUE(s->ClampOffset(right));
    EXPECT_EQ(right.x, 1000 - 150);

    // ClampOffset itself did not move the shape, so the move starts from the original bounds. The
    // offset is cut to 850 and 600, which puts the right and bottom edges on the image border at
    // 1000 and 800.
    s->MoveBy(POINT{5000, 5000}, 0);
    EXPECT_EQ(s->bounds(), (RECT{800, 700, 1000, 800}));
}

TEST_F(ShapeBaseTest, HandlesAreTheCornersAndEdgeMidpoints)
{
    auto* s = Add<TestShape>(K::Rect2, G::Rectangle, RECT{10, 20, 30, 60});
    // Handles are numbered from 1, clockwise from the top left corner, so odd numbers are corners
    // and even ones edge midpoints. Code that maps a handle to a cursor or to the edges it moves
    // depends on this order.
    const PointD expected[8] = {{10, 20}, {20, 20}, {30, 20}, {30, 40},
                                {30, 60}, {20, 60}, {10, 60}, {10, 40}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s->GetHandlePoint(i + 1), expected[i]) << "handle " << i + 1;
    // The point lies 2 pixels from handle 5 on both axes, within the half size of 3 at zoom 1. The
    // next point is inside the rectangle but near no handle, which gives 0.
    EXPECT_EQ(s->HitTestHandle(POINT{32, 62}, 1), 5);
    EXPECT_EQ(s->HitTestHandle(POINT{20, 30}, 1), 0);
    EXPECT_EQ(s->HitTestHandle(POINT{20, 30}, 0), 1) << "mode 0 tests the bounds";
    EXPECT_EQ(s->GetHandleCursor(3), Qt::SizeBDiagCursor);
    EXPECT_EQ(s->GetHandleCursor(8), Qt::SizeHorCursor);
}

TEST_F(ShapeBaseTest, AHandleMoveIsClampedAndAnUnchangedOneStillReportsTheChange)
{
    auto* s = Add<TestShape>(K::Rect2, G::Rectangle, RECT{10, 20, 30, 60});
    int edited = 0;
    MeasureHost().hostCallback = [&](MeasureEvent e, WindowHandle, const void*) {
        // Adds 1 for a ShapesEdited event and 0 for another, so other notifications do not upset
        // the count.
        edited += e == MeasureEvent::ShapesEdited;
    };
    s->MoveHandle(5, POINT{2000, -5}, 0);
    // The target is clamped to (1000, 0). The box is not normalised during the move: the bottom,
    // 0, now lies above the top, 20, and handle 5 remains the same corner.
    EXPECT_EQ(s->bounds(), (RECT{10, 20, 1000, 0}));
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(edited, 1);

    s->MoveHandle(5, POINT{1000, 0}, 0);
    EXPECT_EQ(repaints, 1) << "unchanged: no repaint";
    EXPECT_EQ(edited, 2) << "but the change is reported";
}

TEST_F(ShapeBaseTest, OnlyStepsThatEndADragDropTheCaches)
{
    auto* s = Add<TestShape>(K::Rect2, G::Rectangle, RECT{10, 20, 30, 60});
    // A cache entry stands in for a computed result; it has to be put back after each step that
    // empties the cache, or the next check would pass without proving anything.
    auto fill = [&] { s->luaCache()[1].text = QStringLiteral("v"); };
    fill();
    s->MoveBy(POINT{1, 0}, EditShift);
    EXPECT_EQ(s->luaCache().size(), 1u) << "a drag step keeps the caches";
    s->MoveBy(POINT{1, 0}, EditEndDrag);
    EXPECT_TRUE(s->luaCache().empty());
    fill();
    s->MoveBy(POINT{0, 1}, EditKeyboard);
    // A keyboard move has no later end step, so it counts as a finished edit and drops the cache
    // at once.
    EXPECT_TRUE(s->luaCache().empty());
}

TEST_F(ShapeBaseTest, CopyFromCopiesEverythingButTheLuaCache)
{
    auto* s = Add<TestShape>(K::Rect2, G::Rectangle, RECT{1, 2, 3, 4});
    s->SetPen(LOGPEN{2, {3, 0}, 0x123456});
    s->SetLabelFlagsField(0x200);
    s->SetStoredName(QStringLiteral("R9"));
    s->SetLabelOffset(POINT{5, 6});
    s->SetFinished(true);
    s->luaCache()[3].text = QStringLiteral("x");
    // The copy belongs to this unique_ptr. It still points to the source's layer, although it was
    // not added there.
    const std::unique_ptr<Shape> copy = s->Clone();
    EXPECT_EQ(copy->bounds(), s->bounds());
    EXPECT_EQ(copy->pen(), s->pen());
    EXPECT_EQ(copy->labelFlags(), 0x200u);
    EXPECT_EQ(copy->storedName(), "R9");
    EXPECT_EQ(copy->labelOffset(), (POINT{5, 6}));
    EXPECT_TRUE(copy->isFinished());
    EXPECT_EQ(copy->layer(), layer);
    EXPECT_TRUE(copy->luaCache().empty());
}

TEST_F(ShapeBaseTest, PensAreCosmeticUpToOnePixelAfterTheZoom)
{
    auto* s = Add<TestShape>(K::Line, G::Line);
    s->SetPen(LOGPEN{0, {1, 0}, 0});
    EXPECT_FALSE(s->CreateZoomedPen().geometric);
    s->SetPen(LOGPEN{0, {2, 0}, 0});
    controller->viewState().zoomDenominator = 2;
    // The width after zoom decides, not the stored one: 2 * 1 / 2 is 1 and stays cosmetic, while 2
    // at zoom 1 needs a geometric pen.
    EXPECT_FALSE(s->CreateZoomedPen().geometric) << "width 2 at zoom 1/2 is 1";
    controller->viewState().zoomDenominator = 1;
    EXPECT_TRUE(s->CreateZoomedPen().geometric);
    EXPECT_FLOAT_EQ(s->GetZoomedPenWidth(), 2.0f);
    s->SetPen(LOGPEN{0, {0, 0}, 0});
    // A stored width of 0 is raised to 1, so the line remains visible.
    EXPECT_FLOAT_EQ(s->GetZoomedPenWidth(), 1.0f);
}

TEST_F(ShapeBaseTest, AddingToALayerKeepsOnlyTheLabelItemsTheGeometryOffers)
{
    auto s = std::make_unique<TestShape>(K::Rect2, G::Rectangle);
    s->SetLabelFlagsField(~uint64_t(0));
    Shape* added = layer->AddShape(std::move(s));
    // Every bit was set before the shape was added; AddShape leaves the five that a rectangle
    // offers. The check uses the returned pointer because `s` is empty after the move.
    EXPECT_EQ(added->labelFlags(), (1u << 11) | (1u << 9) | (1u << 3) | (1u << 10) | (1u << 19));
}

TEST_F(ShapeBaseTest, QuantityFactorFollowsResolutionAndUnit)
{
    auto* s = Add<TestShape>(K::Line, G::Line);
    EXPECT_FALSE(s->IsShapeCalibrated());
    EXPECT_EQ(s->GetQuantityFactor(), 1.0);
    controller->SetResolution(1e6); // pixels per metre
    EXPECT_FALSE(s->IsShapeCalibrated()) << "the pixel unit keeps pixel values";
    CurrentLengthUnit = 3; // mm: 1000 per metre
    EXPECT_TRUE(s->IsShapeCalibrated());
    // The factor is the number of pixels per unit: 1e6 pixels per metre / 1000 mm per metre =
    // 1000. Without a calibration it is 1, which leaves pixel values as they are.
    EXPECT_DOUBLE_EQ(s->GetQuantityFactor(), 1000.0);
    controller->SetResolution(1e-16);
    // A resolution this close to zero counts as none, which keeps it from being used as a factor.
    EXPECT_FALSE(s->IsShapeCalibrated());
}

// A rectangle whose statistics count how often they are computed.
class CountingShape : public TestShape {
public:
    CountingShape() : TestShape(K::Rect2, G::Rectangle, RECT{0, 0, 10, 10}) {}
    // The counter goes up before the source is checked, so a failed attempt counts too. The mean
    // carries the number of the computation, which shows the tests whether a value is fresh or
    // cached.
    bool ComputePixelStats(PixelStats& out) const override
    {
        ++computed;
        if (!StatsSource())
            return false;
        out.count = 100;
        out.mean = double(computed);
        return true;
    }
    // Mutable because ComputePixelStats is const.
    mutable int computed = 0;
};

TEST_F(ShapeBaseTest, PixelStatisticsAreCachedUntilAnEditStepDropsThem)
{
    auto* s = Add<CountingShape>();
    PixelStats st;
    EXPECT_FALSE(s->GetPixelStats(st, true)) << "no pixel source and not finished";
    // A count of -1 marks an empty cache; a failed computation must not fill it.
    EXPECT_EQ(s->cachedStats().count, -1);
    PackedDibPtr image = AllocateDib(16, 16, 8);
    // The controller gets a bare pointer while `image` keeps the ownership, so the source is set
    // back to null before the image goes out of scope.
    controller->SetPixelSource(image.get());
    s->SetFinished(true);
    ASSERT_TRUE(s->GetPixelStats(st, true));
    ASSERT_TRUE(s->GetPixelStats(st, true));
    // The failed call was the first computation and the first successful read the second, hence 2
    // and not 1.
    EXPECT_EQ(s->computed, 2) << "the second read uses the cache";
    EXPECT_DOUBLE_EQ(st.mean, 2);
    s->MoveBy(POINT{1, 1}, EditShift); // a drag step keeps them
    ASSERT_TRUE(s->GetPixelStats(st, true));
    // The shape has moved, but during a drag the old values stay in use, which saves a computation
    // at every mouse step. The end of the drag drops them.
    EXPECT_EQ(s->computed, 2);
    s->MoveBy(POINT{1, 1}, EditEndDrag);
    ASSERT_TRUE(s->GetPixelStats(st, true));
    EXPECT_EQ(s->computed, 3);
    ASSERT_TRUE(s->GetPixelStats(st, false)) << "fresh values asked";
    // Passing false skips the cache and computes again, even though a valid result was stored just
    // before.
    EXPECT_EQ(s->computed, 4);
    controller->SetPixelSource(nullptr);
    // Changing the pixel source has to empty the cache as well, or the values of the old image
    // would still be returned.
    EXPECT_EQ(s->cachedStats().count, -1);
    EXPECT_FALSE(s->GetPixelStats(st, true));
}

} // namespace
