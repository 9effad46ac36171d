// Checking, adding and deleting user length units on a copy of the table.
#include "measure/layers/UnitEditing.h"

#include <gtest/gtest.h>

namespace {

// Returns a copy whose user slots are empty, so units that other tests left in the shared table do
// not count as duplicates or take up room.
LengthUnitTable Predefined()
{
    // Must run before the copy, because the duplicate checks compare with the texts of the
    // predefined units.
    FillPredefinedUnitTexts();
    LengthUnitTable t = LengthUnits;
    for (size_t i = kPredefinedUnits; i < t.size(); ++i)
        t[i] = LengthUnit{};
    return t;
}

} // namespace

// A user unit is added first, so names and symbols are checked against both kinds of units. Case
// does not matter: "MM" meets the predefined mm, "FUR" the added fur.
TEST(UnitEditing, NewUnitRules)
{
    LengthUnitTable t = Predefined();
    ASSERT_TRUE(
        AddUserUnit(t, QStringLiteral("Furlong"), QStringLiteral("fur"), 0.004970969537898672));
    // Each refusal names a text key and the control it belongs to: 1039 goes with the name, 1050
    // with the symbol, 1041 with the ratio. The ratio must be a whole number text, so "1x" fails,
    // and must lie strictly between 1e-36 and 1e36.
    const struct {
        const char* name;
        const char* symbol;
        const char* ratio;
        const char* key; // empty: accepted
        int control;
    } cases[] = {
        {"Chain", "ch", "0.0497", "", 0},
        {"  ", "ch", "1", "ids_errnullname", 1039},
        {"Chain", "", "1", "ids_unitsymbol", 1050},
        {"Chain", "ch", "", "ids_invalidratio", 1041},
        {"Chain", "ch", "1x", "ids_invalidratio", 1041},
        {"Chain", "ch", "1e36", "ids_invalidratio", 1041},
        {"Chain", "ch", "1e-36", "ids_invalidratio", 1041},
        {"Chain", "ch", "-2", "ids_invalidratio", 1041},
        {"furlong", "x", "1", "ids_sameunit", 1039},
        {"Chain", "MM", "1", "ids_samesymbol", 1050},
        {"Chain", "FUR", "1", "ids_samesymbol", 1050},
    };
    for (const auto& c : cases) {
        const auto r = CheckNewUnit(QString::fromLatin1(c.name), QString::fromLatin1(c.symbol),
                                    QString::fromLatin1(c.ratio), t, true);
        if (!*c.key) {
            EXPECT_FALSE(r.has_value()) << c.name << " " << c.symbol << " " << c.ratio;
            continue;
        }
        // An assertion that ends the test, since the next lines read through the optional.
        ASSERT_TRUE(r.has_value()) << c.name << " " << c.symbol << " " << c.ratio;
        EXPECT_EQ(r->key, QString::fromLatin1(c.key));
        EXPECT_EQ(r->control, c.control);
    }
    // Lengths: 63 name and 15 symbol characters pass, one more is refused.
    EXPECT_FALSE(CheckNewUnit(QString(63, u'n'), QString(15, u's'), QStringLiteral("1"), t, true));
    // The unit file's record gives the name 64 characters and the symbol 16, so the longest
    // accepted texts leave one character free for the terminating zero.
    EXPECT_EQ(
        CheckNewUnit(QString(64, u'n'), QStringLiteral("s"), QStringLiteral("1"), t, true)->key,
        QStringLiteral("ids_nametolong"));
    EXPECT_EQ(
        CheckNewUnit(QStringLiteral("n"), QString(16, u's'), QStringLiteral("1"), t, true)->key,
        QStringLiteral("ids_symboltolong"));
    // Without the uniqueness checks a duplicate name passes.
    EXPECT_FALSE(CheckNewUnit(QStringLiteral("furlong"), QStringLiteral("x"), QStringLiteral("1"),
                              t, false));
}

// Filling every free slot names the unit in slot i "u" plus i, which lets the checks below see
// where each unit ends up after a deletion.
TEST(UnitEditing, AddUntilFullAndDeleteKeepsCurrentUnit)
{
    LengthUnitTable t = Predefined();
    for (int i = kPredefinedUnits; i < kLengthUnitSlots; ++i)
        ASSERT_TRUE(
            AddUserUnit(t, QStringLiteral("u%1").arg(i), QStringLiteral("s%1").arg(i), 2.0));
    EXPECT_FALSE(AddUserUnit(t, QStringLiteral("more"), QStringLiteral("m2"), 2.0));

    const struct {
        int32_t current, row;
        bool deleted;
        int32_t currentAfter;
    } cases[] = {
        {12, 10, true, 11}, // a unit before the current one: same unit, index one less
        {12, 12, true, 0},  // the current unit itself: pixels
        {10, 12, true, 10}, // after the current one: unchanged
        {4, 3, false, 4},   // predefined units stay
    };
    for (const auto& c : cases) {
        // Every case starts from the full table, so the deletions do not add up.
        LengthUnitTable copy = t;
        int32_t current = c.current;
        EXPECT_EQ(DeleteUserUnit(copy, current, c.row), c.deleted) << c.row;
        EXPECT_EQ(current, c.currentAfter) << c.row;
        if (c.deleted) {
            // The units behind the deleted one move down a slot: after deleting row 10, row 10
            // holds u11 and the last slot is free.
            EXPECT_EQ(UnitText(copy[size_t(c.row)].name, 64), QStringLiteral("u%1").arg(c.row + 1));
            EXPECT_EQ(copy[kLengthUnitSlots - 1].inUse, 0);
        }
    }
}
