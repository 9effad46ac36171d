// The grid preset manager's rules: which buttons a selection enables, moves, names and the
// line-width rows.
#include "view/GridPresetEdit.h"

#include <gtest/gtest.h>

namespace {

// Each preset gets one line whose position is 10 plus its starting index, read before the push.
// The position therefore still tells where a preset came from after it has moved.
std::vector<GridPreset> Presets(std::initializer_list<const char*> names)
{
    std::vector<GridPreset> out;
    for (const char* n : names)
        out.push_back(
            GridPreset{QString::fromLatin1(n), {GridLine{1, int32_t(out.size()) + 10, 0}}});
    return out;
}

TEST(GridPresetEdit, ButtonsFollowTheSelection)
{
    // Selection -1 means none, and 3 of 3 is one past the end. Both must disable all four buttons,
    // while a lone preset can be renamed and removed but not moved.
    struct Case {
        size_t count;
        int selected;
        bool rename, remove, up, down;
    } const cases[] = {
        {0, -1, false, false, false, false}, {3, -1, false, false, false, false},
        {1, 0, true, true, false, false},    {3, 0, true, true, false, true},
        {3, 1, true, true, true, true},      {3, 2, true, true, true, false},
        {3, 3, false, false, false, false},
    };
    for (const Case& c : cases) {
        const GridManButtonStates s = GridManButtons(c.count, c.selected);
        EXPECT_EQ(s.rename, c.rename) << c.count << " " << c.selected;
        EXPECT_EQ(s.remove, c.remove) << c.count << " " << c.selected;
        EXPECT_EQ(s.moveUp, c.up) << c.count << " " << c.selected;
        EXPECT_EQ(s.moveDown, c.down) << c.count << " " << c.selected;
    }
}

TEST(GridPresetEdit, MovesExchangeNeighboursAndStopAtTheEnds)
{
    auto p = Presets({"a", "b", "c"});
    // The return value is the preset's new index, so the selection can follow it. The order is now
    // a, c, b.
    EXPECT_EQ(MoveGridPreset(p, 2, true), 1);
    EXPECT_EQ(p[1].name, "c");
    EXPECT_EQ(p[1].lines.front().position, 12); // the lines travel with the name
    EXPECT_EQ(p[2].name, "b");
    // A move past either end returns the index it was given and changes nothing, which the next
    // move relies on.
    EXPECT_EQ(MoveGridPreset(p, 0, true), 0);
    EXPECT_EQ(MoveGridPreset(p, 2, false), 2);
    // a changes places with c, giving c, a, b.
    EXPECT_EQ(MoveGridPreset(p, 0, false), 1);
    EXPECT_EQ(p[0].name, "c");
    EXPECT_EQ(p[1].name, "a");
}

TEST(GridPresetEdit, RenameRefusesTakenNames)
{
    const auto p = Presets({"Cells", "Wells", "Factory Settings"});
    // A preset's own current name does not count as taken, so confirming a rename without a change
    // is accepted.
    EXPECT_TRUE(
        GridPresetNameAllowed(p, 0, QStringLiteral("Cells"), QStringLiteral("Factory Settings")));
    EXPECT_FALSE(
        GridPresetNameAllowed(p, 0, QStringLiteral("Wells"), QStringLiteral("Factory Settings")));
    // The last argument is a reserved name. Preset 2 also holds it here, so this refusal alone
    // does not show which of the two rules applied.
    EXPECT_FALSE(GridPresetNameAllowed(p, 0, QStringLiteral("Factory Settings"),
                                       QStringLiteral("Factory Settings")));
    // A preset that already carries that name keeps it.
    EXPECT_TRUE(GridPresetNameAllowed(p, 2, QStringLiteral("Factory Settings"),
                                      QStringLiteral("Factory Settings")));
    EXPECT_TRUE(
        GridPresetNameAllowed(p, 1, QStringLiteral("Plates"), QStringLiteral("Factory Settings")));
}

TEST(GridPresetEdit, WidthRowsMapToStoredPens)
{
    // Row 0 is the one-pixel pen stored as 0; rows 1 and 2 store the widths 2 and 3.
    const std::pair<int, int> rowPixel[] = {{0, 0}, {1, 2}, {2, 3}};
    // Both directions are checked, so a stored width comes back to the row it was chosen from.
    for (const auto& [row, pixel] : rowPixel) {
        EXPECT_EQ(GridPixelFromWidthRow(row), pixel);
        EXPECT_EQ(GridWidthRowFromPixel(pixel), row);
    }
    // None of these rows stores 1, so the value shares row 0 and would be written back as 0.
    EXPECT_EQ(GridWidthRowFromPixel(1), 0); // an old one-pixel value
}

} // namespace
