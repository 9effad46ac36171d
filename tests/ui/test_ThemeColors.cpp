// UI style codes and theme colours: which manager a code installs, the theme colour rules of
// each manager and the black style's own values.
#include "ui/ThemeColors.h"
#include "ui/ThemePalette.h"

#include <gtest/gtest.h>

// Follows a style code from clamping to its visual manager and scheme, then to the colour table,
// and from there to the Qt palette and style sheet. SetActiveUiStyle changes state shared by the
// whole program, which the getters without a code read, so a test selects its style first.
// ThemeColorsFor takes the code directly and needs no selection.
TEST(UiStyle, CodesClampAndSelectTheirManagerAndScheme)
{
    struct Case {
        int32_t code;
        int32_t clamped;
        VisualManagerKind manager;
    };
    // Codes outside 0 to 10 move to the nearest end. UiStyleInfoFor receives the raw code, so -3
    // and 11 must work there without a prior clamp.
    const Case cases[] = {
        {-3, 0, VisualManagerKind::Windows},   {0, 0, VisualManagerKind::Windows},
        {1, 1, VisualManagerKind::Windows7},   {2, 2, VisualManagerKind::VS2008},
        {3, 3, VisualManagerKind::Office2007}, {6, 6, VisualManagerKind::Office2007},
        {7, 7, VisualManagerKind::VS2005},     {8, 8, VisualManagerKind::Office2003},
        {9, 9, VisualManagerKind::OfficeXP},   {10, 10, VisualManagerKind::Base},
        {11, 10, VisualManagerKind::Base},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClampUiStyle(c.code), c.clamped) << c.code;
        EXPECT_EQ(UiStyleInfoFor(c.code).manager, c.manager) << c.code;
    }
    // The four Office 2007 codes pick the schemes in the class library's order.
    EXPECT_EQ(UiStyleInfoFor(3).scheme, Office2007Style::LunaBlue);
    EXPECT_EQ(UiStyleInfoFor(4).scheme, Office2007Style::ObsidianBlack);
    EXPECT_EQ(UiStyleInfoFor(5).scheme, Office2007Style::Aqua);
    EXPECT_EQ(UiStyleInfoFor(6).scheme, Office2007Style::Silver);
    EXPECT_STREQ(UiStyleInfoFor(4).className, "CMFCVisualManagerOffice2007Ex");
}

TEST(ThemeColors, WindowsStyleUsesTheSystemWindowColours)
{
    SetActiveUiStyle(0);
    const ThemeColorTable& t = ActiveThemeColors();
    EXPECT_EQ(GetThemeBkColor(), t.window);
    EXPECT_EQ(GetThemeTextColor(), t.windowText);
    EXPECT_FALSE(IsBlackStyleActive());
    // CLR_NONE means "no colour" and differs from black, which is 0, so a caller can tell that the
    // black style has nothing to contribute.
    EXPECT_EQ(GetBlackStyleBkColor(), CLR_NONE);
    EXPECT_EQ(GetBlackStyleTextColor(), CLR_NONE);
    EXPECT_NE(t.barLight, t.barDark); // the Windows manager keeps its bar gradient
}

TEST(ThemeColors, OfficeSchemesTakeTheirColoursAndFlatBarsButOnlyBlackIsBlack)
{
    // Code 4 is missing because it is the black scheme, whose different expectations follow after
    // the loop.
    for (int32_t code : {3, 5, 6}) {
        SetActiveUiStyle(code);
        // Fetched again in each round, after the style has been selected, so the checks read the
        // table of the current code.
        const ThemeColorTable& t = ActiveThemeColors();
        EXPECT_EQ(GetThemeBkColor(), t.mainClientArea) << code;
        EXPECT_EQ(GetThemeTextColor(), t.menuText) << code;
        EXPECT_EQ(t.barDark, t.barLight) << code;
        EXPECT_EQ(t.taskPane, GetThemeBkColor()) << code;
        EXPECT_FALSE(IsBlackStyleActive()) << code;
        EXPECT_EQ(GetBlackStyleBkColor(), CLR_NONE) << code;
        EXPECT_NE(StatusBarProgressColor(), RGB(120, 120, 120)) << code;
    }
    SetActiveUiStyle(UiStyleObsidianBlack);
    const ThemeColorTable& t = ActiveThemeColors();
    EXPECT_TRUE(IsBlackStyleActive());
    // Zero is RGB(0, 0, 0), a real colour here and not the "none" value the other styles return.
    EXPECT_EQ(GetBlackStyleBkColor(), 0u);
    EXPECT_EQ(GetBlackStyleTextColor(), GetThemeTextColor());
    EXPECT_EQ(StatusBarProgressColor(), RGB(120, 120, 120));
    EXPECT_EQ(t.captionActive, RGB(16, 16, 16));
    EXPECT_EQ(t.captionInactive, GetThemeBkColor());
    EXPECT_EQ(t.headerStart, GetThemeBkColor());
    EXPECT_EQ(t.headerFinish, GetThemeBkColor());
    EXPECT_EQ(t.headerHighlight, RGB(16, 16, 16));
    EXPECT_EQ(t.toolbarDisabled, 0u);
    // The flag chooses between two backgrounds: the theme background for true and the table's face
    // colour for false.
    EXPECT_EQ(GetPropertyGridGroupColor(true), GetThemeBkColor());
    EXPECT_EQ(GetPropertyGridGroupColor(false), t.face);
    EXPECT_EQ(GetPropertyGridGroupTextColor(), GetThemeTextColor());
    // Dark means dark: the background is far darker than the text on it.
    EXPECT_LT(ToQColor(GetThemeBkColor()).lightness() + 100,
              ToQColor(GetThemeTextColor()).lightness());
    // Puts the Windows style back so that later tests do not run with the black one.
    SetActiveUiStyle(0);
}

TEST(ThemeColors, VisualStudioManagersAlignTheirBarColours)
{
    for (int32_t code : {2, 7}) {
        const ThemeColorTable t = ThemeColorsFor(code);
        EXPECT_EQ(t.captionInactive, t.captionActive) << code;
        EXPECT_EQ(t.tabFace, t.barDark) << code;
        EXPECT_EQ(t.border, t.barDark) << code;
    }
}

TEST(ThemePalette, PaletteAndStyleSheetCarryTheTable)
{
    const ThemeColorTable t = ThemeColorsFor(UiStyleObsidianBlack);
    const QPalette p = ThemePalette(t);
    EXPECT_EQ(p.color(QPalette::Window), ToQColor(t.face));
    EXPECT_EQ(p.color(QPalette::Base), ToQColor(t.window));
    // Disabled is a separate colour group in QPalette, so it must be set explicitly to carry the
    // grey text.
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::WindowText), ToQColor(t.grayText));
    const QString css = ThemeStyleSheet(t);
    // Flat bars are one colour, not a gradient.
    EXPECT_TRUE(
        css.contains(QStringLiteral("QToolBar { background: %1;").arg(CssColor(t.barLight))));
    // The same grey that StatusBarProgressColor returns in the black style must reach the sheet.
    EXPECT_TRUE(css.contains(CssColor(RGB(120, 120, 120))));
    // Style 0 has different light and dark bar colours, so its sheet needs a gradient.
    EXPECT_TRUE(ThemeStyleSheet(ThemeColorsFor(0)).contains(QStringLiteral("qlineargradient")));
}
