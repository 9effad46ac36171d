// The image panes of the status bar, the tool-mode crosshair, the tool command table and the
// divided grid's cell size.
#include "view/CrosshairLines.h"
#include "view/DivideInput.h"
#include "view/StatusTexts.h"
#include "view/ToolCommands.h"

#include <gtest/gtest.h>

// Runs tables of inputs through the view's small helpers: status bar texts, crosshair lines, tool
// command lookups and the parser for the divided grid's cell size. The scale texts draw everything
// but the scale itself from a PixelScaleTextSetup. A typed cell size goes through
// ParseDivideInput, and its result through DividedGridLine into a grid line. Each test builds its
// own inputs, so their order does not matter.
TEST(StatusTexts, PixelScale)
{
    const std::vector<PixelScaleMagnification> table = {{QStringLiteral("4x"), 800},
                                                        {QStringLiteral("10x"), 2000},
                                                        {QString(), 0},
                                                        {QStringLiteral("hidden"), 3000}};
    struct Case {
        double scale;
        double ratio;
        const char* unit;
        int decimals;
        const char* expected;
    };
    // A positive ratio divides the scale, 2000 / 1000 = 2.00 p/mm; with 0 or -1 the text stays in
    // pixels per metre. The name appears only when a table entry has the same resolution, hence
    // none for 2500. A scale of zero or less gives the notAvailable text.
    const Case cases[] = {
        {2000, 1000, "mm", 2, "10x: 2.00 p/mm"},
        {2500, 1000, "mm", 3, "2.500 p/mm"},
        {2000, -1, "", 1, "10x: 2000.0 p/m"},
        {1234.5, 0, "", 0, "1234 p/m"},
        {3000, -1, "", 0, "3000 p/m"}, // entries after the empty name are not searched
        {0, 1000, "mm", 2, "N/A"},
        {-5, 1000, "mm", 2, "N/A"},
    };
    for (const Case& c : cases) {
        PixelScaleTextSetup setup;
        setup.unitRatio = c.ratio;
        setup.unitAbbreviation = QString::fromLatin1(c.unit);
        setup.decimals = c.decimals;
        setup.magnifications = table;
        setup.notAvailable = QStringLiteral("N/A");
        EXPECT_EQ(PixelScaleStatusText(c.scale, setup), QString::fromLatin1(c.expected)) << c.scale;
    }
}

// Two entries of the table share a resolution: the one chosen in the magnification box names
// the scale; with neither chosen the text gives no name rather than a guess.
TEST(StatusTexts, PixelScaleOfEntriesSharingAResolution)
{
    const std::vector<PixelScaleMagnification> table = {{QStringLiteral("4x"), 800},
                                                        {QStringLiteral("10x dry"), 2000},
                                                        {QStringLiteral("10x oil"), 2000}};
    // The active value is an index into the table and counts only if that entry has the scale
    // asked for. At 2000, index 0 points to the 800 entry and two others match, so no name is
    // given; at 800 the single match wins even with index 2 active.
    const struct {
        double scale;
        int32_t active;
        const char* expected;
    } cases[] = {
        {2000, 2, "10x oil: 2.00 p/mm"}, {2000, 1, "10x dry: 2.00 p/mm"},
        {2000, -1, "2.00 p/mm"},         {2000, 0, "2.00 p/mm"},
        {800, 2, "4x: 0.80 p/mm"},       {800, -1, "4x: 0.80 p/mm"},
    };
    for (const auto& c : cases) {
        // The decimals are left at their default, which the expected texts pin to two.
        PixelScaleTextSetup setup;
        setup.unitRatio = 1000;
        setup.unitAbbreviation = QStringLiteral("mm");
        setup.magnifications = table;
        setup.activeMagnification = c.active;
        EXPECT_EQ(PixelScaleStatusText(c.scale, setup), QString::fromLatin1(c.expected))
            << c.scale << " active " << c.active;
    }
}

TEST(StatusTexts, ZoomSizeSelectionAndBitCount)
{
    EXPECT_EQ(ZoomStatusText("Zoom", 1, 3), "Zoom: 33%");
    EXPECT_EQ(ZoomStatusText("Zoom", 3, 2), "Zoom: 150%");
    EXPECT_EQ(SizeStatusText(640, 480, "x"), "640 x 480");
    // The corners are rounded before subtracting: 51 - 10 = 41 and 60 - 21 = 39. Rounding the size
    // of 40.1 x 39.8 instead would give 40 x 40.
    EXPECT_EQ(SelectionStatusText(QRectF(QPointF(10.4, 20.6), QPointF(50.5, 60.4)), "Sel", "x"),
              "Sel: 41 x 39");
    EXPECT_EQ(BitCountStatusText("Bpp", 48), "Bpp: 48");
}

