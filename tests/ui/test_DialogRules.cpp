// Rules of the small dialogs: resolution input, DPI input, wait countdown, compare choice,
// export options and names.
#include "ui/DialogRules.h"

#include <gtest/gtest.h>

#include <cfloat>

// Calls the rule functions of several small dialogs with plain values, without creating a dialog.
// Most tests loop over a table of inputs and expected outcomes and stream the input into the
// failure message, so a failing row can be recognised. The tests share no fixture or state, so
// their order does not matter.
TEST(ResolutionDialog, CustomValuesConvertToPixelsPerMetre)
{
    // separator is the decimal separator handed to the parser. resolution is compared only for
    // rows expecting Ok, so the 0 in the refused rows is a filler.
    struct Case {
        const char* text;
        double unitsPerMetre;
        QChar separator;
        ResInput result;
        double resolution;
    };
    // The unit factor matters for the range check: "3.4e38" alone still fits a float, but times 10
    // it becomes 3.4e39 and is refused. For Ok rows the stored value is number times factor, as in
    // 2.5 x 1000 = 2500.
    const Case cases[] = {
        {"2.5", 1000, u'.', ResInput::Ok, 2500},    // 2.5 px/mm
        {"  2.5 ", 1000, u'.', ResInput::Ok, 2500}, // trimmed
        {"2,5", 1000, u',', ResInput::Ok, 2500},    // the user's separator
        {"0", 1000, u'.', ResInput::Ok, 0},
        {"-1", 1000, u'.', ResInput::Ok, 0},         // negative values store 0
        {"1e-45", 1, u'.', ResInput::OutOfRange, 0}, // below the single-precision range
        {"1e39", 1, u'.', ResInput::OutOfRange, 0},  // above it
        {"3.4e38", 10, u'.', ResInput::OutOfRange, 0},
        {"", 1000, u'.', ResInput::NotANumber, 0},
        {"2.5 px", 1000, u'.', ResInput::NotANumber, 0},
        {"nan", 1000, u'.', ResInput::NotANumber, 0}, // the C library would take it
        {"inf", 1000, u'.', ResInput::NotANumber, 0},
        {"2.5", 1000, u',', ResInput::Ok, 2500},         // a point where it cannot be misread
        {"1.234", 1000, u',', ResInput::NotANumber, 0},  // a thousand to a German reader
        {"1,234", 1000, u'.', ResInput::NotANumber, 0},  // never 1234
        {"1,234.5", 1000, u'.', ResInput::NotANumber, 0},
    };
    for (const Case& c : cases) {
        const ResParse r =
            ParseCustomResolution(QString::fromUtf8(c.text), c.unitsPerMetre, c.separator);
        EXPECT_EQ(r.result, c.result) << c.text;
        if (c.result == ResInput::Ok) {
            EXPECT_DOUBLE_EQ(r.resolution, c.resolution) << c.text;
        }
    }
    EXPECT_EQ(FormatPixelsPerUnit(2500, 1000, 3, u','), "2,500");
    // Doubles just above 1.0 are about 2.2e-16 apart. Adding 1e-15 therefore gives a different
    // number, while adding 1e-16 rounds back to exactly 1.0 and leaves nothing to detect.
    EXPECT_TRUE(ResolutionChanged(1.0, 1.0 + 1e-15));
    EXPECT_FALSE(ResolutionChanged(1.0, 1.0 + 1e-16));
}

TEST(ResolutionDialog, UnitItemsStopAtTheFirstUnusedUnitAndTheStoredItemIsClamped)
{
    std::vector<ResUnit> units(30);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = {QStringLiteral("u%1").arg(i), QStringLiteral("a%1").arg(i), 1.0, true};
    // All 30 units are in use, yet the list leaves out index 0 and ends after 23 entries.
    EXPECT_EQ(ResUnitItems(units).size(), 23); // units 1..23
    // One unused unit cuts off everything behind it: units 11 to 29 are still in use but no longer
    // appear.
    units[10].inUse = false;
    const QStringList items = ResUnitItems(units);
    ASSERT_EQ(items.size(), 9); // units 1..9
    EXPECT_EQ(items.front(), "u1 (a1)");
    // A stored number outside the list moves to the nearest end: with 9 items, 99 selects row 8
    // and -4 selects row 0. An empty list has no row to select, hence -1.
    EXPECT_EQ(ResInitialUnitItem(99, 9), 8);
    EXPECT_EQ(ResInitialUnitItem(-4, 9), 0);
    EXPECT_EQ(ResInitialUnitItem(3, 0), -1);
}

TEST(DpiDialog, ReadsUnsignedNumbersThatFitTheRecord)
{
    struct Case {
        const char* text;
        std::optional<int32_t> dpi;
    };
    // An empty optional means the text is refused. 2147483647 is the largest int32_t, and one more
    // is refused instead of wrapping. Leading blanks are accepted, a blank between digits is not.
    const Case cases[] = {{"300", 300},       {"  72", 72}, {"0", 0},    {"2147483647", INT32_MAX},
                          {"2147483648", {}}, {"-5", {}},   {"12x", {}}, {"", {}},
                          {"1 2", {}}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseDpiText(QString::fromUtf8(c.text)), c.dpi) << c.text;
}

