// Text labels stamped into 24-bit and deep-colour images.
#include "tests/image/DibFixtures.h"
#include "tests/view/GuiAppEnvironment.h"
#include "view/LabelCanvas.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// Checks how DrawLabel stamps text into a packed DIB by reading the changed bytes back from the
// image. A test binds a LabelCanvas to an image with CreateLabelCanvas, asks MeasureLabel for the
// box, draws, and lets Stamped collect the changed pixels as spots of column and stored row. The
// tests count on a new image holding zeros, and on the label being centred on the given point.
// GuiApp is registered during static initialisation, before googletest runs its first test, and
// googletest takes ownership of it.
[[maybe_unused]] const auto* const kLabelCanvasApp =
    ::testing::AddGlobalTestEnvironment(new GuiApp);

using Spot = std::pair<int, int>; // column, stored row

// Pixels whose first byte differs from the background byte.
std::set<Spot> Stamped(const PackedDib* dib, uint8_t background) {
    // A deep-colour pixel holds three 16-bit samples, 6 bytes, against 3 bytes at 24 bits. Only
    // the first byte is compared, so a drawn colour whose first stored byte equals the background
    // would go unseen; 0x11 and 0x10 both differ from 0.
    const int bytes = IsDeepColorDib(dib) ? 6 : 3;
    std::set<Spot> spots;
    for (int r = 0; r < dib->header.biHeight; ++r)
        for (int c = 0; c < dib->header.biWidth; ++c)
            if (DibStoredRow(dib, r)[c * bytes] != background)
                spots.insert({c, r});
    return spots;
}

const std::u16string text = u"48";
// Three different bytes, so a swapped channel shows up: the value has red in its low byte while
// the image stores blue first.
constexpr uint32_t colour = 0x00112233; // red 0x33, green 0x22, blue 0x11

} // namespace

TEST(LabelCanvas, StampsTheColourInsideTheLabelBox) {
    auto dib = AllocateDib(80, 60, 24);
    LabelCanvas canvas;
    CreateLabelCanvas(canvas, dib.get());
    ASSERT_FALSE(canvas.IsEmpty());
    const QSize size = canvas.MeasureLabel(text);
    ASSERT_FALSE(size.isEmpty());
    // A box smaller than the image, centred on (40, 30), lies wholly inside it: a width of 79
    // covers columns 1 to 79. No stray pixel of the box is then hidden by clipping.
    ASSERT_LT(size.width(), 80);
    ASSERT_LT(size.height(), 60);

    canvas.DrawLabel(text, 40, 30, colour, false);
    const auto spots = Stamped(dib.get(), 0);
    ASSERT_FALSE(spots.empty());
    // Halves are rounded down, as the box is half-open: a width of 15 gives columns 33 to 47.
    const int left = 40 - size.width() / 2;
    const int bottom = 30 - size.height() / 2;
    for (const auto& [c, r] : spots) {
        EXPECT_GE(c, left);
        EXPECT_LT(c, left + size.width());
        EXPECT_GE(r, bottom);
        EXPECT_LT(r, bottom + size.height());
        // Exact equality in all three bytes also rules out blended edge pixels.
        const uint8_t* p = DibStoredRow(dib.get(), r) + 3 * c;
        EXPECT_EQ(p[0], 0x11);
        EXPECT_EQ(p[1], 0x22);
        EXPECT_EQ(p[2], 0x33);
    }
}

TEST(LabelCanvas, XorModeInvertsAndUndoesItself) {
    auto dib = AllocateDib(80, 60, 24);
    // A background that is neither 0 nor 255 tells inversion from plain painting. The stride is
    // 240 bytes, so 240 x 60 bytes are filled.
    std::memset(DibBits(dib.get()), 0x0F, size_t(DibStride(dib.get())) * 60);
    LabelCanvas canvas;
    CreateLabelCanvas(canvas, dib.get());
    canvas.DrawLabel(text, 40, 30, colour, true); // the colour gives way to white
    const auto spots = Stamped(dib.get(), 0x0F);
    ASSERT_FALSE(spots.empty());
    // The last byte of the pixel is red: 0x0F xor 0xFF gives 0xF0. Had the colour been used, it
    // would be 0x0F xor 0x33 = 0x3C.
    for (const auto& [c, r] : spots)
        EXPECT_EQ(Row(dib.get(), r, size_t(3 * c + 3))[3 * c + 2], 0xF0);
    // The second pass flips the same bits again, 0xF0 back to 0x0F, so no spot may remain.
    canvas.DrawLabel(text, 40, 30, colour, true);
    EXPECT_TRUE(Stamped(dib.get(), 0x0F).empty());
}

