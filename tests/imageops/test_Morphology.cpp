// Erosion, dilation, open and close, gradient, distance map and thinning.
#include "DibTestImages.h"
#include "imageops/Morphology.h"

#include <gtest/gtest.h>

namespace {

const KERNAL& Element(int index)
{
    // The result is dereferenced at once, so index must name a predefined element.
    return *GetPredefinedKernel(index);
}

using Rows = std::vector<std::vector<int>>;

// One flat pass by its definition: max or min over the element samples inside
// the image, written only when not 0 (dilation) or below 255 (erosion).
void ReferenceFlat(PackedDib* d, const KERNAL& e, bool dilate)
{
    // Samples come from the copy because d is overwritten on the way; reading d would let a
    // changed pixel spread further within the same pass.
    PackedDibPtr copy = CloneDibBlock(d);
    const int ch = d->header.biBitCount / 8;
    const int64_t w = d->header.biWidth, h = d->header.biHeight;
    for (int64_t r = 0; r < h; ++r)
        for (int64_t x = 0; x < w; ++x)
            for (int c = 0; c < ch; ++c) {
                // The start value is the one that cannot win: any sample is at least 0 and at most
                // 255. It also remains when no sample lies inside the image.
                int m = dilate ? 0 : 255;
                for (int p = 0; p < e.pointCount; ++p) {
                    const int64_t sx = x + e.points[p].dx, sr = r + e.points[p].dy;
                    // Samples outside are left out rather than read as 0 or 255, so the border
                    // neither darkens under erosion nor brightens under dilation.
                    if (sx < 0 || sx >= w || sr < 0 || sr >= h)
                        continue;
                    const int v = DibRow(copy.get(), sr)[sx * ch + c];
                    m = dilate ? std::max(m, v) : std::min(m, v);
                }
                // This matters for elements that do not contain the pixel itself: under dilation a
                // pixel of 200 whose samples are all 0 keeps its 200 instead of becoming 0. With
                // the pixel in the element both rules give the same image.
                if (dilate ? m != 0 : m != 255)
                    DibRow(d, r)[x * ch + c] = uint8_t(m);
            }
}

} // namespace

TEST(Morphology, FlatPassesMatchTheirDefinition)
{
    struct Case {
        int element, bits, passes;
        bool dilate;
    };
    const Case cases[] = {{KernelSquare2, 8, 2, true},
                          {KernelCircle5, 24, 1, false},
                          {KernelRing3 + 2, 8, 3, false},
                          {KernelCross3, 24, 2, true},
                          {KernelCircle11, 8, 1, true}};
    for (const auto& c : cases) {
        const KERNAL& e = Element(c.element);
        PackedDibPtr d = MakeDib(23, 17, c.bits);
        FillPattern(d.get(), uint32_t(c.element));
        PackedDibPtr expected = CloneDibBlock(d.get());
        // The reference makes one pass per call, each from a fresh copy, while the tested function
        // gets the pass count and must chain the passes itself.
        for (int p = 0; p < c.passes; ++p)
            ReferenceFlat(expected.get(), e, c.dilate);
        // The four functions share one signature, so the choice by depth and direction can be made
        // once and called through op.
        auto op = c.bits == 8 ? (c.dilate ? DilateDib8 : ErodeDib8)
                              : (c.dilate ? DilateDib24 : ErodeDib24);
        ASSERT_EQ(op(d.get(), e.points, e.pointCount, c.passes), 1);
        EXPECT_TRUE(SameBlock(d.get(), expected.get()))
            << "element " << c.element << " bits " << c.bits;
    }
}

