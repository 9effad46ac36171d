// The count result list's column width memory: fractions stored as little-endian doubles and
// widths made from them, with the margins, the equal share for missing or tiny fractions, the
// narrowest column and the pane too narrow to keep anything.
#include "count/CountColumnWidths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

QByteArray Doubles(std::initializer_list<double> values)
{
    QByteArray out;
    for (double v : values) {
        char b[8];
        std::memcpy(b, &v, 8); // the test machine is little-endian, as the stored form
        out.append(b, 8);
    }
    return out;
}

TEST(CountColumnWidths, NamesTheSetByColumnCount)
{
    EXPECT_EQ(CountColumnWidthsEntry(7), QStringLiteral("CountResult7"));
    EXPECT_EQ(CountColumnWidthsEntry(10), QStringLiteral("CountResult10"));
}

TEST(CountColumnWidths, SavesFractionsOfTheWidthLeftBesideTheMargin)
{
    // 400 client - 16 margin - 17 scroll bar = 367 usable at 96 DPI.
    const auto bytes = CountColumnFractions({367, 0, 100}, 400, 17, 96);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, Doubles({1.0, 0.0, 100.0 / 367.0}));
    // At 192 DPI the margin is 32: 400 - 32 - 17 = 351.
    EXPECT_EQ(*CountColumnFractions({351}, 400, 17, 192), Doubles({1.0}));
    // Usable not above the margin: nothing to store.
    EXPECT_FALSE(CountColumnFractions({10}, 16 + 17 + 16, 17, 96));
    EXPECT_TRUE(CountColumnFractions({10}, 16 + 17 + 17, 17, 96));
}

TEST(CountColumnWidths, RestoresStoredSharesAndFillsWhatIsMissing)
{
    // 600 client - 64 margin - 16 scroll bar = 520 usable.
    struct Case {
        const char* what;
        std::optional<QByteArray> stored;
        int columns;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"stored shares", Doubles({0.5, 0.25, 0.25}), 3, {260, 130, 130}},
        {"rounded to the nearest", Doubles({0.001, 0.0019}), 2, {8, 8}},
        {"a share below 0.001 is an equal share", Doubles({0.0009, 0.5}), 2, {260, 260}},
        {"nothing stored", std::nullopt, 4, {130, 130, 130, 130}},
        {"a set of another count", Doubles({0.5, 0.5}), 3, {173, 173, 173}},
        {"not a number", Doubles({std::nan(""), 0.5}), 2, {260, 260}},
    };
    for (const Case& c : cases) {
        const auto widths = CountColumnWidthsFrom(c.stored, c.columns, 600, 16, 96);
        ASSERT_TRUE(widths) << c.what;
        EXPECT_EQ(*widths, c.widths) << c.what;
    }
}

TEST(CountColumnWidths, KeepsColumnsAtLeastEightPixelsAndNeedsRoom)
{
    // 0.01 of 520 is 5: raised to DPI(8), 8 at 96 DPI and 16 at 192.
    EXPECT_EQ(*CountColumnWidthsFrom(Doubles({0.01}), 1, 600, 16, 96), std::vector<int>{8});
    // At 192 DPI: 600 - 128 - 16 = 456 usable, 0.01 of it is 5, raised to 16.
    EXPECT_EQ(*CountColumnWidthsFrom(Doubles({0.01}), 1, 600, 16, 192), std::vector<int>{16});
    // A pane whose usable width is not above DPI(64) restores nothing.
    EXPECT_FALSE(CountColumnWidthsFrom(std::nullopt, 7, 64 + 16 + 64, 16, 96));
    EXPECT_TRUE(CountColumnWidthsFrom(std::nullopt, 7, 64 + 16 + 65, 16, 96));
}

TEST(CountColumnWidths, AStoredSetComesBackAtTheSameWidth)
{
    // What a divider drag stored is what the next restore sets, at a width where the two
    // margins differ: fractions of 600 - 16 - 16 = 568 applied to 600 - 64 - 16 = 520.
    const auto bytes = CountColumnFractions({284, 142, 142}, 600, 16, 96);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*CountColumnWidthsFrom(bytes, 3, 600, 16, 96), (std::vector<int>{260, 130, 130}));
}

} // namespace
