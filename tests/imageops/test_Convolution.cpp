// The kernel library, the convolution engine and the edge filters.
#include "DibTestImages.h"
#include "imageops/Convolution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Straightforward per-pixel convolution of one pass, the definition the engine must meet.
void ReferencePass(const PackedDib* in, PackedDib* out, const KERNAL& k, int strength)
{
    const int ch = in->header.biBitCount / 8;
    const int64_t w = in->header.biWidth, h = in->header.biHeight;
    const int64_t sum = KernelWeightSum(k);
    for (int64_t r = k.height - k.anchorY - 1; r <= h - k.anchorY - 1; ++r)
        for (int64_t x = k.anchorX; x <= w - k.width + k.anchorX; ++x)
            for (int c = 0; c < ch; ++c) {
                int32_t v = 0;
                for (int p = 0; p < k.pointCount; ++p)
                    v += k.weights[p] *
                         DibRow(in, r + k.points[p].dy)[(x + k.points[p].dx) * ch + c];
                if (sum != 0)
                    v = int32_t(v / sum);
                const int32_t input = DibRow(in, r)[x * ch + c];
                if (strength != 10)
                    v = input + (strength * (v - input)) / 10;
                DibRow(out, r)[x * ch + c] = ClampByte(v + k.bias);
            }
}

} // namespace

TEST(KernelLibrary, RecordsMatchTheirPatterns)
{
    struct Case {
        int index;
        const char16_t* name;
        int width, height, points;
        int64_t weightSum;
    };
    const Case cases[] = {
        {0, u"Circle 3x3", 3, 3, 9, 0},     {1, u"Circle 5x5", 5, 5, 21, 0},
        {2, u"Circle 7x7", 7, 7, 37, 0},    {3, u"Circle 11x11", 11, 11, 97, 0},
        {4, u"Colomn 1x3", 1, 3, 3, 0},     {5, u"Cross 3x3", 3, 3, 5, 0},
        {6, u"hipass 3x3", 3, 3, 9, 1},     {7, u"hipass 5x5", 5, 5, 21, 1},
        {8, u"hipass 7x7", 7, 7, 37, 1},    {9, u"higauss 5x5", 5, 5, 17, 1},
        {10, u"higauss 7x7", 7, 7, 33, 10}, {11, u"higauss 9x9", 9, 9, 73, 50},
        {12, u"horzedge 3x3", 3, 3, 6, 0},  {13, u"horzedge 5x5", 5, 5, 20, 0},
        {14, u"horzedge 7x7", 7, 7, 42, 0}, {15, u"laplace 3x3", 3, 3, 9, 0},
        {16, u"laplace 5x5", 5, 5, 17, 0},  {17, u"laplace 7x7", 7, 7, 49, 0},
        {18, u"lopass 3x3", 3, 3, 8, 8},    {19, u"lopass 5x5", 5, 5, 25, 25},
        {20, u"lopass 7x7", 7, 7, 49, 49},  {21, u"Ring 3x3", 3, 3, 8, 0},
        {22, u"Ring 5x5", 5, 5, 16, 0},     {23, u"Ring 7x7", 7, 7, 28, 0},
        {24, u"Row 3x1", 3, 1, 3, 0},       {25, u"Row 5x1", 5, 1, 5, 0},
        {26, u"Row 7x1", 7, 1, 7, 0},       {27, u"sculpt ", 3, 3, 2, 0},
        {28, u"Square 2x2", 2, 2, 4, 0},    {29, u"Square 3x3", 3, 3, 9, 0},
        {30, u"Square 5x5", 5, 5, 25, 0},   {31, u"Square 7x7", 7, 7, 49, 0},
        {32, u"tophat 3x3", 3, 3, 9, 0},    {33, u"tophat 5x5", 5, 5, 21, 0},
        {34, u"tophat 7x7", 7, 7, 37, 0},   {35, u"unsharp 3x3", 3, 3, 9, 9},
        {36, u"unsharp 5x5", 5, 5, 25, 25}, {37, u"unsharp 7x7", 7, 7, 49, 49},
        {38, u"variance 3x3", 3, 3, 8, 8},  {39, u"vertedge 3x3", 3, 3, 6, 0},
        {40, u"vertedge 5x5", 5, 5, 20, 0}, {41, u"vertedge 7x7", 7, 7, 42, 0},
        {42, u"well 3x3", 3, 3, 9, 0},      {43, u"well 5x5", 5, 5, 21, 0},
        {44, u"well 7x7", 7, 7, 37, 0},
    };
    for (const auto& c : cases) {
        const KERNAL* k = GetPredefinedKernel(c.index);
        ASSERT_TRUE(k) << c.index;
        EXPECT_EQ(std::u16string(k->name), std::u16string(c.name)) << c.index;
        EXPECT_EQ(k->width, c.width) << c.index;
        EXPECT_EQ(k->height, c.height) << c.index;
        EXPECT_EQ(k->pointCount, c.points) << c.index;
        EXPECT_EQ(KernelWeightSum(*k), c.weightSum) << c.index;
        EXPECT_EQ(k->bias, c.index == KernelSculpt ? 128 : 0) << c.index;
    }
    EXPECT_EQ(GetPredefinedKernel(45), nullptr);
    EXPECT_EQ(GetPredefinedKernel(-1), nullptr);
    const int gaussSums[3] = {16, 52, 140};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(KernelWeightSum(*GetGaussKernel(i)), gaussSums[i]);
    // dy counts upward: the bottom-right cell of "sculpt " is (1, -1) with weight 1.
    const KERNAL* sculpt = GetPredefinedKernel(KernelSculpt);
    EXPECT_EQ(sculpt->points[1].dx, 1);
    EXPECT_EQ(sculpt->points[1].dy, -1);
    EXPECT_EQ(sculpt->weights[1], 1);
    const KERNAL* square2 = GetPredefinedKernel(KernelSquare2);
    EXPECT_EQ(square2->anchorX, 0);
    EXPECT_EQ(square2->anchorY, 0);
}

