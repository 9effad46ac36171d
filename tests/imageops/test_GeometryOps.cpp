// Flips, right-angle rotations, crops and rectangle copies.
#include "DibTestImages.h"
#include "imageops/GeometryOps.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <cstring>

// Checks that flips, quarter turns, crops and copies move whole pixels at different depths, with
// small pictures worked out by hand and with OpenCV as a second opinion. Flips work inside the
// given block, while rotations and crops take the owning pointer by reference, because the result
// can have other dimensions. A refused call must leave that pointer on the same block. Rows are
// stored bottom first, but the picture literals and the rectangles count from the top.
TEST(GeometryOps, FlipOneBitRow)
{
    PackedDibPtr d = MakeDib(10, 1, 1);
    SetRowIndex(DibRow(d.get(), 0), 0, 1, 1);
    ASSERT_EQ(FlipDibHorizontal(d.get()), 1);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(GetRowIndex(DibRow(d.get(), 0), x, 1), x == 9 ? 1 : 0) << x;
}

TEST(GeometryOps, FlipsOfDeepColourMoveWholePixelsAndRows)
{
    PackedDibPtr d = MakeDib(2, 1, 48);
    const uint16_t in[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(GetDibBits(d.get()), in, 12);
    ASSERT_EQ(FlipDibHorizontal(d.get()), 1);
    uint16_t out[6];
    std::memcpy(out, GetDibBits(d.get()), 12);
    // The pixels trade places but the three samples inside each keep their order; reversing all
    // samples would put 6 first.
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[2], 6);
    EXPECT_EQ(out[3], 1);

    PackedDibPtr v = MakeDib(3, 2, 30);
    std::memset(DibRow(v.get(), 0), 0x11, 20);
    std::memset(DibRow(v.get(), 1), 0x22, 20);
    ASSERT_EQ(FlipDibVertical(v.get()), 1);
    // Three pixels take 18 bytes and the row 20, so byte 19 is padding and shows that complete
    // rows are exchanged.
    EXPECT_EQ(DibRow(v.get(), 0)[19], 0x22);
    EXPECT_EQ(DibRow(v.get(), 1)[0], 0x11);
}

TEST(GeometryOps, RightAngleRotationsOfThreeByTwo)
{
    // Picture (top row first): a b c / d e f, as grey levels 1..6.
    auto source = [] { return Grey8FromRows({{1, 2, 3}, {4, 5, 6}}); };
    struct Case {
        int (*op)(PackedDibPtr&);
        std::vector<std::vector<int>> rows;
    };
    // Positive angles turn clockwise: at 90 degrees the top row 1 2 3 becomes the right column.
    const Case cases[] = {{RotateDib90, {{4, 1}, {5, 2}, {6, 3}}},
                          {RotateDib180, {{6, 5, 4}, {3, 2, 1}}},
                          {RotateDib270, {{3, 6}, {2, 5}, {1, 4}}}};
    for (const auto& c : cases) {
        PackedDibPtr d = source();
        ASSERT_EQ(c.op(d), 1);
        EXPECT_EQ(Rows8(d.get()), c.rows);
    }
    // Packed layouts go pixel by pixel: four quarter turns give the image back.
    PackedDibPtr four = MakeDib(5, 3, 4);
    FillPattern(four.get(), 11);
    for (int64_t r = 0; r < 3; ++r)
        DibRow(four.get(), r)[3] &= 0xF0; // padding nibble carries no picture
    PackedDibPtr before = CloneDibBlock(four.get());
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(RotateDib90(four), 1);
    // Only picture pixels are compared, since a rotation need not carry the padding along.
    for (int64_t r = 0; r < 3; ++r)
        for (int64_t x = 0; x < 5; ++x)
            EXPECT_EQ(GetRowIndex(DibRow(four.get(), r), x, 4),
                      GetRowIndex(DibRow(before.get(), r), x, 4));
}

