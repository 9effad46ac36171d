/*
 * Checks the way from a few curve points to a connected chain of pixels, and from there to tone
 * tables of 256 entries. The flattener writes its chain into a buffer of fixed size, and the tone
 * curve code averages that chain column by column. The editing tests change a point list or a
 * table directly, and their steps build on each other: each call works on what the one before left
 * behind, so their order matters.
 */
#include "analysis/SplineFlattener.h"
#include "analysis/ToneCurve.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// True when no step moves more than one pixel in x or in y, diagonals included. A repeated pixel
// passes too, as does a chain of fewer than two points.
bool EightConnected(const std::vector<ChainPoint>& c)
{
    for (size_t i = 1; i < c.size(); ++i)
        if (std::abs(c[i].x - c[i - 1].x) > 1 || std::abs(c[i].y - c[i - 1].y) > 1)
            return false;
    return true;
}

} // namespace

TEST(SplineFlattener, PointsOnOneLineGiveTheDiagonal)
{
    // Two, three and five points on y = x must all give the same chain, with exactly one pixel for
    // each x from 0 to 255.
    for (const std::vector<CurvePoint>& in :
         {std::vector<CurvePoint>{{0, 0}, {255, 255}},
          std::vector<CurvePoint>{{0, 0}, {128, 128}, {255, 255}},
          std::vector<CurvePoint>{{0, 0}, {60, 60}, {128, 128}, {200, 200}, {255, 255}}}) {
        std::vector<ChainPoint> chain;
        ASSERT_TRUE(FlattenCurvePoints(in, chain)) << in.size();
        ASSERT_EQ(chain.size(), 256u) << in.size();
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ(chain[size_t(i)], (ChainPoint{i, i})) << in.size() << " at " << i;
    }
}

TEST(SplineFlattener, CurveThroughPointsIsConnectedAndPassesThem)
{
    // The points rise to 150, fall to 90 and rise again, so the curve has to turn twice.
    const std::vector<CurvePoint> in{{0, 0}, {64, 150}, {128, 90}, {255, 255}};
    std::vector<ChainPoint> chain;
    ASSERT_TRUE(FlattenCurvePoints(in, chain));
    EXPECT_TRUE(EightConnected(chain));
    for (const CurvePoint& p : in) {
        // The chain must have a pixel in the point's own column, at most one level off: for (64,
        // 150) that is x = 64 with y from 149 to 151.
        bool hit = false;
        for (const ChainPoint& c : chain)
            hit |= c.x == int(p.x) && std::abs(c.y - int(p.y)) <= 1;
        EXPECT_TRUE(hit) << p.x << "," << p.y;
    }
}

TEST(SplineFlattener, ThreePointControlPointsMatchTheClosedForm)
{
    const std::vector<CurvePoint> d{{0, 0}, {100, 40}, {255, 255}};
    const std::vector<CurvePoint> c = ComputeControlPoints(d);
    ASSERT_EQ(c.size(), 5u);
    // The middle control point is (8 D1 - D0 - D2) / 6 = 65 / 6, about 10.83. Its neighbours lie
    // at the distances of the data points, 40 below and 215 above, and (C1 + 4 C2 + C3) / 6 then
    // gives back D1 = 40.
    const double c2 = (8 * 40.0 - 0 - 255) / 6;
    EXPECT_NEAR(c[2].y, c2, 1e-9);
    EXPECT_NEAR(c[1].y, c2 - 40, 1e-9);
    EXPECT_NEAR(c[3].y, c2 + 215, 1e-9);
    // The curve passes through the first data point: (C0 + 4 C1 + C2) / 6 = D0.
    EXPECT_NEAR((c[0].x + 4 * c[1].x + c[2].x) / 6, 0, 1e-9);
}