// Rows of the element are taken as runs, rows sharing a run combined first and long runs by
// block extremes: every element shape, image size and shifted element against the definition.
TEST(Morphology, FlatRunsMatchTheDefinitionOnOddSizes)
{
    std::vector<KernelPoint> shifted; // a 9-long run right of the pixel, and one row above it
    for (int dx = 2; dx <= 10; ++dx)
        shifted.push_back({dx, 0});
    // This row's run lies left of the pixel while the other lies right of it, and neither covers
    // the pixel, so the element also tests that pixels are left alone when their samples hold only
    // 0 or 255.
    shifted.push_back({-3, 1});
    std::vector<KernelPoint> tall; // a 1 x 7 column
    for (int dy = -3; dy <= 3; ++dy)
        tall.push_back({0, dy});
    // A shape only borrows its points: shifted and tall must be complete before data() is taken
    // and must not grow afterwards, or the pointers would dangle.
    struct Shape {
        const char* name;
        const KernelPoint* points;
        int count;
    };
    std::vector<Shape> shapes;
    for (int index : {KernelSquare3, KernelSquare2, KernelRow3x1, KernelColumn1x3, KernelCross3,
                      KernelCircle5, KernelCircle7, KernelCircle11, KernelRing3})
        shapes.push_back({"predefined", Element(index).points, Element(index).pointCount});
    shapes.push_back({"shifted", shifted.data(), int(shifted.size())});
    shapes.push_back({"tall", tall.data(), int(tall.size())});
    // In the images 1 and 2 pixels wide the shifted element has no sample inside at all, since its
    // offsets are 2 to 10 and -3, so these must come out unchanged.
    const int sizes[][2] = {{1, 1}, {2, 5}, {7, 3}, {23, 17}, {61, 13}};
    // Besides noise, images mostly of 0 and 255, so that whole windows hold only the level an
    // operation leaves alone (0 for dilation, 255 for erosion).
    auto polarise = [](PackedDib* d) {
        uint8_t* p = GetDibBits(d);
        // The loop runs over whole strides, row padding included, which is harmless as the
        // reference starts from a clone made after this step. Levels from 110 to 145 stay, so some
        // windows still mix in middle values.
        for (int64_t i = 0; i < DibRowStride(d) * d->header.biHeight; ++i)
            p[i] = p[i] < 110 ? 0 : (p[i] > 145 ? 255 : p[i]);
    };
    for (size_t si = 0; si < shapes.size(); ++si)
        for (const auto& size : sizes)
            for (int bits : {8, 24})
                for (bool dilate : {false, true})
                    for (bool twoLevels : {false, true}) {
                        SCOPED_TRACE(testing::Message()
                                     << shapes[si].name << " " << si << " " << size[0] << "x"
                                     << size[1] << " bits " << bits << " dilate " << dilate
                                     << " two levels " << twoLevels);
                        PackedDibPtr d = MakeDib(size[0], size[1], bits);
                        FillPattern(d.get(), uint32_t(si * 7 + size[0]));
                        if (twoLevels)
                            polarise(d.get());
                        // ReferenceFlat reads only the points and their count, so the other
                        // members can stay zero.
                        KERNAL e{};
                        e.points = shapes[si].points;
                        e.pointCount = shapes[si].count;
                        PackedDibPtr expected = CloneDibBlock(d.get());
                        ReferenceFlat(expected.get(), e, dilate);
                        auto op = bits == 8 ? (dilate ? DilateDib8 : ErodeDib8)
                                            : (dilate ? DilateDib24 : ErodeDib24);
                        ASSERT_EQ(op(d.get(), shapes[si].points, shapes[si].count, 1), 1);
                        EXPECT_TRUE(SameBlock(d.get(), expected.get()));
                    }
}

