// Colour tables of the eleven UI styles and the theme colour queries.
#include "ui/ThemeColors.h"

namespace {

// The untuned colours of each style, as its manager takes them from the system and its scheme.
// Fields follow ThemeColorTable.
constexpr ThemeColorTable Raw[UiStyleCount] = {
    // 0 Windows
    {RGB(255, 255, 255), RGB(0, 0, 0),       RGB(240, 240, 240), RGB(0, 0, 0),
     RGB(0, 120, 215),   RGB(255, 255, 255), RGB(109, 109, 109), RGB(255, 255, 255),
     RGB(173, 173, 173), RGB(248, 248, 248), RGB(232, 232, 232), RGB(0, 0, 0),
     RGB(141, 141, 141), RGB(153, 180, 209), RGB(0, 0, 0),       RGB(215, 222, 230),
     RGB(60, 60, 60),    RGB(240, 240, 240), RGB(0, 0, 0),       RGB(255, 255, 255),
     RGB(242, 242, 242), RGB(229, 243, 255), RGB(240, 240, 240), RGB(6, 176, 37),
     RGB(171, 171, 171), RGB(0, 0, 0)},
    // 1 Windows 7
    {RGB(255, 255, 255), RGB(0, 0, 0),       RGB(240, 240, 240), RGB(0, 0, 0),
     RGB(51, 153, 255),  RGB(255, 255, 255), RGB(109, 109, 109), RGB(255, 255, 255),
     RGB(160, 172, 188), RGB(250, 251, 253), RGB(220, 228, 239), RGB(30, 57, 91),
     RGB(141, 141, 141), RGB(185, 209, 234), RGB(0, 0, 0),       RGB(215, 228, 242),
     RGB(67, 78, 84),    RGB(233, 238, 245), RGB(30, 57, 91),    RGB(255, 255, 255),
     RGB(241, 242, 244), RGB(217, 235, 249), RGB(240, 240, 240), RGB(6, 176, 37),
     RGB(171, 171, 171), RGB(0, 0, 0)},
    // 2 VS2008
    {RGB(255, 255, 255), RGB(0, 0, 0),       RGB(240, 240, 240), RGB(0, 0, 0),
     RGB(49, 106, 197),  RGB(255, 255, 255), RGB(109, 109, 109), RGB(255, 255, 255),
     RGB(127, 157, 185), RGB(250, 250, 253), RGB(196, 203, 219), RGB(0, 0, 0),
     RGB(141, 141, 141), RGB(89, 135, 214),  RGB(255, 255, 255), RGB(204, 199, 186),
     RGB(0, 0, 0),       RGB(228, 226, 213), RGB(0, 0, 0),       RGB(250, 250, 253),
     RGB(225, 230, 240), RGB(255, 238, 194), RGB(240, 240, 240), RGB(49, 106, 197),
     RGB(171, 171, 171), RGB(0, 0, 0)},
    // 3 Office 2007, Luna Blue
    {RGB(255, 255, 255), RGB(0, 0, 0),       RGB(213, 228, 242), RGB(21, 66, 139),
     RGB(255, 213, 140), RGB(0, 0, 0),       RGB(141, 141, 141), RGB(255, 255, 255),
     RGB(101, 147, 207), RGB(227, 239, 255), RGB(175, 210, 255), RGB(21, 66, 139),
     RGB(141, 141, 141), RGB(191, 219, 255), RGB(21, 66, 139),   RGB(227, 239, 255),
     RGB(21, 66, 139),   RGB(208, 226, 248), RGB(21, 66, 139),   RGB(227, 239, 255),
     RGB(191, 219, 255), RGB(255, 231, 162), RGB(213, 228, 242), RGB(98, 170, 40),
     RGB(191, 219, 255), RGB(21, 66, 139)},
    // 4 Office 2007, Obsidian Black
    {RGB(30, 30, 30),    RGB(232, 232, 232), RGB(45, 45, 45),    RGB(232, 232, 232),
     RGB(42, 90, 140),   RGB(255, 255, 255), RGB(128, 128, 128), RGB(96, 96, 96),
     RGB(84, 84, 84),    RGB(64, 64, 64),    RGB(40, 40, 40),    RGB(232, 232, 232),
     RGB(141, 141, 141), RGB(83, 83, 83),    RGB(255, 255, 255), RGB(60, 60, 60),
     RGB(200, 200, 200), RGB(60, 60, 60),    RGB(232, 232, 232), RGB(70, 70, 70),
     RGB(50, 50, 50),    RGB(90, 90, 90),    RGB(45, 45, 45),    RGB(98, 170, 40),
     RGB(45, 45, 45),    RGB(232, 232, 232)},
    // 5 Office 2007, Aqua
    {RGB(255, 255, 255), RGB(0, 0, 0),       RGB(214, 225, 239), RGB(0, 0, 0),
     RGB(255, 213, 140), RGB(0, 0, 0),       RGB(141, 141, 141), RGB(255, 255, 255),
     RGB(141, 162, 193), RGB(231, 238, 248), RGB(196, 212, 231), RGB(0, 0, 0),
     RGB(141, 141, 141), RGB(196, 212, 231), RGB(0, 0, 0),       RGB(231, 238, 248),
     RGB(60, 60, 60),    RGB(210, 222, 238), RGB(0, 0, 0),       RGB(240, 244, 250),
     RGB(214, 225, 239), RGB(255, 231, 162), RGB(214, 225, 239), RGB(98, 170, 40),
     RGB(196, 212, 231), RGB(0, 0, 0)},
    // 6 Office 2007, Silver
    {RGB(255, 255, 255), RGB(0, 0, 0),       RGB(221, 224, 228), RGB(76, 83, 92),
     RGB(255, 213, 140), RGB(0, 0, 0),       RGB(141, 141, 141), RGB(255, 255, 255),
     RGB(155, 159, 166), RGB(243, 244, 246), RGB(208, 212, 221), RGB(76, 83, 92),
     RGB(141, 141, 141), RGB(208, 212, 221), RGB(76, 83, 92),    RGB(235, 237, 240),
     RGB(76, 83, 92),    RGB(225, 228, 233), RGB(76, 83, 92),    RGB(245, 246, 247),
     RGB(221, 224, 228), RGB(255, 231, 162), RGB(221, 224, 228), RGB(98, 170, 40),
     RGB(208, 212, 221), RGB(76, 83, 92)},
    // 7 VS2005
    {RGB(255, 255, 255), RGB(0, 0, 0),       RGB(236, 233, 216), RGB(0, 0, 0),
     RGB(49, 106, 197),  RGB(255, 255, 255), RGB(141, 141, 141), RGB(255, 255, 255),
     RGB(172, 168, 153), RGB(250, 249, 245), RGB(214, 210, 194), RGB(0, 0, 0),
     RGB(141, 141, 141), RGB(49, 106, 197),  RGB(255, 255, 255), RGB(204, 199, 186),
     RGB(0, 0, 0),       RGB(236, 233, 216), RGB(0, 0, 0),       RGB(250, 249, 245),
     RGB(226, 222, 205), RGB(255, 238, 194), RGB(236, 233, 216), RGB(49, 106, 197),
     RGB(171, 171, 171), RGB(0, 0, 0)},
    // 8 Office 2003
    {RGB(255, 255, 255), RGB(0, 0, 0),       RGB(236, 242, 251), RGB(0, 0, 0),
     RGB(255, 238, 194), RGB(0, 0, 0),       RGB(141, 141, 141), RGB(255, 255, 255),
     RGB(59, 97, 156),   RGB(227, 239, 255), RGB(135, 173, 228), RGB(0, 0, 0),
     RGB(141, 141, 141), RGB(89, 135, 214),  RGB(255, 255, 255), RGB(196, 218, 250),
     RGB(0, 0, 0),       RGB(211, 229, 250), RGB(0, 0, 0),       RGB(255, 255, 255),
     RGB(211, 229, 250), RGB(255, 238, 194), RGB(236, 242, 251), RGB(49, 106, 197),
     RGB(171, 171, 171), RGB(0, 0, 0)},
    // 9 Office XP
    {RGB(255, 255, 255), RGB(0, 0, 0),       RGB(240, 240, 240), RGB(0, 0, 0),
     RGB(182, 189, 210), RGB(0, 0, 0),       RGB(141, 141, 141), RGB(255, 255, 255),
     RGB(160, 160, 160), RGB(249, 248, 247), RGB(249, 248, 247), RGB(0, 0, 0),
     RGB(141, 141, 141), RGB(212, 208, 200), RGB(0, 0, 0),       RGB(228, 226, 221),
     RGB(60, 60, 60),    RGB(240, 240, 240), RGB(0, 0, 0),       RGB(249, 248, 247),
     RGB(236, 233, 230), RGB(182, 189, 210), RGB(240, 240, 240), RGB(10, 36, 106),
     RGB(171, 171, 171), RGB(0, 0, 0)},
    // 10 classic
    {RGB(255, 255, 255), RGB(0, 0, 0),       RGB(212, 208, 200), RGB(0, 0, 0),
     RGB(10, 36, 106),   RGB(255, 255, 255), RGB(128, 128, 128), RGB(255, 255, 255),
     RGB(128, 128, 128), RGB(212, 208, 200), RGB(212, 208, 200), RGB(0, 0, 0),
     RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(128, 128, 128),
     RGB(212, 208, 200), RGB(212, 208, 200), RGB(0, 0, 0),       RGB(212, 208, 200),
     RGB(212, 208, 200), RGB(230, 230, 230), RGB(212, 208, 200), RGB(10, 36, 106),
     RGB(128, 128, 128), RGB(0, 0, 0)},
};

// Copies the style's untuned row and overwrites some roles according to its manager; a style on
// neither path below keeps its row as it is. Raw is constant and the work is done on a copy, so
// switching back and forth between styles does not pile up changes.
ThemeColorTable Tuned(int32_t code)
{
    const UiStyleInfo& info = UiStyleInfoFor(code);
    // The row is picked by info.code, not by the argument, so the rows of Raw must stay in
    // style-code order and the looked-up code must lie within the table.
    ThemeColorTable t = Raw[info.code];
    if (info.manager == VisualManagerKind::Office2007) {
        // Neither source field is changed below, so these are also the colours GetThemeBkColor and
        // GetThemeTextColor give while this style is active. That is what makes the parts painted
        // with bk and text match the theme.
        const COLORREF bk = t.mainClientArea;
        const COLORREF text = t.menuText;
        // Flat bars: every gradient end takes the bar gradient's light colour.
        t.barDark = t.barLight;
        // The tasks pane (the camera pane) is flat in the theme background.
        t.taskPane = bk;
        // The other Office schemes keep their own captions, tabs and headers. With row 4, bk is
        // RGB(45, 45, 45) and text RGB(232, 232, 232), so inactive captions, headers and tabs
        // merge with the pane background, while the active caption goes from RGB(83, 83, 83) to
        // the darker RGB(16, 16, 16) and still stands out.
        if (info.scheme == Office2007Style::ObsidianBlack) {
            t.toolbarDisabled = 0;
            t.captionActive = RGB(16, 16, 16);
            t.captionText = text;
            t.captionInactive = bk;
            t.captionInactiveText = text;
            t.headerStart = bk;
            t.headerFinish = bk;
            t.headerHighlight = RGB(16, 16, 16);
            t.tabFace = bk;
            t.tabText = text;
            // Replaces the green of the untuned row; StatusBarProgressColor reads the value from
            // here and needs no case for the black style.
            t.statusProgress = RGB(120, 120, 120);
        }
    } else if (AlignsBarColors(info.manager)) {
        // Captions, inactive captions, tab faces and the bar's dark end follow the border.
        t.captionInactive = t.captionActive;
        t.captionInactiveText = t.captionText;
        // barDark is the source of the next three values and is itself left alone. A style on this
        // path with row 2's dark end, RGB(196, 203, 219), gets that colour for tab face, header
        // end and border, in place of the row's border RGB(127, 157, 185).
        t.tabFace = t.barDark;
        t.headerFinish = t.barDark;
        t.border = t.barDark;
    }
    return t;
}

// The style code and its tuned table belong together: whoever changes one must change the other,
// or the manager queries and the colour queries would describe different styles.
struct ActiveState {
    int32_t code = 0;
    // Tuned here as well, so a colour query made before the first switch finds a complete table
    // for code 0.
    ThemeColorTable colors = Tuned(0);
};

// Holds the single shared state behind the queries below. As a local static it is built on the
// first call, so it does not depend on the order in which other static objects are set up.
ActiveState& Active()
{
    static ActiveState state;
    return state;
}

} // namespace