TEST(CrosshairLines, GapSetting)
{
    const QRect client(0, 0, 200, 100);
    // A negative gap means no lines at all, while 0 means one line each way, ending on the last
    // pixel inside the client area (199 and 99).
    EXPECT_TRUE(CrosshairLines({50, 40}, client, -1).empty());
    EXPECT_EQ(CrosshairLines({50, 40}, client, 0),
              (std::vector<QLine>{QLine(50, 0, 50, 99), QLine(0, 40, 199, 40)}));
    const std::vector<QLine> pairs = CrosshairLines({50, 40}, client, 3);
    ASSERT_EQ(pairs.size(), 4u);
    // With a gap of 3 each line becomes two, 3 pixels either side of the point: x 47 and 53, y 37
    // and 43. The vertical pair comes first.
    EXPECT_EQ(pairs[1].x1() - pairs[0].x1(), 6);
    EXPECT_EQ(pairs[3].y1() - pairs[2].y1(), 6);
    EXPECT_EQ(pairs[0], QLine(47, 0, 47, 99));
    EXPECT_EQ(pairs[2], QLine(0, 37, 199, 37));
}

TEST(ToolCommands, KindsAndGroups)
{
    // Ids 31019 and 31020 map to 20 and 19, in falling order, so a kind cannot be computed as an
    // offset from the id.
    const std::pair<uint32_t, int32_t> kinds[] = {
        {30864, 1}, {30851, 3}, {31019, 20}, {31020, 19}, {31622, 31}, {31474, 26}, {31572, 37}};
    for (const auto& [id, kind] : kinds)
        EXPECT_EQ(ToolCommandKind(id), kind) << id;
    EXPECT_EQ(ToolCommandKind(30856), std::nullopt); // a group button picks no kind

    // The answer has three states: true or false for a group button, and nullopt for an id that is
    // no group, such as the plain tool command 30864.
    for (int32_t k : {7, 31, 32})
        EXPECT_EQ(ToolGroupHoldsKind(30856, k), true) << k;
    EXPECT_EQ(ToolGroupHoldsKind(30856, 6), false);
    EXPECT_EQ(ToolGroupHoldsKind(1261, 25), true);
    EXPECT_EQ(ToolGroupHoldsKind(30864, 1), std::nullopt);
}

TEST(DivideInput, PixelsAndLengths)
{
    struct Case {
        const char* text;
        bool byPixels;
        double ratio;
        DivideInputResult result;
        int32_t pixels;
        double length;
    };
    // Pixel counts run from 2 to 32767, and spaces around them are accepted. Lengths must be above
    // zero and are divided by the ratio: 5 / 1000 = 0.005. Text with a unit is Invalid, whereas a
    // number beyond the limits is OutOfRange.
    const Case cases[] = {
        {"1", true, 1, DivideInputResult::OutOfRange, 0, 0},
        {"2", true, 1, DivideInputResult::Ok, 2, 0},
        {" 32767 ", true, 1, DivideInputResult::Ok, 32767, 0},
        {"32768", true, 1, DivideInputResult::OutOfRange, 0, 0},
        {"12px", true, 1, DivideInputResult::Invalid, 0, 0},
        {"", true, 1, DivideInputResult::Invalid, 0, 0},
        {"5", false, 1000, DivideInputResult::Ok, 0, 0.005},
        {"5mm", false, 1000, DivideInputResult::Invalid, 0, 0},
        {"0", false, 1000, DivideInputResult::OutOfRange, 0, 0},
        {"-3", false, 1000, DivideInputResult::OutOfRange, 0, 0},
        {"1e40", false, 1, DivideInputResult::OutOfRange, 0, 0},
    };
    for (const Case& c : cases) {
        const DivideInput in = ParseDivideInput(QString::fromLatin1(c.text), c.byPixels, c.ratio);
        EXPECT_EQ(in.result, c.result) << c.text;
        // The sizes in the failing rows are only fillers and are not compared.
        if (in.result != DivideInputResult::Ok)
            continue;
        // Both fields are checked in either mode: the one not in use must be 0.
        EXPECT_EQ(in.pixels, c.pixels) << c.text;
        EXPECT_DOUBLE_EQ(in.length, c.length) << c.text;
    }
}

TEST(DivideInput, LineHoldsTheCellSizeAsTheSpacing)
{
    // The spacing field is what the grid drawing and the stored records read.
    const GridLine px = DividedGridLine(ParseDivideInput("40", true, 1));
    EXPECT_EQ(px.flags, 0x2);
    EXPECT_EQ(px.position, 40);
    const GridLine len = DividedGridLine(ParseDivideInput("5", false, 1000));
    // A cell size given as a length adds bit 0x4 and goes into length instead of position.
    EXPECT_EQ(len.flags, 0x2 | 0x4);
    EXPECT_DOUBLE_EQ(len.length, 0.005);
}
