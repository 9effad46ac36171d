// Rendering dropped vector pictures into 24-bit images.
#include "tests/image/DibFixtures.h"
#include "tests/view/GuiAppEnvironment.h"
#include "view/MetafileRender.h"

#include <QPainter>
#include <QPicture>

#include <gtest/gtest.h>

namespace {

// Checks the conversion of HIMETRIC extents to pixels and the drawing of a recorded QPicture into
// a new 24-bit image. A MetafilePicture carries the mapping mode, the two extents and a pointer to
// the picture, so the picture has to outlive the render call. The tests then read single pixels of
// the result, or expect null where nothing can be rendered.
[[maybe_unused]] const auto* const kMetafileRenderApp =
    ::testing::AddGlobalTestEnvironment(new GuiApp);

// A picture covering (0,0)-(100,100) in its own units: white left half.
QPicture HalfWhitePicture() {
    QPicture picture;
    QPainter painter(&picture);
    // The black fill sets the bounds to 100 x 100; white then covers columns 0 to 49.
    painter.fillRect(QRect(0, 0, 100, 100), Qt::black);
    painter.fillRect(QRect(0, 0, 50, 100), Qt::white);
    return picture;
}

} // namespace

TEST(MetafileRender, HimetricExtentsBecomePixelsAtTheScreenDpi) {
    struct Case {
        int32_t ext;
        int dpi;
        int32_t pixels;
    };
    // An inch is 2540 units, and the result is rounded to nearest: 1000 x 96 / 2540 = 37.8 gives
    // 38, 13 gives 0.49 and so 0, 14 gives 0.53 and so 1.
    const Case cases[] = {
        {2540, 96, 96}, {2540, 120, 120}, {1000, 96, 38}, {13, 96, 0}, {14, 96, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HimetricToPixels(c.ext, c.dpi), c.pixels) << c.ext << " at " << c.dpi;
}

TEST(MetafileRender, AnisotropicPictureFillsItsExtent) {
    const QPicture picture = HalfWhitePicture();
    const MetafilePicture mf{MM_ANISOTROPIC, 2540, 2540, &picture};
    auto dib = RenderMetafileToDib(&mf, 96, 96);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->header.biWidth, 96);
    EXPECT_EQ(dib->header.biHeight, 96);
    EXPECT_EQ(dib->header.biBitCount, 24);
    // Left half white, right half black, on every row.
    for (int r : {0, 95}) {
        EXPECT_EQ(Row(dib.get(), r, 3), std::vector<uint8_t>(3, 255)) << r;
        const uint8_t* p = DibStoredRow(dib.get(), r);
        // 100 units are squeezed into 96 pixels, which moves the edge from 50 to 48: column 47 is
        // the last white one.
        EXPECT_EQ(p[3 * 47], 255);
        EXPECT_EQ(p[3 * 48], 0);
        EXPECT_EQ(p[3 * 95], 0);
    }
}

TEST(MetafileRender, OtherModesTakeTheExtentAsPixels) {
    const QPicture picture = HalfWhitePicture();
    const MetafilePicture mf{MM_TEXT, 60, 5, &picture};
    auto dib = RenderMetafileToDib(&mf, 96, 96);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->header.biWidth, 60);
    EXPECT_EQ(dib->header.biHeight, 5);
    // Stretched to 60 columns the edge would lie at column 30; unscaled it stays at 50.
    const uint8_t* p = DibStoredRow(dib.get(), 2);
    EXPECT_EQ(p[3 * 49], 255); // drawn 1:1
    EXPECT_EQ(p[3 * 50], 0);
}

TEST(MetafileRender, NothingToRenderGivesNull) {
    const QPicture picture = HalfWhitePicture();
    // An extent of 13 is positive but rounds to 0 pixels at 96 dpi, and the last entry would need
    // about 3 x 2^60 bytes.
    const MetafilePicture cases[] = {
        {MM_ANISOTROPIC, 0, 2540, &picture},   {MM_ANISOTROPIC, 2540, 0, &picture},
        {MM_ISOTROPIC, 13, 2540, &picture},    {MM_ANISOTROPIC, -2540, 2540, &picture},
        {MM_ANISOTROPIC, 2540, 2540, nullptr}, {MM_TEXT, 1 << 30, 1 << 30, &picture},
    };
    for (const MetafilePicture& mf : cases)
        EXPECT_FALSE(RenderMetafileToDib(&mf, 96, 96)) << mf.mm << " " << mf.xExt << "x" << mf.yExt;
    EXPECT_FALSE(RenderMetafileToDib(nullptr, 96, 96));
}