// Works the table out afresh and returns it by value, leaving the active style untouched.
ThemeColorTable ThemeColorsFor(int32_t code)
{
    return Tuned(code);
}

int32_t ActiveUiStyle()
{
    return Active().code;
}

void SetActiveUiStyle(int32_t code)
{
    ActiveState& state = Active();
    // Clamped before it is stored, so ActiveUiStyle reports the style really in use rather than
    // the number passed in, and the table on the next line is made for that same code.
    state.code = ClampUiStyle(code);
    state.colors = Tuned(state.code);
}

// Looked up from the code at each call instead of being kept beside it, so a switch has no second
// value to update.
VisualManagerKind ActiveVisualManager()
{
    return UiStyleInfoFor(Active().code).manager;
}

bool IsOffice2007ManagerActive()
{
    return ActiveVisualManager() == VisualManagerKind::Office2007;
}

Office2007Style ActiveOffice2007Style()
{
    return UiStyleInfoFor(Active().code).scheme;
}

// Refers to the shared table itself: after the next SetActiveUiStyle the same reference shows the
// new style's colours. Copy the table to keep the old ones.
const ThemeColorTable& ActiveThemeColors()
{
    return Active().colors;
}

bool IsBlackStyleActive()
{
    // The manager is tested first because the scheme means something only under the Office 2007
    // manager; the scheme alone could not identify the black style.
    return IsOffice2007ManagerActive() && ActiveOffice2007Style() == Office2007Style::ObsidianBlack;
}

