// The reticle shapes drawn onto a picture with a known image rectangle: every lit and dark pixel
// below was worked out by hand from the shape formulas.
#include "view/ReticleShapes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>

namespace {

// Image rectangle 200 x 120 at (10, 20), reticle point (110, 80), gap 3: W/4 = 50, H/4 = 30,
// rings of radius 120/16 = 7 and 120/12 = 10.
const ReticlePlacement Placement{QRect(10, 20, 200, 120), QPoint(110, 80), 3, 3};

QImage Draw(const std::function<ReticleStrokes(const ReticlePlacement&)>& shape,
            const QColor& colour = Qt::red)
{
    QImage image(260, 180, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    DrawReticleStrokes(painter, shape(Placement), Placement.centre, colour);
    return image;
}

bool Lit(const QImage& image, int x, int y)
{
    return image.pixel(x, y) == QColor(Qt::red).rgb();
}

struct PixelCase {
    int x, y;
    bool lit;
};

void ExpectPixels(const QImage& image, std::initializer_list<PixelCase> cases)
{
    for (const PixelCase& c : cases)
        EXPECT_EQ(Lit(image, c.x, c.y), c.lit) << "pixel (" << c.x << ", " << c.y << ")";
}

} // namespace

TEST(ReticleShapes, CrosshairsAreTwoDiagonalPairsFromTopToBottom)
{
    const QImage image = Draw(CrosshairsStrokes);
    ExpectPixels(image, {
                            // At the reticle row the strokes pass 3 pixels either side.
                            {107, 80, true},
                            {113, 80, true},
                            {110, 80, false},
                            {108, 80, false},
                            {112, 80, false},
                            // x = cx - g + (y - cy) at the top (y 20) and the bottom (y 139).
                            {47, 20, true},
                            {166, 139, true},
                            // x = cx + g - (y - cy): 173 at the top, 54 at the bottom.
                            {173, 20, true},
                            {54, 139, true},
                            // x = cx - g - (y - cy) at y 100: 87; x = cx + g + (y - cy): 133.
                            {87, 100, true},
                            {133, 100, true},
                            // Nothing above the top edge or below the bottom edge.
                            {46, 19, false},
                            {167, 140, false},
                        });
}

TEST(ReticleShapes, CircleHasQuarterArmsAndTwoRings)
{
    const QImage image = Draw(CircleReticleStrokes);
    ExpectPixels(image, {
                            {110, 80, true},
                            // Horizontal arm 60 .. 159 (the end pixel of cx + W/4 left out).
                            {59, 80, false},
                            {60, 80, true},
                            {159, 80, true},
                            {160, 80, false},
                            // Vertical arm 50 .. 109.
                            {110, 49, false},
                            {110, 50, true},
                            {110, 109, true},
                            {110, 110, false},
                        });
    // Along the diagonal from the point the rings cross near 7 / sqrt 2 = 4.9 and
    // 10 / sqrt 2 = 7.1; the rest of the diagonal stays dark.
    for (const int k : {1, 2, 3, 6, 9, 10, 11, 12})
        EXPECT_FALSE(Lit(image, 110 + k, 80 + k)) << k;
    EXPECT_TRUE(Lit(image, 115, 85) || Lit(image, 114, 84));
    EXPECT_TRUE(Lit(image, 117, 87) || Lit(image, 118, 88));
}

TEST(ReticleShapes, HoleLeavesTheCentreOpen)
{
    const QImage image = Draw(HoleReticleStrokes);
    ExpectPixels(image, {
                            // Horizontal arms 60 .. 106 and 113 .. 159.
                            {60, 80, true},
                            {106, 80, true},
                            {107, 80, false},
                            {110, 80, false},
                            {112, 80, false},
                            {113, 80, true},
                            {159, 80, true},
                            {160, 80, false},
                            // Vertical arms 50 .. 76 and 83 .. 109.
                            {110, 50, true},
                            {110, 76, true},
                            {110, 77, false},
                            {110, 82, false},
                            {110, 83, true},
                            {110, 109, true},
                            {110, 110, false},
                        });
    // The rings are the same as the circle target's.
    EXPECT_TRUE(Lit(image, 117, 87) || Lit(image, 118, 88));
}

TEST(ReticleShapes, ColourRefIsRedGreenBlueFromTheLowByte)
{
    EXPECT_EQ(ColourFromColorRef(255), QColor(255, 0, 0));
    EXPECT_EQ(ColourFromColorRef(0x00FF8000), QColor(0, 128, 255));
    const QImage image = Draw(CircleReticleStrokes, ColourFromColorRef(0x0000FF00));
    EXPECT_EQ(image.pixel(60, 80), QColor(0, 255, 0).rgb());
}
