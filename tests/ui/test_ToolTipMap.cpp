// The toolbar tooltip table: first registration wins, untranslated keys fall back to the
// button text rule.
#include "TestLanguage.h"
#include "ui/ToolTipMap.h"

#include <gtest/gtest.h>

TEST(ToolTipMap, FirstRegistrationDecidesAndMissingTextsAreSkipped)
{
    const auto lang = UseTestLanguage(
        "en",
        {{"en",
          {{"ids_open", "Open an image"}, {"ids_other", "Another text"}, {"ids_empty", ""}}}});
    ClearToolTipsForTest();
    const ToolTipEntry first[] = {
        {100, "ids_open"}, {101, "ids_missing"}, {102, "ids_empty"}, {0, nullptr}};
    const ToolTipEntry second[] = {{100, "ids_other"}, {101, "ids_other"}, {0, nullptr}};
    RegisterToolTips(first);
    RegisterToolTips(second);
    EXPECT_EQ(RegisteredToolTip(100), "Open an image"); // the first toolbar's text stays
    EXPECT_EQ(RegisteredToolTip(101), "Another text");  // the first had no text for it
    EXPECT_FALSE(RegisteredToolTip(102).has_value());   // an empty text is no tooltip
    ClearToolTipsForTest();
}

TEST(ToolTipMap, ButtonTextRule)
{
    ClearToolTipsForTest();
    struct Case {
        uint32_t id;
        const char* text;
        bool menuMode;
        const char* tip; // nullptr: none
    };
    const Case cases[] = {
        {500, "Save &As...\tCtrl+Shift+S", false, "Save As"},
        {501, "&Zoom", false, "Zoom"},
        {502, "", false, nullptr},           // no text: the toolkit's own
        {503, "Save &As...", true, nullptr}, // menu mode: the toolkit's own
        {0, "Pl&ay...", false, "Play"},
    };
    for (const Case& c : cases) {
        const auto tip = ToolBarButtonToolTip(c.id, QString::fromUtf8(c.text), c.menuMode);
        if (c.tip) {
            EXPECT_EQ(tip, QString::fromUtf8(c.tip)) << c.text;
        } else {
            EXPECT_FALSE(tip.has_value()) << c.text;
        }
    }
}