TEST(ConvolveDib, MatchesThePerPixelDefinition)
{
    struct Case {
        const KERNAL* kernel;
        int bits;
        int passes;
        int strength;
    };
    const Case cases[] = {{GetPredefinedKernel(KernelLopass3), 8, 1, 10},
                          {GetPredefinedKernel(KernelHigauss5 + 2), 24, 1, 10},
                          {GetPredefinedKernel(KernelLaplace3), 24, 2, 7},
                          {GetPredefinedKernel(KernelSculpt), 8, 1, 3},
                          {GetPredefinedKernel(KernelSquare2), 8, 1, 10},
                          {GetGaussKernel(2), 24, 3, 5},
                          {GetPredefinedKernel(KernelHipass3 + 2), 8, 1, 10}};
    for (const auto& c : cases) {
        PackedDibPtr image = MakeDib(107, 16, c.bits);
        FillPattern(image.get(), 42);
        PackedDibPtr expected = CloneDibBlock(image.get());
        for (int p = 0; p < c.passes; ++p) {
            PackedDibPtr input = CloneDibBlock(expected.get());
            ReferencePass(input.get(), expected.get(), *c.kernel, c.strength);
        }
        ASSERT_EQ(ConvolveDib(image.get(), *c.kernel, c.passes, c.strength), 1);
        EXPECT_TRUE(SameBlock(image.get(), expected.get()))
            << std::string(c.kernel->name, c.kernel->name + 3) << " bits " << c.bits;
    }
}

namespace {

// A kernel from its weights, rows from the top, with its anchor cell.
struct OwnKernel {
    std::vector<KernelPoint> points;
    std::vector<int32_t> weights;
    KERNAL k{};
    OwnKernel(int width, int height, int anchorX, int anchorY, std::vector<int32_t> grid,
              int32_t bias = 0)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                points.push_back({x - anchorX, anchorY - y});
                weights.push_back(grid[size_t(y * width + x)]);
            }
        k.width = width;
        k.height = height;
        k.anchorX = anchorX;
        k.anchorY = anchorY;
        k.pointCount = int32_t(points.size());
        k.bias = bias;
        k.points = points.data();
        k.weights = weights.data();
        k.name = u"own";
    }
};

