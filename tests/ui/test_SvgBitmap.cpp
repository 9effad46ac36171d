// SVG resources rendered at any size; missing or broken resources give no bitmap.
#include "platform/i18n/NumberText.h"
#include "ui/SvgBitmap.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Renders numbered SVG resources and checks size, format and transparency of the images, as well
// as the null image for unusable input. The environment creates one QGuiApplication before the
// first test and destroys it after the last, so all tests run with it alive.
class GuiApp : public ::testing::Environment {
public:
    void SetUp() override
    {
        app = std::make_unique<QGuiApplication>(argc, argv);
        // On Unix, constructing the application adopts the user's locale, so this call has to come
        // after it.
        KeepCNumericLocale();
    }
    void TearDown() override { app.reset(); }
    // QGuiApplication keeps references to argc and argv, so they are members that outlive it and
    // not locals of SetUp.
    int argc = 1;
    char name[8] = "svgtest";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QGuiApplication> app;
};
// Registered during static initialisation, before the tests start; googletest takes ownership and
// deletes the object.
const auto* const kSvgBitmapApp = ::testing::AddGlobalTestEnvironment(new GuiApp);

int OpaquePixels(const QImage& image, const QRect& area)
{
    int n = 0;
    // QRect's bottom and right are the last pixels inside, hence <= in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return n;
}

} // namespace

TEST(SvgBitmap, RendersExactSizesAsIndependentImages)
{
    const QImage small = LoadSvgBitmap(288, 64, 16);
    const QImage large = LoadSvgBitmap(288, 96, 24);
    ASSERT_FALSE(small.isNull());
    ASSERT_FALSE(large.isNull());
    EXPECT_EQ(small.size(), QSize(64, 16));
    EXPECT_EQ(large.size(), QSize(96, 24));
    EXPECT_EQ(small.format(), QImage::Format_ARGB32_Premultiplied);
    // Different buffers show that the second load did not reuse the first image's pixels.
    EXPECT_NE(small.constBits(), large.constBits());
    // Each of the strip's four images has something drawn, and the background is transparent.
    for (int i = 0; i < 4; ++i)
        EXPECT_GT(OpaquePixels(small, QRect(i * 16, 0, 16, 16)), 10) << i;
    EXPECT_EQ(qAlpha(small.pixel(15, 0)), 0);
}

TEST(SvgBitmap, MissingBrokenOrEmptyGiveNoBitmap)
{
    EXPECT_TRUE(LoadSvgBitmap(1, 16, 16).isNull());    // no such resource
    EXPECT_TRUE(LoadSvgBitmap(9999, 16, 16).isNull()); // does not parse
    EXPECT_TRUE(LoadSvgBitmap(288, 0, 16).isNull());
    EXPECT_TRUE(LoadSvgBitmap(288, 16, -1).isNull());
}