TEST(GeometryOps, ColourRotationsMatchOpenCV)
{
    // 37 x 23: rows of 111 bytes padded to 112 in the block, 69 after a quarter turn.
    cv::Mat picture(23, 37, CV_8UC3);
    // The upper bound is exclusive, so 256 lets every byte value occur.
    cv::randu(picture, 0, 256);
    const struct {
        int (*op)(PackedDibPtr&);
        int rotation;
    } cases[] = {{RotateDib90, cv::ROTATE_90_CLOCKWISE},
                 {RotateDib180, cv::ROTATE_180},
                 {RotateDib270, cv::ROTATE_90_COUNTERCLOCKWISE}};
    for (const auto& c : cases) {
        PackedDibPtr d = MakeDib(37, 23, 24);
        // OpenCV stores the top row first, so picture row y belongs in block row 22 - y. Both
        // sides keep three bytes per pixel, so rows copy directly.
        for (int y = 0; y < 23; ++y)
            std::memcpy(DibRow(d.get(), 22 - y), picture.ptr(y), 37 * 3);
        ASSERT_EQ(c.op(d), 1);
        cv::Mat expected;
        cv::rotate(picture, expected, c.rotation);
        ASSERT_EQ(d->header.biWidth, expected.cols);
        ASSERT_EQ(d->header.biHeight, expected.rows);
        // The height after a quarter turn is 37, so the row flip must use the new size, and only
        // cols * 3 bytes count because the rest is padding.
        for (int y = 0; y < expected.rows; ++y)
            EXPECT_EQ(std::memcmp(DibRow(d.get(), expected.rows - 1 - y), expected.ptr(y),
                                  size_t(expected.cols) * 3),
                      0)
                << c.rotation << " row " << y;
    }
}

TEST(GeometryOps, RotatingThirtyTwoBitsIsRefused)
{
    PackedDibPtr d = MakeDib(3, 2, 32);
    PackedDib* before = d.get();
    EXPECT_EQ(RotateDib90(d), 0);
    EXPECT_EQ(d.get(), before);
}

TEST(GeometryOps, CropAndCopy)
{
    PackedDibPtr d = Grey8FromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    PackedDibPtr copy = CopyDibRect(d.get(), 0, 0, 3, 3);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->header.biSizeImage, 0u);
    EXPECT_EQ(Rows8(copy.get()), Rows8(d.get()));
    // The arguments are left, top, width and height, counted from the top-left pixel.
    PackedDibPtr part = CopyDibRect(d.get(), 1, 1, 2, 2);
    EXPECT_EQ(Rows8(part.get()), (std::vector<std::vector<int>>{{5, 6}, {8, 9}}));
    // Starting at 2 with width 2 would need column 3 of a three-column image, so no block is
    // returned instead of a smaller one.
    EXPECT_FALSE(CopyDibRect(d.get(), 2, 2, 2, 2));

    // Both corners belong to the rectangle, so equal corners still select one pixel, here column 1
    // of the bottom row.
    ASSERT_EQ(CropDib(d, DibInclusiveRect{1, 2, 1, 2}), 1);
    EXPECT_EQ(Rows8(d.get()), (std::vector<std::vector<int>>{{8}}));
    // A rectangle reaching outside the image is refused and the image kept.
    PackedDib* kept = d.get();
    EXPECT_EQ(CropDib(d, DibInclusiveRect{0, 0, 1, 0}), 0);
    EXPECT_EQ(d.get(), kept);

    PackedDibPtr colour = Make24(4, 3);
    SetPx24(colour.get(), 2, 1, {1, 2, 3});
    ASSERT_EQ(CropDib(colour, DibInclusiveRect{1, 1, 2, 1}), 1);
    // Columns 1 to 2 remain, so the marked pixel moves from x = 2 to x = 1 and its row becomes row
    // 0.
    EXPECT_EQ(Px24(colour.get(), 1, 0), (Bgr{1, 2, 3}));
}