// A w x h box of one weight.
OwnKernel Box(int w, int h, int anchorX, int anchorY, int32_t weight, int32_t bias = 0)
{
    return OwnKernel(w, h, anchorX, anchorY, std::vector<int32_t>(size_t(w * h), weight), bias);
}

// The kernel colWeight[x] * rowWeight[y], rows from the top.
OwnKernel Product(const std::vector<int32_t>& colWeight, const std::vector<int32_t>& rowWeight,
                  int anchorX, int anchorY, int32_t bias = 0)
{
    std::vector<int32_t> grid;
    for (int32_t r : rowWeight)
        for (int32_t c : colWeight)
            grid.push_back(c * r);
    return OwnKernel(int(colWeight.size()), int(rowWeight.size()), anchorX, anchorY, grid, bias);
}

// Random bytes with a white patch in the middle, where the sums are largest.
void FillWithWhitePatch(PackedDib* d, uint32_t seed)
{
    FillPattern(d, seed);
    const int ch = d->header.biBitCount / 8;
    const int64_t w = d->header.biWidth, h = d->header.biHeight;
    for (int64_t r = h / 4; r < h * 3 / 4 + 1 && r < h; ++r)
        std::memset(DibRow(d, r) + w / 4 * ch, 255, size_t((w / 2 + 1) * ch));
}

} // namespace

// Kernels that split into a column and a row factor take the two-step road; their sums and
// so their results must be those of the per-pixel definition, and near-misses must not split.
TEST(ConvolveDib, SeparableKernelsMatchTheDefinition)
{
    const OwnKernel own[] = {
        {3, 3, 1, 1, {1, 0, -1, 2, 0, -2, 1, 0, -1}, 128}, // signed, sum 0
        {2, 3, 0, 2, {2, 6, 1, 3, 5, 15}, 7},              // off-centre anchor, bias
        {5, 2, 3, 0, {1, 2, 3, 2, 1, 2, 4, 6, 4, 2}},      // wide and flat
        {3, 3, 1, 1, {1, 2, 1, 2, 4, 2, 1, 2, 2}},         // one cell off: no split
        {3, 3, 1, 1, {0, 0, 0, 0, 3, 0, 0, 0, 0}},
        {3,
         3,
         1,
         1,
         {-1, 6, -1, -2, 12, -2, -1, 6, -1}}, // signed sums, sum 16         // a single cell
    };
    std::vector<const KERNAL*> kernels = {GetGaussKernel(0), GetGaussKernel(1), GetGaussKernel(2),
                                          GetPredefinedKernel(KernelLopass3 + 1)};
    for (const auto& o : own)
        kernels.push_back(&o.k);
    const int sizes[][2] = {{107, 16}, {5, 3}, {9, 9}, {33, 4}};
    for (size_t i = 0; i < kernels.size(); ++i)
        for (const auto& size : sizes)
            for (int bits : {8, 24})
                for (int strength : {10, 4}) {
                    SCOPED_TRACE(testing::Message()
                                 << "kernel " << i << " " << size[0] << "x" << size[1] << " bits "
                                 << bits << " strength " << strength);
                    PackedDibPtr image = MakeDib(size[0], size[1], bits);
                    FillPattern(image.get(), uint32_t(i * 13 + size[0]));
                    PackedDibPtr expected = CloneDibBlock(image.get());
                    ReferencePass(image.get(), expected.get(), *kernels[i], strength);
                    ASSERT_EQ(ConvolveDib(image.get(), *kernels[i], 1, strength), 1);
                    EXPECT_TRUE(SameBlock(image.get(), expected.get()));
                }
}