COLORREF GetThemeBkColor()
{
    const ThemeColorTable& t = Active().colors;
    // Code 3 gives RGB(191, 219, 255), its main client area; code 0 gives its window colour,
    // RGB(255, 255, 255).
    return IsOffice2007ManagerActive() ? t.mainClientArea : t.window;
}

COLORREF GetThemeTextColor()
{
    const ThemeColorTable& t = Active().colors;
    // Must choose by the same test as GetThemeBkColor, so that text and background come from the
    // same pair. Code 3 gives RGB(21, 66, 139).
    return IsOffice2007ManagerActive() ? t.menuText : t.windowText;
}

COLORREF GetBlackStyleBkColor()
{
    // This is pure black, not the theme background, which is RGB(45, 45, 45) in the same style.
    // CLR_NONE is a marker rather than a colour, so callers must test for it before painting.
    return IsBlackStyleActive() ? 0 : CLR_NONE;
}

COLORREF GetBlackStyleTextColor()
{
    // Gives RGB(232, 232, 232) in the black style and CLR_NONE under the same condition as the
    // background query, so both are set or both are absent.
    return IsBlackStyleActive() ? GetThemeTextColor() : CLR_NONE;
}

bool ActiveManagerDrawsWithThemes()
{
    const VisualManagerKind kind = ActiveVisualManager();
    return kind == VisualManagerKind::Windows || kind == VisualManagerKind::Windows7;
}

COLORREF StatusBarProgressColor()
{
    return Active().colors.statusProgress;
}

COLORREF GetPropertyGridGroupColor(bool gridInDockingPane)
{
    // Both conditions must hold; a grid outside a docking pane gets the face colour in the black
    // style too. Tuned leaves face alone, so that is the value from the style's row.
    if (IsBlackStyleActive() && gridInDockingPane)
        return GetThemeBkColor();
    return Active().colors.face;
}

COLORREF GetPropertyGridGroupTextColor()
{
    // Takes no pane flag: in the black style the text colour is the same wherever the grid sits.
    return IsBlackStyleActive() ? GetThemeTextColor() : Active().colors.faceText;
}