// Tall images are split into bands over the row pool: band edges must read their neighbours'
// rows as they were before the pass, for elements reaching up, down or both.
TEST(Morphology, TallImagesRunInBandsAndMatchTheDefinition)
{
    struct Case {
        int element, bits, passes, width, height;
        bool dilate;
    };
    // Several passes over bands also need every band to finish a pass before a neighbour reads its
    // edge rows for the next one; otherwise a pass would mix old and new rows.
    const Case cases[] = {{KernelSquare3, 8, 2, 97, 2100, false},
                          {KernelCircle7, 24, 2, 41, 1500, true},
                          {KernelCircle11, 8, 1, 67, 1800, true},
                          {KernelRing3 + 2, 8, 3, 45, 2300, false}};
    for (const auto& c : cases) {
        const KERNAL& e = Element(c.element);
        PackedDibPtr d = MakeDib(c.width, c.height, c.bits);
        FillPattern(d.get(), uint32_t(c.height));
        PackedDibPtr expected = CloneDibBlock(d.get());
        for (int p = 0; p < c.passes; ++p)
            ReferenceFlat(expected.get(), e, c.dilate);
        auto op = c.bits == 8 ? (c.dilate ? DilateDib8 : ErodeDib8)
                              : (c.dilate ? DilateDib24 : ErodeDib24);
        ASSERT_EQ(op(d.get(), e.points, e.pointCount, c.passes), 1);
        EXPECT_TRUE(SameBlock(d.get(), expected.get()))
            << "element " << c.element << " bits " << c.bits << " passes " << c.passes;
    }
}

TEST(Morphology, FlatDilationAndErosion)
{
    const KERNAL& ring = Element(KernelRing3);
    PackedDibPtr d = Grey8FromRows({{0, 0, 0}, {0, 90, 0}, {0, 0, 0}});
    // The centre ends at 90 whether or not the element samples it: without it the samples there
    // are all 0 and nothing is written.
    ASSERT_EQ(DilateDib8(d.get(), ring.points, ring.pointCount, 1), 1);
    EXPECT_EQ(Rows8(d.get()), (Rows{{90, 90, 90}, {90, 90, 90}, {90, 90, 90}}));

    PackedDibPtr white = MakeGrey8(5, 5, 255);
    PackedDibPtr before = CloneDibBlock(white.get());
    const KERNAL& circle = Element(KernelCircle5);
    // Near the border part of the circle falls outside the image. Counting those samples as 0
    // would eat into the white from the edges, twice over with two passes.
    ASSERT_EQ(ErodeDib8(white.get(), circle.points, circle.pointCount, 2), 1);
    EXPECT_TRUE(SameBlock(white.get(), before.get()));

    // "Square 2x2": the pixel, its right neighbour and the two below them, so a
    // bright pixel grows to the left and upward.
    const KERNAL& sq = Element(KernelSquare2);
    PackedDibPtr s = Grey8FromRows({{0, 0, 0}, {0, 50, 0}, {0, 0, 0}});
    ASSERT_EQ(DilateDib8(s.get(), sq.points, sq.pointCount, 1), 1);
    EXPECT_EQ(Rows8(s.get()), (Rows{{50, 50, 0}, {50, 50, 0}, {0, 0, 0}}));

    PackedDibPtr e = Grey8FromRows({{9, 9, 9}, {9, 2, 9}, {9, 9, 9}});
    const KERNAL& cross = Element(KernelCross3);
    // The cross has no diagonal samples, so the 2 reaches the four direct neighbours and the
    // corners keep their 9.
    ASSERT_EQ(ErodeDib8(e.get(), cross.points, cross.pointCount, 1), 1);
    EXPECT_EQ(Rows8(e.get()), (Rows{{9, 2, 9}, {2, 2, 2}, {9, 2, 9}}));
}

TEST(Morphology, TwentyFourBitWorksPerChannelAndSizesMustMatch)
{
    const KERNAL& row = Element(KernelRow3x1);
    PackedDibPtr d = Make24(3, 1, {0, 0, 0});
    SetPx24(d.get(), 0, 0, {0, 100, 0});
    SetPx24(d.get(), 2, 0, {30, 0, 0});
    ASSERT_EQ(DilateDib24(d.get(), row.points, row.pointCount, 1), 1);
    // The middle pixel takes blue 30 from its right neighbour and green 100 from its left one, a
    // colour that neither of them has; picking whole pixels by brightness would fail here.
    EXPECT_EQ(Px24(d.get(), 1, 0), (Bgr{30, 100, 0}));
    // The 24-bit form on an 8-bit image would read three bytes a pixel.
    PackedDibPtr grey = MakeGrey8(3, 1, 5);
    EXPECT_EQ(DilateDib24(grey.get(), row.points, row.pointCount, 1), 0);
    // The depth passed in disagrees with the image's own header, and the dispatcher must refuse it
    // too.
    EXPECT_EQ(ApplyMorphFilter(grey.get(), 24, 1, 10, StructRow3, 0, MorphDilate, 50), 0);
}

