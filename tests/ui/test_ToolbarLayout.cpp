// The main toolbar's stored arrangement and the texts of commands dropped onto it.
#include "ui/ToolbarLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolbarLayout, WrittenAndReadBack)
{
    const std::vector<ToolbarSlot> layout = {
        {57601, true}, {57603, false}, {0, true}, {30980, true}};
    EXPECT_EQ(ToolbarLayoutText(layout), QStringLiteral("57601,!57603,0,30980"));
    EXPECT_EQ(ParseToolbarLayout(QStringLiteral("57601,!57603,0,30980")), layout);
    EXPECT_EQ(ParseToolbarLayout(QStringLiteral(" 57601 , !57603,0 ,30980")), layout);
}

TEST(ToolbarLayout, DamagedTextFallsBackToTheToolbarsOwnButtons)
{
    for (const char* text : {"", "   ", "57601,,57603", "57601,abc", "57601,-3", "!0", "1e3",
                             "57601,4294967296", "!", "57601,!x", "+5"})
        EXPECT_TRUE(ParseToolbarLayout(QString::fromLatin1(text)).empty()) << text;
    EXPECT_EQ(ParseToolbarLayout(QStringLiteral("4294967295")),
              (std::vector<ToolbarSlot>{{4294967295u, true}}));
}

TEST(ToolbarLayout, StoredStateOneButtonPastTheResource)
{
    const std::vector<uint32_t> resource = {57601, 57603, 0, 30980};
    const struct {
        const char* stored;
        bool dropped;
    } cases[] = {
        {"57601,57603,0,30980,57665", true},
        {"57601,!57603,0,30980,57665", true}, // a hidden button still holds its place
        {"57601,57603,0,30980,0", true},      // the extra place may be a separator
        {"57601,57603,0,30980", false},       // the resource itself
        {"57601,57603,0,30980,57665,57664", false},
        {"57665,57601,57603,0,30980", false}, // the extra button in front
        {"57603,57601,0,30980,57665", false}, // reordered
        {"57601,57603,30980,0,57665", false}, // separator moved
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            IsResourcePlusOneButton(ParseToolbarLayout(QString::fromLatin1(c.stored)), resource),
            c.dropped)
            << c.stored;
    EXPECT_TRUE(IsResourcePlusOneButton({{57665, true}}, {}));
}

TEST(ToolbarLayout, DroppedButtonText)
{
    const struct {
        const char* menu;
        const char* button;
    } cases[] = {
        {"E&xit", "Exit"},
        {"&Customize...", "Customize"},
        {"&Open...\tCtrl+O", "Open"},
        {"Save &As(A)...", "Save As"},
        {"Tools(&T)", "Tools"},
        {"(A)bc", "(A)bc"},        // at the very start it is part of the text
        {"Ab(C)de(F)", "Abde(F)"}, // only the first one goes
        {"Size (x)", "Size (x)"},  // a small letter is no access key
        {"Fish && Chips", "Fish & Chips"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanDroppedButtonText(QString::fromUtf8(c.menu)), QString::fromUtf8(c.button))
            << c.menu;
}

} // namespace