// Tall images are split into bands over the row pool; each band must read its neighbours' rows
// as they were before the pass, on both roads and with kernels anchored off centre.
TEST(ConvolveDib, TallImagesRunInBandsAndMatchTheDefinition)
{
    const OwnKernel offCentre(2, 5, 0, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 3);
    struct Case {
        const KERNAL* kernel;
        int bits, passes, width, height;
    };
    // Boxes carry their column sums from the first row of each band, with the anchor on the
    // kernel's lower and upper edge.
    const OwnKernel boxBelow = Box(3, 4, 1, 0, 2), boxAbove = Box(5, 2, 2, 1, 1, 9);
    const Case cases[] = {{GetGaussKernel(2), 24, 2, 41, 1400},
                          {GetPredefinedKernel(KernelSculpt), 8, 2, 97, 2100},
                          {&offCentre.k, 8, 3, 53, 2600},
                          {GetPredefinedKernel(KernelLopass3 + 2), 24, 1, 30, 1900},
                          {GetPredefinedKernel(KernelLopass3 + 2), 8, 2, 61, 2500},
                          {GetGaussKernel(0), 24, 2, 43, 1500},
                          {&boxBelow.k, 24, 1, 39, 1700},
                          {&boxAbove.k, 8, 2, 87, 2300}};
    for (const auto& c : cases) {
        PackedDibPtr image = MakeDib(c.width, c.height, c.bits);
        FillPattern(image.get(), uint32_t(c.height));
        PackedDibPtr expected = CloneDibBlock(image.get());
        for (int p = 0; p < c.passes; ++p) {
            PackedDibPtr input = CloneDibBlock(expected.get());
            ReferencePass(input.get(), expected.get(), *c.kernel, 10);
        }
        ASSERT_EQ(ConvolveDib(image.get(), *c.kernel, c.passes, 10), 1);
        EXPECT_TRUE(SameBlock(image.get(), expected.get()))
            << c.width << "x" << c.height << " bits " << c.bits << " passes " << c.passes;
    }
}

// Non-negative kernels at full strength take a power-of-two road or a box road of their own;
// at lower strengths, with signed weights and past their limits the other roads serve. Every
// pass must give the per-pixel definition's bytes: odd widths, images only as large as the
// kernel, anchors at the kernel's edges, biases past either end, and sums up to the largest the
// 16-bit roads hold.
TEST(ConvolveDib, NonNegativeRoadsMatchTheDefinition)
{
    const OwnKernel own[] = {
        Box(2, 2, 0, 0, 3, -20),                             // anchor at a corner, lowered
        Box(4, 3, 3, 2, 1, 40),                              // anchor at the right and top edges
        Box(16, 16, 8, 8, 1),                                // 256 cells: sums up to 255 * 256
        Box(14, 14, 7, 7, 1),                                // 196 cells: no exact 16-bit divider
        Box(3, 3, 1, 1, -2),                                 // equal negative weights
        Product({1, 4, 6, 4, 1}, {1, 2, 1}, 1, 2, 7),        // sum 64, off centre, raised
        Product({0, 2, 2}, {1, 3, 0, 4}, 2, 0, -300),        // zero factors, a bias past black
        Product({1, 14, 1}, {1, 14, 1}, 1, 1, 300),          // sum 256, a bias past white
        Product(std::vector<int32_t>(33, 1), {1, 1}, 16, 0), // wider than the road takes
        Product({1, 2, 1}, {1, 2, 2}, 1, 1),                 // sum 20: not a power of two
    };
    std::vector<const KERNAL*> kernels = {GetGaussKernel(0), GetPredefinedKernel(KernelLopass3 + 1),
                                          GetPredefinedKernel(KernelLopass3 + 2)};
    for (const auto& o : own)
        kernels.push_back(&o.k);
    struct Run {
        int strength, passes;
    };
    const Run runs[] = {{10, 1}, {10, 3}, {6, 1}, {0, 2}};
    for (size_t i = 0; i < kernels.size(); ++i) {
        const KERNAL& k = *kernels[i];
        const int sizes[][2] = {{k.width, k.height},
                                {k.width + 1, k.height + 2},
                                {std::max(37, k.width + 4), std::max(19, k.height + 3)},
                                {107, std::max(16, k.height + 1)}};
        for (const auto& size : sizes)
            for (int bits : {8, 24})
                for (const Run& run : runs) {
                    SCOPED_TRACE(testing::Message() << "kernel " << i << " " << size[0] << "x"
                                                    << size[1] << " bits " << bits << " strength "
                                                    << run.strength << " passes " << run.passes);
                    PackedDibPtr image = MakeDib(size[0], size[1], bits);
                    FillWithWhitePatch(image.get(), uint32_t(i * 31 + size[0] + bits));
                    PackedDibPtr expected = CloneDibBlock(image.get());
                    for (int p = 0; p < run.passes; ++p) {
                        PackedDibPtr input = CloneDibBlock(expected.get());
                        ReferencePass(input.get(), expected.get(), k, run.strength);
                    }
                    ASSERT_EQ(ConvolveDib(image.get(), k, run.passes, run.strength), 1);
                    EXPECT_TRUE(SameBlock(image.get(), expected.get()));
                }
    }
}