TEST(SplineFlattener, DegenerateInputsAndSmallBuffers)
{
    // One flattener and its 16 places serve all three calls; the counts 1 and 11 show that each
    // call starts its chain afresh.
    std::vector<ChainPoint> buffer(16);
    SplineFlattener f(buffer.data(), buffer.size());
    std::vector<CurvePoint> one{{7.9, 3.2}};
    ASSERT_EQ(f.Flatten(one), TranslateOk);
    EXPECT_EQ(f.count(), 1);
    // Coordinates are truncated, (7.9, 3.2) to (7, 3), and the bounds reach one pixel beyond the
    // chain: 7 - 1 = 6 and 3 + 1 = 4.
    EXPECT_EQ(buffer[0], (ChainPoint{7, 3}));
    EXPECT_EQ(f.minX, 6);
    EXPECT_EQ(f.maxY, 4);

    std::vector<CurvePoint> repeated{{10, 10}, {10, 10}, {20, 15}};
    ASSERT_EQ(f.Flatten(repeated), TranslateOk);
    // The duplicate is removed from the caller's own vector. From x = 10 to 20 with both ends
    // makes 11 points.
    EXPECT_EQ(repeated.size(), 2u);
    EXPECT_EQ(f.count(), 11);

    std::vector<CurvePoint> tooLong{{0, 0}, {255, 255}};
    // This diagonal needs 256 points and the buffer holds 16, so the call reports it.
    EXPECT_EQ(f.Flatten(tooLong), TranslateNoRoom);
}

TEST(ToneCurve, IdentityAndThroughItsPoints)
{
    CurveEditData data;
    ASSERT_TRUE(ComputeAllCurves(data));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(data.curves[0][size_t(i)], i);
    // Only the second curve gets new points; the tables are stale until they are computed again.
    data.points[1] = {{0, 0}, {128, 200}, {255, 255}};
    ASSERT_TRUE(ComputeAllCurves(data));
    EXPECT_NEAR(data.curves[1][128], 200, 1);
    // The table takes the mean of the chain points of a column: a steep start may lift the
    // first entry by one.
    EXPECT_NEAR(data.curves[1][0], 0, 1);
    EXPECT_EQ(data.curves[1][255], 255);
    // A fall of one level between neighbours is tolerated, a larger one is not.
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(data.curves[1][size_t(i)], data.curves[1][size_t(i - 1)] - 1);
}

TEST(ToneCurve, PointEditing)
{
    std::vector<CurveControlPoint> p{{0, 0}, {255, 255}};
    // On the x of a point but far from it: decided, nothing selected.
    EXPECT_EQ(HitTestPoint(p, 2, 100).decided, true);
    EXPECT_EQ(HitTestPoint(p, 2, 100).index, -1);
    // Two columns and three levels away from (255, 255) is still close enough to select it.
    EXPECT_EQ(HitTestPoint(p, 253, 252).index, 1);
    EXPECT_FALSE(HitTestPoint(p, 100, 100).decided);
    // The new point goes between the two others by x, hence index 1.
    EXPECT_EQ(AddOrMovePoint(p, 100, 60), 1);
    EXPECT_EQ(p.size(), 3u);
    // Dragged to within 8 levels of the first point: removed.
    EXPECT_EQ(DragPoint(p, 1, 6, 60), -1);
    EXPECT_EQ(p.size(), 2u);
    // Two points: an end point cannot go.
    EXPECT_FALSE(DeletePoint(p, 0));
    // x = 3 is again within 8 levels of the first point, but with only two points left the dragged
    // one is kept.
    EXPECT_EQ(DragPoint(p, 1, 3, 20), 1);
    EXPECT_EQ(p.size(), 2u);
}

TEST(ToneCurve, FreehandStrokesStayInTheTable)
{
    std::array<int32_t, 256> t{};
    // The y of the control runs downwards, so row 255 - 40 stands for level 40.
    int32_t x = 10, y = 255 - 40;
    FreehandStroke(t, 4, 255 - 40, x, y);
    for (int i = 4; i < 10; ++i)
        EXPECT_EQ(t[size_t(i)], 40) << i;
    // A press just outside the edge of the control is held at the table's ends.
    x = -1, y = 300;
    // x and y are passed by reference and come back held in range: -1 becomes 0, and a y of 300
    // counts as the bottom row, level 0.
    FreehandStroke(t, -1, 300, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(t[0], 0);
    x = 300, y = -3;
    FreehandStroke(t, 300, -3, x, y);
    EXPECT_EQ(t[255], 255);
}
