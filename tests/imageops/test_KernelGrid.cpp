// The kernel editor's rules, and the kernel page's filter checked against OpenCV on the same
// pixels: a kernel typed into the grid convolves as filter2D does, an element erodes as erode
// does.
#include "DibTestImages.h"
#include "imageops/FilterSheetApply.h"
#include "imageops/KernelGrid.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

namespace {

KernelDraft Draft(const char* name, int w, int h, int ax, int ay, std::vector<int> values)
{
    KernelDraft d;
    d.name = QString::fromLatin1(name);
    d.width = d.gridWidth = w;
    d.height = d.gridHeight = h;
    d.anchorX = ax;
    d.anchorY = ay;
    for (int v : values)
        d.cells << QString::number(v);
    return d;
}

// The image as a top-down matrix (8-bit or 24-bit rows).
cv::Mat Display(const PackedDib* d)
{
    const int bits = d->header.biBitCount;
    cv::Mat m(d->header.biHeight, d->header.biWidth, bits == 8 ? CV_8UC1 : CV_8UC3);
    for (int y = 0; y < m.rows; ++y)
        std::memcpy(m.ptr(y), DibRow(d, m.rows - 1 - y), size_t(m.cols) * (bits / 8));
    return m;
}

PackedDibPtr Noise(int w, int h, int bits, uint32_t seed)
{
    PackedDibPtr d = bits == 8 ? MakeGrey8(w, h) : Make24(w, h);
    for (int r = 0; r < h; ++r)
        for (int64_t i = 0; i < int64_t(w) * (bits / 8); ++i) {
            seed = seed * 1103515245u + 12345u;
            DibRow(d.get(), r)[i] = uint8_t(seed >> 16);
        }
    return d;
}

} // namespace

TEST(KernelGrid, CellsOfAKernelAndTheKernelOfCells)
{
    // A 3 x 2 frame anchored at its middle top cell: the cell in column 2 of the lower row is
    // one to the right of the anchor and one below it (dy counts upward).
    const KernelDraft d = Draft("edge", 3, 2, 1, 0, {0, 1, 0, -4, 0, 2});
    ASSERT_EQ(CheckKernelDraft(d), KernelStoreError::None);
    const OwnedKernel k = KernelOfDraft(d);
    ASSERT_EQ(k.points().size(), 3u);
    const KernelPoint expected[] = {{0, 0}, {-1, -1}, {1, -1}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(k.points()[i].dx, expected[i].dx) << i;
        EXPECT_EQ(k.points()[i].dy, expected[i].dy) << i;
    }
    // An entered 1 stays a weight of 1.
    EXPECT_EQ(k.weights(), (std::vector<int32_t>{1, -4, 2}));
    EXPECT_EQ(CellTextsOfKernel(k, 3, 2, false), d.cells);

    // Built-in elements have weight 0 for every point: shown as members (1) in the element
    // list, as the 0 they are in the convolution list.
    const OwnedKernel cross = OwnedKernel::CopyOf(*GetPredefinedKernel(KernelCross3));
    EXPECT_EQ(CellTextsOfKernel(cross, 3, 3, true),
              (QStringList{"0", "1", "0", "1", "1", "1", "0", "1", "0"}));
    EXPECT_EQ(CellTextsOfKernel(cross, 3, 3, false).count(QStringLiteral("1")), 0);
    // A grid smaller than the kernel shows the points that fit.
    EXPECT_EQ(CellTextsOfKernel(cross, 2, 2, true), (QStringList{"0", "1", "1", "1"}));
    EXPECT_TRUE(CellTextsOfKernel(cross, 0, 3, true).isEmpty());
}

