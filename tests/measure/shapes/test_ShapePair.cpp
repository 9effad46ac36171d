// Two-shape measurements: the pair table looked up in either order and its rows.
#include "tests/measure/shapes/MeasureFixtures.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/ShapePair.h"

namespace {

using G = ShapeGeometryType;
using K = MeasureKind;

class ShapePairTest : public MeasureTest {
protected:
    // Sets the end points and the length together, because a line pair reports rows of both sorts:
    // angle and intersection, then lengths with average and ratio.
    TestShape* Line(PointD a, PointD b)
    {
        auto* s = Add<TestShape>(K::Line, G::Line);
        s->points = {a, b};
        s->length = std::hypot(a.x - b.x, a.y - b.y);
        return s;
    }
    static std::vector<QString> Captions(const PropertyRowList& rows)
    {
        std::vector<QString> out;
        for (const ResultRow& r : rows.resultRows())
            out.push_back(r.caption);
        return out;
    }
    static std::vector<QString> Values(const PropertyRowList& rows)
    {
        std::vector<QString> out;
        for (const ResultRow& r : rows.resultRows())
            out.push_back(r.value);
        return out;
    }
};

TEST_F(ShapePairTest, TheTableHas79Entries)
{
    // Pins the size of the table, so adding or removing a pair has to be matched here.
    EXPECT_EQ(ShapePairTableSize(), 79);
}

TEST_F(ShapePairTest, PointAndLineGiveOneDistanceInEitherOrder)
{
    auto* pt = Add<TestShape>(K::Point, G::Point);
    pt->centre = PointD{5, 7};
    auto* line = Line({0, 0}, {10, 0});
    // Both orders must give the same single row: the point lies 7 above the line y = 0.
    for (auto [a, b] : {std::pair<Shape*, Shape*>{pt, line}, {line, pt}}) {
        PropertyRowList rows;
        ASSERT_TRUE(MeasureShapePair(rows, *a, *b));
        EXPECT_EQ(Captions(rows), std::vector<QString>{"ids_sheet9"});
        EXPECT_EQ(Values(rows), std::vector<QString>{"7.00"});
    }
}

TEST_F(ShapePairTest, RectangleAndCircleAddAreasAndRectangleAndArcOnlyTheDistance)
{
    auto* rect = Add<TestShape>(K::Rect2, G::Rectangle);
    rect->centre = PointD{0, 0};
    rect->area = 30.0;
    auto* circle = Add<TestShape>(K::Circle1, G::Circle);
    circle->centre = PointD{3, 4};
    circle->area = 10.0;
    PropertyRowList rows;
    ASSERT_TRUE(MeasureShapePair(rows, *rect, *circle));
    EXPECT_EQ(Captions(rows), (std::vector<QString>{"ids_sheet9", "ids_sheet4.1", "ids_sheet4.2",
                                                    "ids_avg", "ids_ratio"}));
    // The centres are 3 and 4 apart, giving 5. The areas follow in argument order, then their
    // average (30 + 10) / 2 and their ratio 30 / 10.
    EXPECT_EQ(Values(rows), (std::vector<QString>{"5.00", "30.00", "10.00", "20.00", "3.00"}));

    auto* arc = Add<TestShape>(K::Arc, G::Arc);
    arc->centre = PointD{0, 1};
    arc->area = 5.0;
    PropertyRowList arcRows;
    ASSERT_TRUE(MeasureShapePair(arcRows, *rect, *arc));
    // The arc has an area set, yet no area row appears: the pair of kinds decides the rows, not
    // the values at hand.
    EXPECT_EQ(Values(arcRows), std::vector<QString>{"1.00"});
}

TEST_F(ShapePairTest, LineAnglesWithVerticalAndDiagonalLines)
{
    PropertyRowList rows;
    ASSERT_TRUE(MeasureShapePair(rows, *Line({5, 0}, {5, 10}), *Line({0, 3}, {9, 3})));
    // A vertical line has no finite slope, so this case needs the angle to be found without
    // dividing by zero.
    EXPECT_EQ(rows.resultRows()[0].value, "90.00");

    PropertyRowList diag;
    ASSERT_TRUE(MeasureShapePair(diag, *Line({5, 10}, {5, 0}), *Line({10, 0}, {0, 10})));
    // Taken with their directions, these two lines enclose 135 degrees; the smaller angle is
    // reported, so the order of a line's end points does not matter.
    EXPECT_EQ(diag.resultRows()[0].value, "45.00");

    MeasureDefaults.ShowAllAngle = 1;
    PropertyRowList all;
    ASSERT_TRUE(MeasureShapePair(all, *Line({5, 0}, {5, 10}), *Line({0, 3}, {9, 3})));
    EXPECT_EQ(all.resultRows()[0].caption, "ids_angle (ids_angle0)");
    // With all angle forms on, the same right angle fills three rows: radians, degrees and
    // multiples of pi.
    EXPECT_EQ(all.resultRows()[0].value, "1.57");
    EXPECT_EQ(all.resultRows()[1].value, "90.00");
    EXPECT_EQ(all.resultRows()[2].value, "0.50");
}

TEST_F(ShapePairTest, IntersectionOnlyWhereBothSegmentsCross)
{
    auto intersection = [&](PointD a, PointD b, PointD c, PointD d) {
        PropertyRowList rows;
        // EXPECT is needed here, since a fatal assertion returns without a value and does not
        // compile in a lambda that returns one. The intersection is the last row of a line pair.
        EXPECT_TRUE(MeasureShapePair(rows, *Line(a, b), *Line(c, d)));
        return rows.resultRows().back().value;
    };
    EXPECT_EQ(intersection({0, 0}, {10, 10}, {0, 10}, {10, 0}), "(5.00, 5.00)");
    EXPECT_EQ(intersection({0, 0}, {10, 0}, {0, 5}, {10, 5}), "ids_na") << "parallel";
    // Extended, the two lines would meet at (5, 5), but neither segment reaches that point.
    EXPECT_EQ(intersection({0, 0}, {1, 1}, {10, 0}, {9, 1}), "ids_na") << "outside both";
}

TEST_F(ShapePairTest, LinesAddLengthsAverageAndRatio)
{
    PropertyRowList rows;
    ASSERT_TRUE(MeasureShapePair(rows, *Line({0, 0}, {6, 8}), *Line({0, 20}, {5, 20})));
    EXPECT_EQ(Captions(rows), (std::vector<QString>{"ids_angle", "ids_sheet5.1", "ids_sheet5.2",
                                                    "ids_avg", "ids_ratio", "ids_intersection"}));
    // The lengths are 10, from 6 and 8, and 5: the average is 7.5 and the ratio 2.
    EXPECT_EQ(rows.resultRows()[3].value, "7.50");
    EXPECT_EQ(rows.resultRows()[4].value, "2.00");
}

TEST_F(ShapePairTest, UnmatchedPairsAndMissingValues)
{
    auto* t1 = Add<TestShape>(K::Text, G::TextBox);
    auto* t2 = Add<TestShape>(K::Text, G::TextBox);
    PropertyRowList rows;
    EXPECT_FALSE(MeasureShapePair(rows, *t1, *t2));
    auto* pt = Add<TestShape>(K::Point, G::Point);
    auto* angle = Add<TestShape>(K::Angle3, G::Angle);
    EXPECT_FALSE(MeasureShapePair(rows, *pt, *angle));
    // A pair without a table entry must leave the list untouched.
    EXPECT_TRUE(rows.resultRows().empty());

    auto* twoCircles = Add<TestShape>(K::TwoCircle1, G::TwoCircles);
    pt->centre = PointD{0, 0};
    // This pair is in the table but a value is missing, so it fails before adding a row; the same
    // list can therefore be used for the successful call below.
    EXPECT_FALSE(MeasureShapePair(rows, *pt, *twoCircles)) << "no centres: false, no rows";
    twoCircles->centres = std::pair{PointD{3, 4}, PointD{6, 8}};
    ASSERT_TRUE(MeasureShapePair(rows, *twoCircles, *pt));
    // One distance for each of the two centres, again with the shapes given in the other order.
    EXPECT_EQ(Values(rows), (std::vector<QString>{"5.00", "10.00"}));
}

TEST_F(ShapePairTest, AnglesOfTwoAngleShapes)
{
    auto* a = Add<TestShape>(K::Angle3, G::Angle);
    auto* b = Add<TestShape>(K::Angle3, G::Angle);
    // The shapes hold radians while the rows show degrees, so the average of pi / 2 and pi / 4
    // appears as 67.50.
    a->angle = std::numbers::pi / 2;
    b->angle = std::numbers::pi / 4;
    PropertyRowList rows;
    ASSERT_TRUE(MeasureShapePair(rows, *a, *b));
    EXPECT_EQ(Captions(rows),
              (std::vector<QString>{"ids_angle.1", "ids_angle.2", "ids_avg", "ids_ratio"}));
    EXPECT_EQ(Values(rows), (std::vector<QString>{"90.00", "45.00", "67.50", "2.00"}));
}

} // namespace