TEST(WaitDialog, CountsWholeSecondsAndEndsAfterTheWait)
{
    // Whole seconds are cut, not rounded: 2500 ms counts as 2.
    EXPECT_EQ(WaitInitialText(2500), "2");
    EXPECT_EQ(WaitTickText(2500, 1000), "1/2");
    EXPECT_EQ(WaitTickText(2500, 2001), "2/2");
    EXPECT_FALSE(WaitEnds(2500, 2001));
    // Reaching the nominal 2500 ms does not end the wait yet. Counted in whole seconds, 2 of 2 is
    // still running, while 3002 ms is 3 of 2 and over.
    EXPECT_FALSE(WaitEnds(2500, 2500));
    EXPECT_TRUE(WaitEnds(2500, 3002));
}

TEST(CompareDialog, TwoOrFourImagesAndATallerListForManyEntries)
{
    // The index is the number passed to CompareOkEnabled. 1 and 3 are accepted, which together
    // with the current view makes two or four images.
    const bool enabled[] = {false, true, false, true, false, false};
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(CompareOkEnabled(n), enabled[n]) << n;
    EXPECT_EQ(CompareListHeight(12, 240), 240);
    EXPECT_EQ(CompareListHeight(13, 240), 260); // 13 x 240 / 12
    // In proportion, 40 entries would need 800, but the height stops at 240 x 13 / 10 = 312.
    EXPECT_EQ(CompareListHeight(40, 240), 312); // at most 13/10
    EXPECT_EQ(CompareTipText("Compare %s with:", "a.tif"), "Compare a.tif with:");
}

TEST(CompareCommand, CandidatesHaveTheCurrentSize)
{
    const CompareView current{1, true, false, 640, 480};
    const CompareView live{9, true, true, 0, 0};
    const std::vector<CompareView> images = {{1, true, false, 640, 480}, // the current view itself
                                             {2, true, false, 640, 480},
                                             {3, true, false, 800, 600},
                                             {4, false, false, 640, 480},
                                             {5, true, false, 640, 480}};
    // The live view comes first although its own record says 0 x 0, because its size is taken from
    // the two numbers passed in. View 3 drops out by size, and view 4 by its false first flag
    // despite a matching size.
    EXPECT_EQ(CompareCandidateIds(current, &live, false, 640, 480, images),
              (std::vector<int>{9, 2, 5}));
    EXPECT_EQ(CompareCandidateIds(current, &live, true, 640, 480, images),
              (std::vector<int>{2, 5}));
    // The live image is now 800 x 600 while the current view stays 640 x 480, so the live view no
    // longer qualifies.
    EXPECT_EQ(CompareCandidateIds(current, &live, false, 800, 600, images),
              (std::vector<int>{2, 5}));
    EXPECT_TRUE(
        CompareCandidateIds({1, false, false, 0, 0}, &live, false, 640, 480, images).empty());
    // A live view compares at the live image's size.
    EXPECT_EQ(CompareCandidateIds(live, &live, false, 800, 600, images), (std::vector<int>{3}));
    EXPECT_FALSE(CompareCommandEnabled(live, true, 3));
    EXPECT_TRUE(CompareCommandEnabled(current, true, 1));
    EXPECT_FALSE(CompareCommandEnabled(current, false, 0));
}

TEST(ExportOptions, ProfileValuesAreClampedAndSizesUseIntegerArithmetic)
{
    EXPECT_EQ(ClampExportZoom(10), 25);
    EXPECT_EQ(ClampExportZoom(1000), 400);
    EXPECT_EQ(ClampExportZoom(150), 150);
    EXPECT_EQ(ClampExportWeight(-1), 0);
    EXPECT_EQ(ClampExportWeight(7), 2);
    EXPECT_EQ(ExportOptionsBaseSize(1000), 15);     // 1000 x 16 / 1024
    EXPECT_EQ(ManualCountExportBaseSize(1000), 97); // 1000 x 100 / 1024
    // 15 x 150 / 100 is 22.5, and integer division cuts it to 22.
    EXPECT_EQ(EffectiveFontSize(150, 15), 22);
}

TEST(NameAndFileNames, BlanksAreNoNameAndNineCharactersAreRefused)
{
    EXPECT_FALSE(NameOkEnabled(true, "   "));
    EXPECT_TRUE(NameOkEnabled(true, " a "));
    EXPECT_TRUE(NameOkEnabled(false, ""));
    // Each character is placed between two letters, for example "a<b", so it is found inside a
    // name and not just at an end.
    for (QChar c : QStringLiteral("<>:\"/\\|?*"))
        EXPECT_TRUE(HasIllegalFileNameChar(QStringLiteral("a%1b").arg(c))) << int(c.unicode());
    EXPECT_FALSE(HasIllegalFileNameChar("image (2).tif"));
}
