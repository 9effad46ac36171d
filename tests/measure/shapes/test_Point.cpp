// The point shape: hit tests, dragging, property rows and edits.
#include "tests/measure/shapes/MeasureFixtures.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureHost.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/Point.h"
#include "measure/shapes/ShapeGeometry.h"

namespace {

class PointTest : public MeasureTest {};

TEST_F(PointTest, NewPointTakesThePointStyleGroup)
{
    // The defaults have to be set before the point is built, because it picks them up on
    // construction. Pen style and width are deliberately not zero, so the zeros expected below
    // show that they were not copied.
    MeasureDefaults.group(StyleGroupId::POINT).logpen = LOGPEN{3, {4, 0}, 0x112233};
    MeasureDefaults.pointLen = 6;
    Point p(POINT{3, 4});
    EXPECT_EQ(p.pen(), (LOGPEN{0, {0, 0}, 0x112233})) << "only the colour is taken";
    EXPECT_EQ(p.markHalfLength(), 6);
    EXPECT_EQ(p.labelFlags(), 0x2u);
    EXPECT_EQ(p.GetKind(), MeasureKind::Point);
    ShapeGeometry g;
    p.GetGeometry(g);
    EXPECT_EQ(g.type, ShapeGeometryType::Point);
    EXPECT_EQ(g.points[0], (POINT{3, 4}));
}

TEST_F(PointTest, HitExactlyAtTheArmLengthAtAnyZoom)
{
    auto* p = Add<Point>(POINT{100, 100});
    p->SetMarkHalfLength(5);
    for (int zoom : {1, 4}) {
        controller->viewState().zoomNumerator = zoom;
        EXPECT_TRUE(p->HitTest(POINT{105, 95})) << "zoom " << zoom;
        EXPECT_FALSE(p->HitTest(POINT{106, 100})) << "zoom " << zoom;
    }
    // The whole mark must fit, not just its centre: arms of 5 around (100, 100) span 95 to 105,
    // and touching the edges is allowed. Moving the left side to 96 cuts off one arm.
    EXPECT_TRUE(p->IsInsideRect(RECT{95, 95, 105, 105}));
    EXPECT_FALSE(p->IsInsideRect(RECT{96, 95, 105, 105}));
    EXPECT_EQ(p->GetHandleCount(), 1);
    EXPECT_EQ(p->GetHandleCursor(1), Qt::SizeAllCursor);
}

TEST_F(PointTest, DraggingOutsideTheImageStopsOnItsBorder)
{
    auto* p = Add<Point>(POINT{100, 100});
    int edited = 0;
    // Installed after the point was added, so the counter sees only what the moves below report.
    MeasureHost().hostCallback = [&](MeasureEvent e, WindowHandle, const void*) {
        edited += e == MeasureEvent::ShapesEdited;
    };
    p->MoveHandle(1, POINT{-40, 5000}, EditEndDrag);
    // Each coordinate is clamped on its own, -40 to 0 and 5000 to 800. The border value 800 is
    // itself allowed, and a point's bounds have equal opposite sides.
    EXPECT_EQ(p->bounds(), (RECT{0, 800, 0, 800}));
    EXPECT_EQ(edited, 1);
    // (-1, 801) clamps to (0, 800), where the point already is.
    p->MoveHandle(1, POINT{-1, 801}, 0);
    EXPECT_EQ(edited, 1) << "unchanged: nothing happens";
    p->MoveBy(POINT{-10, 10}, 0);
    EXPECT_EQ(p->bounds(), (RECT{0, 800, 0, 800})) << "a clamped move that cannot move";
}

TEST_F(PointTest, PropertyRowsAndEdits)
{
    auto* p = Add<Point>(POINT{12, 34});
    // The resolution is in pixels per metre, so (12, 34) reads as 12 / 2 = 6.00 and 34 / 2 = 17.00
    // in the result row.
    controller->SetResolution(2000); // 2 pixels per millimetre
    CurrentLengthUnit = 3;
    PropertyRowList rows;
    p->FillPropertyRows(rows, true);
    ASSERT_EQ(rows.styleRows().size(), 4u);
    EXPECT_EQ(rows.styleRows()[0].propertyId, PropName);
    EXPECT_EQ(rows.styleRows()[0].text, "Pt1");
    EXPECT_EQ(rows.styleRows()[1].propertyId, PropLabelItems);
    EXPECT_EQ(rows.styleRows()[1].labelType, ShapeGeometryType::Point);
    EXPECT_EQ(rows.styleRows()[2].propertyId, PropSize);
    EXPECT_EQ(rows.styleRows()[2].second, 2);
    EXPECT_EQ(rows.styleRows()[2].third, 16);
    ASSERT_EQ(rows.resultRows().size(), 1u);
    EXPECT_EQ(rows.resultRows()[0].value, "(6.00, 17.00)");
    EXPECT_EQ(rows.resultRows()[0].resultId, ResultPoint);
    ASSERT_EQ(rows.pointRows().size(), 1u);
    EXPECT_EQ(rows.pointRows()[0].x, 12);

    StyleRow size;
    size.propertyId = PropSize;
    size.value = 12;
    EXPECT_TRUE(p->ApplyProperty(size));
    EXPECT_EQ(p->markHalfLength(), 12);
    StyleRow other;
    // A point does not handle this property, and the return value says so.
    other.propertyId = PropFill;
    EXPECT_FALSE(p->ApplyProperty(other));

    PointRow moved;
    moved.x = 50;
    moved.y = 60;
    // The edit sets both coordinates at once. Its result tells whether anything changed, so
    // repeating the same row returns false.
    EXPECT_TRUE(p->ApplyPointProperty(0, moved));
    EXPECT_EQ(p->bounds(), (RECT{50, 60, 50, 60}));
    EXPECT_FALSE(p->ApplyPointProperty(0, moved)) << "unchanged";
}

TEST_F(PointTest, UncalibratedPositionRowShowsWholePixels)
{
    auto* p = Add<Point>(POINT{12, 34});
    // Asking for results alone must leave the style rows empty. No resolution is set here, so the
    // position is printed without decimals.
    PropertyRowList rows(RequestResults);
    p->FillPropertyRows(rows, true);
    ASSERT_EQ(rows.resultRows().size(), 1u);
    EXPECT_EQ(rows.resultRows()[0].value, "(12, 34)");
    EXPECT_TRUE(rows.styleRows().empty());
}

} // namespace