TEST(KernelGrid, DraftsRefusedInTheEditorsOrder)
{
    auto with = [](KernelDraft d, auto change) {
        change(d);
        return d;
    };
    const KernelDraft good = Draft("k", 2, 2, 0, 0, {1, 0, 0, 0});
    const struct {
        const char* what;
        KernelDraft draft;
        KernelStoreError error;
    } cases[] = {
        {"blank name", with(good, [](KernelDraft& d) { d.name = "  "; }),
         KernelStoreError::EmptyName},
        {"no size", with(good, [](KernelDraft& d) { d.width = 0; }), KernelStoreError::NoSize},
        {"size above 9 not taken", with(good, [](KernelDraft& d) { d.width = 12; }),
         KernelStoreError::SizeNotTaken},
        {"size typed but the grid not rebuilt", with(good, [](KernelDraft& d) { d.height = 3; }),
         KernelStoreError::SizeNotTaken},
        {"all cells 0 or no number",
         with(good,
              [](KernelDraft& d) {
                  d.cells = {"0", "x", "", " 0 "};
              }),
         KernelStoreError::NoMember},
        {"anchor beyond the grid", with(good, [](KernelDraft& d) { d.anchorX = 2; }),
         KernelStoreError::AnchorOutside},
        {"negative anchor", with(good, [](KernelDraft& d) { d.anchorY = -1; }),
         KernelStoreError::AnchorOutside},
        {"fine", good, KernelStoreError::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckKernelDraft(c.draft), c.error) << c.what;
    EXPECT_EQ(CellValue(QStringLiteral(" -12 ")), -12);
    EXPECT_EQ(CellValue(QStringLiteral("3a")), 0);
    // A name longer than 48 characters is cut.
    KernelDraft longName = good;
    longName.name = QString(60, QLatin1Char('n'));
    EXPECT_EQ(KernelOfDraft(longName).displayName().size(), 48);
}

TEST(KernelGrid, AnchorAndCellPlaces)
{
    const struct {
        int anchor, side, middle, afterSpin;
    } cases[] = {{1, 3, 1, 1}, {0, 1, 0, 0}, {4, 9, 4, 4}, {3, 2, 0, 0}, {1, 4, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(MiddleAnchor(c.side), c.middle) << c.side;
        EXPECT_EQ(AnchorAfterSpin(c.anchor, c.side), c.afterSpin) << c.anchor << " " << c.side;
    }
    // Client 320 wide, a band of 230 from y 40: cells 30 x 20 with gaps of 5, centred.
    const std::vector<QRect> rects = CellGridRects(320, 40, 230, 3, 2);
    ASSERT_EQ(rects.size(), 6u);
    EXPECT_EQ(rects[0], QRect(110, 40 + (230 - 2 * 20 - 5) / 2, 30, 20));
    EXPECT_EQ(rects[5], QRect(110 + 2 * 35, rects[0].y() + 25, 30, 20));
    EXPECT_TRUE(CellGridRects(320, 0, 230, 0, 3).empty());
}

TEST(KernelPageFilter, TypedKernelConvolvesAsFilter2D)
{
    // An asymmetric kernel whose weights sum to 1 (no division): the grid's orientation must be
    // the picture's.
    const KernelDraft d = Draft("shift", 3, 3, 1, 1, {0, 0, 0, 0, 2, 0, 0, 0, -1});
    const KernelList convolution{KernelOfDraft(d)};
    for (int bits : {8, 24}) {
        PackedDibPtr image = Noise(61, 23, bits, 7);
        const cv::Mat before = Display(image.get());
        KernelPageSettings s;
        s.listType = 0;
        s.convolution = 0;
        s.passes = 1;
        s.strength = 10;
        ASSERT_EQ(ApplyKernelPage(image.get(), s, convolution, {}), 1);
        const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, 0, 0, 0, 2, 0, 0, 0, -1);
        cv::Mat expected;
        cv::filter2D(before, expected, -1, kernel);
        const cv::Rect inside(1, 1, before.cols - 2, before.rows - 2);
        EXPECT_EQ(cv::norm(Display(image.get())(inside), expected(inside), cv::NORM_INF), 0)
            << bits;
    }
}

TEST(KernelPageFilter, ElementErodesAsOpenCV)
{
    const KernelList elements = DefaultStructuringElements(); // 3: "Cross 3x3"
    const cv::Mat cross = cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(3, 3));
    for (int bits : {8, 24}) {
        for (int op : {0, 1}) {
            PackedDibPtr image = Noise(40, 30, bits, 11 + op);
            const cv::Mat before = Display(image.get());
            KernelPageSettings s;
            s.listType = 1;
            s.morphological = 3;
            s.operation = op;
            s.passes = 2;
            ASSERT_EQ(ApplyKernelPage(image.get(), s, {}, elements), 1);
            cv::Mat expected;
            if (op == 0)
                cv::erode(before, expected, cross, cv::Point(-1, -1), 2);
            else
                cv::dilate(before, expected, cross, cv::Point(-1, -1), 2);
            EXPECT_EQ(cv::norm(Display(image.get()), expected, cv::NORM_INF), 0)
                << bits << " " << op;
        }
    }
}