TEST(ConvolveDib, HandCheckedFixtures)
{
    // "lopass 3x3" averages the eight neighbours, not the centre.
    PackedDibPtr d = Grey8FromRows({{10, 20, 30}, {40, 250, 60}, {70, 80, 90}});
    ASSERT_EQ(ConvolveDib(d.get(), *GetPredefinedKernel(KernelLopass3), 1, 10), 1);
    EXPECT_EQ(Rows8(d.get()),
              (std::vector<std::vector<int>>{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}));

    // Zero-sum kernels are not normalised: a uniform area becomes 0, plus the bias.
    PackedDibPtr flat = MakeGrey8(4, 4, 100);
    ASSERT_EQ(ConvolveDib(flat.get(), *GetPredefinedKernel(KernelLaplace3), 1, 10), 1);
    EXPECT_EQ(Px8(flat.get(), 1, 1), 0);
    EXPECT_EQ(Px8(flat.get(), 0, 0), 100) << "border band keeps the pass input";
    PackedDibPtr lifted = MakeGrey8(4, 4, 100);
    ASSERT_EQ(ConvolveDib(lifted.get(), *GetPredefinedKernel(KernelSculpt), 1, 0), 1);
    EXPECT_EQ(Px8(lifted.get(), 1, 1), 228);
    EXPECT_EQ(Px8(lifted.get(), 3, 3), 100);
}

TEST(ConvolveDib, RefusalsAndNoOps)
{
    const KERNAL& lopass7 = *GetPredefinedKernel(KernelLopass3 + 2);
    PackedDibPtr small = MakeGrey8(6, 6);
    FillPattern(small.get(), 1);
    PackedDibPtr before = CloneDibBlock(small.get());
    EXPECT_EQ(ConvolveDib(small.get(), lopass7, 1, 10), 1); // no pixel where 7x7 fits
    EXPECT_TRUE(SameBlock(small.get(), before.get()));
    EXPECT_EQ(ConvolveDib(small.get(), lopass7, 0, 10), 1);
    EXPECT_EQ(ConvolveDib(nullptr, lopass7, 1, 10), 0);
    PackedDibPtr four = MakeDib(8, 8, 4);
    EXPECT_EQ(ConvolveDib(four.get(), lopass7, 1, 10), 0);

    // A kernel whose point lies outside its rectangle would read outside the image.
    const KernelPoint points[1] = {{5, 0}};
    const int32_t weights[1] = {1};
    const KERNAL bad{3, 3, 1, 1, 1, 0, points, u"bad", weights};
    EXPECT_EQ(ConvolveDib(small.get(), bad, 1, 10), 0);
    EXPECT_TRUE(SameBlock(small.get(), before.get()));
}

TEST(EdgeFilters, SobelHandChecked)
{
    // A vertical step: columns 0..1 at 0, 2..3 at 100.
    PackedDibPtr d = Grey8FromRows({{0, 0, 100, 100}, {0, 0, 100, 100}, {0, 0, 100, 100}});
    ASSERT_EQ(SobelEdgeDib(d.get()), 1);
    // Gx = 400 at columns 1 and 2: limited to 255; border columns and rows copied.
    EXPECT_EQ(Rows8(d.get()), (std::vector<std::vector<int>>(3, {255, 255, 255, 255})));

    PackedDibPtr soft = Grey8FromRows({{0, 10, 20}, {0, 10, 20}, {0, 10, 20}});
    ASSERT_EQ(SobelEdgeDib(soft.get()), 1);
    EXPECT_EQ(Px8(soft.get(), 1, 1), 80);

    PackedDibPtr colour = Make24(5, 4, {7, 7, 7});
    SetPx24(colour.get(), 2, 2, {7, 7, 47});
    ASSERT_EQ(SobelEdgeDib(colour.get()), 1);
    EXPECT_EQ(Px24(colour.get(), 1, 2), (Bgr{0, 0, 80})) << "channels are independent";
    PackedDibPtr uniform = Make24(5, 4, {9, 9, 9});
    ASSERT_EQ(SobelEdgeDib(uniform.get()), 1);
    EXPECT_EQ(Px24(uniform.get(), 0, 0), (Bgr{0, 0, 0}));
    EXPECT_EQ(Px24(uniform.get(), 4, 3), (Bgr{0, 0, 0}));
}

