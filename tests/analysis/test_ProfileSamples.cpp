/*
 * Checks how corner points become a path of pixels and how samples along such a path become curves
 * and export text. The two halves are tested apart: the path tests look only at coordinates, and
 * the export test feeds hand-made samples, so no image is needed.
 */
#include "analysis/ProfileSamples.h"

#include <gtest/gtest.h>

TEST(ProfileSamples, LineWalkLeavesOutTheEndPoint)
{
    const std::vector<QPoint> path = ProfilePath({{0, 5}, {10, 5}}, false);
    ASSERT_EQ(path.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(path[size_t(i)], QPoint(i, 5));
    // Steep lines step the major axis one pixel at a time.
    const std::vector<QPoint> steep = ProfilePath({{0, 0}, {2, 6}}, false);
    // The longer axis sets the count: 6 rows against 2 columns give 6 points, the end again left
    // out.
    ASSERT_EQ(steep.size(), 6u);
    for (size_t i = 1; i < steep.size(); ++i)
        EXPECT_EQ(steep[i].y() - steep[i - 1].y(), 1);
}

TEST(ProfileSamples, PolygonClosesPolylineDoesNot)
{
    // A 4 × 3 rectangle's outline: one sample per boundary pixel, joints once.
    const std::vector<QPoint> corners{{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    // Each side adds its length without its end point: 4 + 3 + 4 + 3 = 14 closed. Open, the last
    // side of 3 is missing, which leaves 11.
    EXPECT_EQ(ProfilePath(corners, true).size(), 14u);
    EXPECT_EQ(ProfilePath(corners, false).size(), 11u);
    EXPECT_TRUE(ProfilePath({{3, 3}}, false).empty());
}

TEST(ProfileSamples, CurvesAndTextExport)
{
    const std::vector<COLORREF16> grey{{10, 10, 10}, {200, 200, 200}};
    EXPECT_FALSE(ProfileIsColour(grey));
    EXPECT_EQ(ProfileText(grey, 255, false, {}), QByteArray("10\r\n200\r\n"));
    // Every grey level exports as itself.
    for (uint16_t v = 0; v < 1024; ++v)
        ASSERT_EQ(ProfileLuma({v, v, v}), v);
    const std::vector<COLORREF16> colour{{255, 0, 0}, {0, 255, 0}, {65535, 65535, 0}};
    EXPECT_TRUE(ProfileIsColour(colour));
    const ProfileCurves c = ConvertProfileSamples(colour);
    EXPECT_EQ(c.luma[0], 76);  // 0.299 × 255 truncated
    EXPECT_EQ(c.luma[1], 149); // 0.587 × 255
    ProfileColumns cols;
    cols.green = false;
    // Leaving out the green column does not take green out of the brightness: the second row still
    // gives 149, and the third 0.886 × 65535 = 58064.
    EXPECT_EQ(ProfileText(colour, 65535, true, cols),
              QByteArray("255\t0\t76\r\n0\t0\t149\r\n65535\t0\t58064\r\n"));
}