TEST(KernelPageFilter, NothingRunsWithoutAKernelOrOnOtherImages)
{
    PackedDibPtr image = Noise(20, 10, 24, 3);
    const PackedDibPtr before = CloneDibBlock(image.get());
    KernelPageSettings s;
    s.convolution = 25; // past the end of the list
    EXPECT_EQ(ApplyKernelPage(image.get(), s, DefaultConvolutionKernels(), {}), 0);
    s.convolution = -1;
    EXPECT_EQ(ApplyKernelPage(image.get(), s, DefaultConvolutionKernels(), {}), 0);
    s.listType = 1;
    s.morphological = 0;
    EXPECT_EQ(ApplyKernelPage(image.get(), s, {}, {}), 0);
    EXPECT_TRUE(SameBlock(image.get(), before.get()));
    PackedDibPtr deep = MakeDib(8, 8, 48);
    s.listType = 0;
    s.convolution = 0;
    EXPECT_EQ(ApplyKernelPage(deep.get(), s, DefaultConvolutionKernels(), {}), 0);
}

TEST(KernelPageFilter, StoredSettingsOutsideTheirRangesAreHeldToThem)
{
    // A tile side of 0 and a rank of 0 reach the enhance dispatcher as 1.
    PackedDibPtr image = Noise(33, 17, 8, 5);
    PackedDibPtr clamped = CloneDibBlock(image.get());
    EnhanceSettings broken;
    broken.filterType = 4; // equalisation
    broken.localEqualize = 1;
    broken.windowSize = 0;
    EnhanceSettings held = broken;
    held.windowSize = 1;
    EXPECT_EQ(ApplyEnhancePage(image.get(), broken), ApplyEnhancePage(clamped.get(), held));
    EXPECT_TRUE(SameBlock(image.get(), clamped.get()));
}

TEST(KernelPageFilter, ImagesWiderThanSixteenBitsAreFilteredWhole)
{
    // 70 000 pixels wide: width and row stride beyond 65 535. The filters count in 64 bits,
    // so such an image is served whole rather than wrapped or refused.
    const KernelList convolution{
        KernelOfDraft(Draft("shift", 3, 3, 1, 1, {0, 0, 0, 0, 2, 0, 0, 0, -1}))};
    PackedDibPtr image = Noise(70000, 4, 8, 9);
    const cv::Mat before = Display(image.get());
    KernelPageSettings s;
    s.strength = 10;
    ASSERT_EQ(ApplyKernelPage(image.get(), s, convolution, {}), 1);
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, 0, 0, 0, 2, 0, 0, 0, -1);
    cv::Mat expected;
    cv::filter2D(before, expected, -1, kernel);
    const cv::Rect inside(1, 1, before.cols - 2, before.rows - 2);
    EXPECT_EQ(cv::norm(Display(image.get())(inside), expected(inside), cv::NORM_INF), 0);
}