TEST(EdgeFilters, RobertsHandChecked)
{
    PackedDibPtr d = Grey8FromRows({{0, 0, 0}, {0, 200, 0}, {0, 0, 0}});
    ASSERT_EQ(RobertsEdgeDib(d.get()), 1);
    // Top row, x = 0: d1 = 0 - 200 (the pixel below right); x = 1: d2 = 200 - 0.
    // The right column repeats its left neighbour, the bottom row the row above.
    EXPECT_EQ(Rows8(d.get()), (std::vector<std::vector<int>>(3, {200, 200, 200})));
    PackedDibPtr corner = Grey8FromRows({{0, 0, 0}, {0, 0, 0}, {0, 0, 90}});
    ASSERT_EQ(RobertsEdgeDib(corner.get()), 1);
    EXPECT_EQ(Rows8(corner.get()),
              (std::vector<std::vector<int>>{{0, 0, 0}, {0, 90, 90}, {0, 90, 90}}));

    PackedDibPtr big = Grey8FromRows({{255, 0}, {0, 255}});
    ASSERT_EQ(RobertsEdgeDib(big.get()), 1);
    EXPECT_EQ(Px8(big.get(), 0, 1), 0);
    PackedDibPtr steep = Grey8FromRows({{255, 0}, {0, 0}});
    ASSERT_EQ(RobertsEdgeDib(steep.get()), 1);
    EXPECT_EQ(Px8(steep.get(), 0, 1), 255);
    PackedDibPtr both = Grey8FromRows({{255, 0}, {255, 0}});
    ASSERT_EQ(RobertsEdgeDib(both.get()), 1);
    EXPECT_EQ(Px8(both.get(), 0, 1), 255) << "sqrt(255^2 + 255^2) is limited";
}

TEST(EdgeFilters, ImagesTooSmallForTheOperatorStayIntact)
{
    for (auto size :
         {std::pair{1, 1}, std::pair{2, 5}, std::pair{5, 2}, std::pair{1, 7}, std::pair{7, 1}}) {
        for (int bits : {8, 24}) {
            PackedDibPtr d = MakeDib(size.first, size.second, bits);
            FillPattern(d.get(), 5);
            PackedDibPtr before = CloneDibBlock(d.get());
            EXPECT_EQ(SobelEdgeDib(d.get()), 1);
            if (size.first < 2 || size.second < 2) {
                EXPECT_EQ(RobertsEdgeDib(d.get()), 1);
                EXPECT_TRUE(SameBlock(d.get(), before.get()));
            }
        }
    }
}

TEST(EdgeFilters, DispatcherTable)
{
    struct Case {
        int code;
        int sizeIndex;
        int result;
        bool changes;
    };
    const Case cases[] = {
        {EdgeSobel, 9, 1, true},      {EdgeRoberts, 9, 1, true},    {EdgeSculpt, 9, 1, true},
        {EdgeLaplace, 1, 1, true},    {EdgeLaplace, 3, 0, false},   {EdgeVariance, 0, 0, false},
        {EdgeHorizontal, 2, 1, true}, {EdgeVertical, -1, 0, false}, {7, 0, 0, false}};
    for (const auto& c : cases) {
        PackedDibPtr d = MakeGrey8(12, 12);
        FillPattern(d.get(), 9);
        PackedDibPtr before = CloneDibBlock(d.get());
        EXPECT_EQ(ApplyEdgeFilter(d.get(), c.sizeIndex, 1, 10, c.code), c.result) << c.code;
        EXPECT_EQ(!SameBlock(d.get(), before.get()), c.changes) << c.code;
    }
}