TEST(Morphology, OpenIsErosionsThenDilations)
{
    const KERNAL& e = Element(KernelCross3);
    PackedDibPtr a = MakeGrey8(9, 9);
    FillPattern(a.get(), 4);
    PackedDibPtr b = CloneDibBlock(a.get());
    // Both erosions come before both dilations. Two rounds of one erosion and one dilation would
    // be a different operation, as opening an already opened image changes nothing more.
    ASSERT_EQ(OpenDib8(a.get(), e, 2), 1);
    ASSERT_EQ(ErodeDib8(b.get(), e.points, e.pointCount, 2), 1);
    ASSERT_EQ(DilateDib8(b.get(), e.points, e.pointCount, 2), 1);
    EXPECT_TRUE(SameBlock(a.get(), b.get()));
}

TEST(Morphology, GradientDistanceAndBinarisation)
{
    PackedDibPtr flat = MakeGrey8(6, 6, 80);
    // Highest minus lowest sample is 80 - 80 = 0, at the corner too, because samples outside the
    // image do not count as black.
    EXPECT_EQ(ApplyMorphFilter(flat.get(), 8, 1, 10, 0, 0, MorphGradient, 50), 1);
    EXPECT_EQ(Px8(flat.get(), 3, 3), 0);
    EXPECT_EQ(Px8(flat.get(), 0, 0), 0);
    PackedDibPtr colour = Make24(6, 6);
    EXPECT_EQ(ApplyMorphFilter(colour.get(), 24, 1, 10, 0, 0, MorphGradient, 50), 0);

    PackedDibPtr step = Grey8FromRows({{0, 0, 100, 100}});
    // Only the two pixels beside the step see both levels: 100 - 0 = 100. The outer ones see a
    // single level, 0 - 0 and 100 - 100.
    ASSERT_EQ(MorphGradientDib(step.get(), Element(KernelSquare3)), 1);
    EXPECT_EQ(Rows8(step.get()), (Rows{{0, 100, 100, 0}}));

    PackedDibPtr none = MakeGrey8(5, 5, 100);
    // At 50 percent a level of 100 is still background, so the map is 0 throughout.
    ASSERT_EQ(DistanceMapDib(none.get(), 50), 1);
    EXPECT_EQ(Px8(none.get(), 2, 2), 0);
    PackedDibPtr one = MakeGrey8(5, 5);
    Px8(one.get(), 2, 2) = 255;
    ASSERT_EQ(DistanceMapDib(one.get(), 50), 1);
    // The map holds 10 levels for each pixel of distance: a lone pixel is 1 away from the
    // background and gets 10.
    EXPECT_EQ(Px8(one.get(), 2, 2), 10);
    EXPECT_EQ(Px8(one.get(), 1, 2), 0);
    // A 5 x 5 block in a 9 x 9 image: the centre is 3 pixels from the background.
    PackedDibPtr block = MakeGrey8(9, 9);
    for (int r = 2; r < 7; ++r)
        for (int x = 2; x < 7; ++x)
            Px8(block.get(), x, r) = 200;
    ASSERT_EQ(DistanceMapDib(block.get(), 50), 1);
    // The block covers 2 to 6, so from the centre at 4 the nearest background is at 1 or 7, giving
    // 3 * 10 = 30; a pixel on the block's edge gets 10.
    EXPECT_EQ(Px8(block.get(), 4, 4), 30);
    EXPECT_EQ(Px8(block.get(), 2, 4), 10);

    PackedDibPtr b = Grey8FromRows({{0, 1, 200, 255}});
    PackedDibPtr c = CloneDibBlock(b.get());
    // The comparison is strict: at 0 percent the level 0 stays black while 1 turns white, and at
    // 100 percent even 255 is not above the limit and turns black.
    ASSERT_EQ(BinarizeDibPercent(b.get(), 0), 1);
    EXPECT_EQ(Rows8(b.get()), (Rows{{0, 255, 255, 255}}));
    ASSERT_EQ(BinarizeDibPercent(c.get(), 100), 1);
    EXPECT_EQ(Rows8(c.get()), (Rows{{0, 0, 0, 0}}));
}