// Draws the label once in the middle and once centred on pixel (0, 0), then derives the clipped
// result from the whole one, so no glyph shape has to be written down here.
TEST(LabelCanvas, LabelAtTheBottomLeftCornerKeepsItsUpperRightQuarter) {
    auto whole = AllocateDib(80, 60, 24);
    LabelCanvas canvas;
    CreateLabelCanvas(canvas, whole.get());
    const QSize size = canvas.MeasureLabel(text);
    const int hw = size.width() / 2;
    const int hh = size.height() / 2;
    canvas.DrawLabel(text, 40, 30, colour, false);
    // The whole label, relative to its lower-left corner.
    std::set<Spot> label;
    for (const auto& [c, r] : Stamped(whole.get(), 0))
        label.insert({c - (40 - hw), r - (30 - hh)});

    auto corner = AllocateDib(80, 60, 24);
    LabelCanvas cornerCanvas;
    CreateLabelCanvas(cornerCanvas, corner.get());
    cornerCanvas.DrawLabel(text, 0, 0, colour, false);

    std::set<Spot> expected;
    bool somethingClipped = false;
    for (const auto& [c, r] : label) {
        // Centred on (0, 0) the box starts at (-hw, -hh), so only spots at or beyond the half
        // sizes land in the image. With hw = 8, label column 10 lands in column 2 and column 5 is
        // lost.
        if (c >= hw && r >= hh)
            expected.insert({c - hw, r - hh});
        else
            somethingClipped = true;
    }
    ASSERT_TRUE(somethingClipped) << "the label must reach into the clipped quarters";
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Stamped(corner.get(), 0), expected);
}

TEST(LabelCanvas, DeepColourTargetsTakeScaledSamples) {
    auto plain = AllocateDib(80, 60, 24);
    auto deep = AllocateDib(80, 60, 36);
    LabelCanvas a, b;
    CreateLabelCanvas(a, plain.get());
    CreateLabelCanvas(b, deep.get());
    ASSERT_FALSE(b.IsEmpty());
    a.DrawLabel(text, 40, 30, colour, false);
    b.DrawLabel(text, 40, 30, colour, false);
    const auto spots = Stamped(deep.get(), 0);
    EXPECT_EQ(spots, Stamped(plain.get(), 0));
    for (const auto& [c, r] : spots) {
        const uint8_t* p = DibStoredRow(deep.get(), r) + 6 * c;
        // At 36 bits a channel has 12 bits, so an 8-bit value is multiplied by 16: 0x11 becomes
        // 0x110. The order stays blue, green, red.
        EXPECT_EQ(Samples16({0x110, 0x220, 0x330}), std::vector<uint8_t>(p, p + 6));
    }
}

TEST(LabelCanvas, UnsuitableTargetsLeaveAnEmptyCanvas) {
    // Palette depths and 32 bits are turned down, yet the canvas must still accept drawing and
    // measuring calls.
    for (int bits : {1, 8, 32}) {
        auto dib = AllocateDib(20, 20, bits);
        LabelCanvas canvas;
        CreateLabelCanvas(canvas, dib.get());
        EXPECT_TRUE(canvas.IsEmpty()) << bits;
        canvas.DrawLabel(text, 10, 10, colour, false); // does nothing
        EXPECT_TRUE(canvas.MeasureLabel(text).isEmpty());
    }
    LabelCanvas none;
    CreateLabelCanvas(none, nullptr);
    EXPECT_TRUE(none.IsEmpty());

    auto dib = AllocateDib(20, 20, 24);
    LabelCanvas canvas;
    CreateLabelCanvas(canvas, dib.get());
    // Here the canvas is usable and the text is empty, so the image has to stay untouched.
    canvas.DrawLabel(u"", 10, 10, colour, false);
    EXPECT_TRUE(Stamped(dib.get(), 0).empty());
}

TEST(LabelCanvas, TextStandsUprightInStoredRows) {
    // An underscore lies in the lower half of its box; stored row 0 is the
    // image's bottom row, so its pixels sit in the lower stored rows.
    auto dib = AllocateDib(80, 60, 24);
    LabelCanvas canvas;
    CreateLabelCanvas(canvas, dib.get());
    const QSize size = canvas.MeasureLabel(u"_");
    canvas.DrawLabel(u"_", 40, 30, colour, false);
    const auto spots = Stamped(dib.get(), 0);
    ASSERT_FALSE(spots.empty());
    // With a height of 20 the box starts at stored row 20 and the underscore must stay below row
    // 30. Drawn upside down, it would land in the upper half.
    const int bottom = 30 - size.height() / 2;
    for (const auto& [c, r] : spots)
        EXPECT_LT(r, bottom + size.height() / 2) << c;
}
