// Short colour tables from outside never reach the display: every new image an operation returns
// carries the full table, and the view reads it inside its block.
#include "DibTestImages.h"
#include "image/DibQImage.h"
#include "imageops/ColorQuantize.h"
#include "imageops/GeometryOps.h"
#include "imageops/LevelOps.h"
#include "imageops/Resample.h"

#include <gtest/gtest.h>

#include <functional>
#include <malloc.h>
#include <set>
#include <string>

namespace {

// The three colours of the short-table fixture, as the display shows them.
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kNearWhite = qRgb(250, 250, 250);
const QRgb kRed = qRgb(255, 0, 0);

// An 8 x 8 8-bit image with a three-entry table, as an image-file library
// hands it over: 40 + 12 + 64 bytes, a diagonal red line on black.
PackedDibPtr ShortTableImage()
{
    PackedDibPtr d = MakeDib(8, 8, 8, 3);
    RgbQuad* t = DibColors(d.get());
    t[0] = RgbQuad{0, 0, 0, 0};
    t[1] = RgbQuad{250, 250, 250, 0};
    t[2] = RgbQuad{0, 0, 255, 0};
    for (int64_t r = 0; r < 8; ++r)
        Px8(d.get(), r, r) = 2;
    return d;
}

// The block's own allocation holds everything its header describes, and the
// display's readers stay inside it (the sanitizer build checks the reads).
void ExpectSelfContained(const PackedDib* d, const std::string& what)
{
    EXPECT_TRUE(DibHasFullColorTable(d)) << what;
    EXPECT_GE(int64_t(malloc_usable_size(const_cast<PackedDib*>(d))), DibTotalSize(d)) << what;
    PackedDibPtr copy = CopyDib(d);
    ASSERT_TRUE(copy) << what;
    EXPECT_EQ(DibTotalSize(copy.get()), DibTotalSize(d)) << what;
    EXPECT_FALSE(DibToQImage(d).isNull()) << what;
}

} // namespace

TEST(ColorTableRule, RotatedShortTableImageCarriesTheFullTable)
{
    PackedDibPtr d = ShortTableImage();
    ASSERT_EQ(RotateDib(d, 30.0f, 0), 1);
    ExpectSelfContained(d.get(), "rotated by 30 degrees");
    EXPECT_TRUE(d->header.biClrUsed == 0 || d->header.biClrUsed == 256) << d->header.biClrUsed;

    // The picture keeps its own three colours: the turned line and the black
    // ground, the corners in the colour nearest to white.
    const QImage shown = DibToQImage(d.get());
    std::set<QRgb> colours;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            colours.insert(shown.pixel(x, y));
    EXPECT_EQ(colours, (std::set<QRgb>{kBlack, kNearWhite, kRed}));
    EXPECT_EQ(shown.pixel(0, 0), kNearWhite);
}

TEST(ColorTableRule, EveryNewImageFromAShortTableIsFull)
{
    struct Case {
        const char* name;
        std::function<int(PackedDibPtr&)> run;
    };
    const Case cases[] = {
        {"rotate 90", [](PackedDibPtr& d) { return RotateDib90(d); }},
        {"rotate 180", [](PackedDibPtr& d) { return RotateDib180(d); }},
        {"rotate 270", [](PackedDibPtr& d) { return RotateDib270(d); }},
        {"rotate 17 bicubic", [](PackedDibPtr& d) { return RotateDib(d, 17.0f, 1); }},
        {"crop",
         [](PackedDibPtr& d) {
             return CropDib(d, DibInclusiveRect{1, 1, 5, 6});
         }},
        {"copy rectangle",
         [](PackedDibPtr& d) {
             d = CopyDibRect(d.get(), 2, 1, 4, 5);
             return d ? 1 : 0;
         }},
        {"resize", [](PackedDibPtr& d) { return ResizeDib(d, 13, 5, ResizeBilinear); }},
        {"threshold", [](PackedDibPtr& d) { return ThresholdDib(d, 100); }},
        {"quantize to 4 bits", [](PackedDibPtr& d) { return QuantizeDibColors(d, 4); }},
    };
    for (const auto& c : cases) {
        PackedDibPtr d = ShortTableImage();
        ASSERT_EQ(c.run(d), 1) << c.name;
        ExpectSelfContained(d.get(), c.name);
    }
}

TEST(ColorTableRule, FourBitShortTableRotatesIntoAFullOne)
{
    PackedDibPtr d = MakeDib(5, 3, 4, 2);
    DibColors(d.get())[1] = RgbQuad{0, 255, 0, 0};
    SetRowIndex(DibRow(d.get(), 0), 0, 4, 1);
    ASSERT_EQ(RotateDib90(d), 1);
    ExpectSelfContained(d.get(), "4 bits");
    EXPECT_EQ(d->header.biClrUsed, 16u);
    EXPECT_EQ(DibColors(d.get())[1].rgbGreen, 255);
    EXPECT_EQ(DibColors(d.get())[15].rgbGreen, 0);
}