TEST(Morphology, ThinningKeepsEndsAndTheBorderBand)
{
    // A 3-pixel-thick horizontal bar thins to a line; its ends and the 2-pixel
    // border band of the image stay as they were.
    PackedDibPtr d = MakeGrey8(12, 9);
    for (int r = 3; r < 6; ++r)
        for (int x = 2; x < 10; ++x)
            Px8(d.get(), x, r) = 255;
    Px8(d.get(), 0, 0) = 255; // in the border band
    ASSERT_EQ(ThinDib(d.get(), 50), 1);
    EXPECT_EQ(Px8(d.get(), 0, 0), 255);
    int remaining = 0;
    for (int r = 0; r < 9; ++r)
        for (int x = 0; x < 12; ++x)
            remaining += Px8(d.get(), x, r) == 255;
    // The count includes the corner pixel, so the untouched image would give 3 * 8 + 1 = 25 and at
    // least one pixel must go. The lower bound is the corner plus one pixel for each of columns 3
    // to 8.
    EXPECT_LT(remaining, 3 * 8 + 1);
    EXPECT_GE(remaining, 1 + 6);
    // Columns 2 and 9 are the bar's ends and are left out, as their shape is not fixed here. Rows
    // 2 to 6 are just those outside the border band, so a line moved by one row would still be
    // counted.
    for (int x = 3; x < 9; ++x) {
        int inColumn = 0;
        for (int r = 2; r < 7; ++r)
            inColumn += Px8(d.get(), x, r) == 255;
        EXPECT_EQ(inColumn, 1) << "column " << x;
    }
    // Isolated points stay.
    PackedDibPtr dot = MakeGrey8(7, 7);
    // At (3, 3) the point lies outside the 2-pixel band of a 7 x 7 image, so it is the thinning
    // itself that must spare it.
    Px8(dot.get(), 3, 3) = 255;
    ASSERT_EQ(ThinDib(dot.get(), 50), 1);
    EXPECT_EQ(Px8(dot.get(), 3, 3), 255);
}

TEST(Morphology, DispatcherTable)
{
    struct Case {
        int bits, element, sizeIndex, code, result;
    };
    // The same code can be accepted for one depth and refused for the other: Watershed gives 1 for
    // 8 bits and 0 for 24. Element 6 is accepted, element 7 is not, and code 10 gives 0.
    const Case cases[] = {{8, 0, 0, MorphErode, 1},
                          {24, 6, 0, MorphDilate, 1},
                          {8, 7, 0, MorphOpen, 0},
                          {24, 3, 0, MorphClose, 1},
                          {8, 0, 2, MorphTopHat, 1},
                          {24, 0, 3, MorphWell, 0},
                          {24, 0, 0, MorphDistance, 0},
                          {24, 0, 0, MorphThinning, 0},
                          {8, 0, 0, MorphWatershed, 1},
                          {24, 0, 0, MorphWatershed, 0},
                          {8, 0, 0, 10, 0}};
    for (const auto& c : cases) {
        PackedDibPtr d = MakeDib(12, 12, c.bits);
        if (c.bits == 8)
            SetGreyPalette(d.get());
        FillPattern(d.get(), 6);
        PackedDibPtr before = CloneDibBlock(d.get());
        EXPECT_EQ(ApplyMorphFilter(d.get(), c.bits, 1, 10, c.element, c.sizeIndex, c.code, 50),
                  c.result)
            << "code " << c.code << " bits " << c.bits;
        // A refused call must not leave a half-changed image behind. Watershed is held to the same
        // even where it returns 1; for the other accepted codes only the result is checked.
        if (c.result == 0 || c.code == MorphWatershed) {
            EXPECT_TRUE(SameBlock(d.get(), before.get())) << "code " << c.code;
        }
    }
}
