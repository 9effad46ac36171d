// Labels, check-box parents and radio groups of the tree-options control.
#include "ui/TreeOptionsText.h"

#include <gtest/gtest.h>

// The separator is two characters, colon and blank, and the split is at its first occurrence, so a
// value may contain it again: "Path: C: drive" gives "C: drive".
TEST(TreeOptionsText, ValuesLiveAfterTheFirstSeparator)
{
    const QString sep = QStringLiteral(": ");
    EXPECT_EQ(TreeGetEditText("Port: 80", sep), "80");
    EXPECT_EQ(TreeGetEditText("Path: C: drive", sep), "C: drive");
    EXPECT_EQ(TreeGetEditText("No value", sep), "");
    EXPECT_EQ(TreeSetEditText("Port: 80", sep, "8080"), "Port: 8080");
    // A label without a separator reads as an empty value, yet setting one appends separator and
    // value.
    EXPECT_EQ(TreeSetEditText("No value", sep, "1"), "No value: 1");
    EXPECT_EQ(TreeStripValueText("Port: 80", sep), "Port");
    EXPECT_EQ(TreeStripValueText("No value", sep), "No value");
}

TEST(TreeOptionsText, ValueForms)
{
    // The digits run red, green, blue: 18, 171, 205 are 12, AB, CD. COLORREF keeps red in its low
    // byte, so printing the raw number would reverse them.
    EXPECT_EQ(TreeColourValueText(RGB(18, 171, 205)), "&12ABCD");
    EXPECT_EQ(TreeColourValueText(RGB(0, 0, 0)), "&000000");
    EXPECT_EQ(TreeIpAddressText(0xC0A80101u), "192.168.1.1");
    EXPECT_EQ(TreeEditDisplayText("first\r\nsecond"), "first...");
    EXPECT_EQ(TreeEditDisplayText("one line"), "one line");
    struct Case {
        const char* text;
        int32_t value;
    };
    // Leading blanks and a sign are accepted, reading stops at the first other character, and no
    // digits give 0. Values beyond 32 bits are clamped, not wrapped.
    const Case ints[] = {{"42", 42},
                         {"  -7x", -7},
                         {"+3", 3},
                         {"", 0},
                         {"abc", 0},
                         {"9999999999", INT32_MAX},
                         {"-9999999999", INT32_MIN}};
    for (const Case& c : ints)
        EXPECT_EQ(TreeParseInt(c.text), c.value) << c.text;
}

TEST(TreeOptionsText, ParentCheckFollowsItsChildren)
{
    EXPECT_EQ(ComputeParentCheck({false, false}).checked, false);
    // A mixed set of children reports both flags, so checked alone does not mean that all are
    // checked.
    EXPECT_EQ(ComputeParentCheck({true, false}).checked, true);
    EXPECT_EQ(ComputeParentCheck({true, false}).semiChecked, true);
    EXPECT_EQ(ComputeParentCheck({true, true}).semiChecked, false);
}

TEST(TreeOptionsText, RadioGroups)
{
    // heading, radio, radio, radio, heading, radio
    const std::vector<RadioSlot> group = {{true, false}, {true, true}, {true, false}};
    const auto set = ApplyRadioIndex(group, 2);
    EXPECT_FALSE(set[1].selected);
    EXPECT_TRUE(set[2].selected);
    for (const RadioSlot& r : ApplyRadioIndex(group, 5)) // beyond the last: all cleared
        EXPECT_FALSE(r.selected);
    // The walk stops at the first child that is not a radio.
    const auto stopped = ApplyRadioIndex({{true, true}, {false, false}, {true, false}}, 2);
    // Index 2 would be the last slot, but slot 1 ends the walk, so that slot is never selected.
    EXPECT_TRUE(stopped[0].selected == false && stopped[2].selected == false);

    EXPECT_EQ(FindRadioIndex(group), 1);
    // The count restarts after a child that is not a radio.
    EXPECT_EQ(FindRadioIndex({{true, false}, {false, false}, {true, false}, {true, true}}), 1);
    EXPECT_FALSE(FindRadioIndex({{true, false}, {true, false}}).has_value());
}
