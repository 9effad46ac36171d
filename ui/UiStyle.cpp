// The table of UI style codes.
#include "ui/UiStyle.h"

#include <algorithm>

namespace {

// Maps a style code to its visual manager and scheme through a table indexed by the code itself.
// Rows must therefore stay in code order without gaps, and a new one needs UiStyleCount raised
// with it. UiStyleInfoFor clamps the code before indexing, and the two predicates answer drawing
// questions from the manager kind alone.
constexpr UiStyleInfo Styles[UiStyleCount] = {
    {0, VisualManagerKind::Windows, Office2007Style::LunaBlue, "CMFCVisualManagerWindowsEx"},
    {1, VisualManagerKind::Windows7, Office2007Style::LunaBlue, "CMFCVisualManagerWindows7Ex"},
    {2, VisualManagerKind::VS2008, Office2007Style::LunaBlue, "CMFCVisualManagerVS2008Ex"},
    {3, VisualManagerKind::Office2007, Office2007Style::LunaBlue, "CMFCVisualManagerOffice2007Ex"},
    {4, VisualManagerKind::Office2007, Office2007Style::ObsidianBlack,
     "CMFCVisualManagerOffice2007Ex"},
    {5, VisualManagerKind::Office2007, Office2007Style::Aqua, "CMFCVisualManagerOffice2007Ex"},
    {6, VisualManagerKind::Office2007, Office2007Style::Silver, "CMFCVisualManagerOffice2007Ex"},
    {7, VisualManagerKind::VS2005, Office2007Style::LunaBlue, "CMFCVisualManagerVS2005Ex"},
    {8, VisualManagerKind::Office2003, Office2007Style::LunaBlue, "CMFCVisualManagerOffice2003Ex"},
    {9, VisualManagerKind::OfficeXP, Office2007Style::LunaBlue, "CMFCVisualManagerOfficeXPEx"},
    {10, VisualManagerKind::Base, Office2007Style::LunaBlue, "CMFCVisualManagerEx"},
};

} // namespace

int32_t ClampUiStyle(int32_t code)
{
    // The upper bound is the last row, so the result is a valid index into Styles.
    return std::clamp(code, int32_t(0), UiStyleCount - 1);
}

const UiStyleInfo& UiStyleInfoFor(int32_t code)
{
    // Returns a reference into the constant table, which stays valid for the whole run.
    return Styles[ClampUiStyle(code)];
}

// Depends on the manager only, so the four Office 2007 schemes get the same answer.
bool SuppressesImageShadow(VisualManagerKind kind)
{
    return kind == VisualManagerKind::Windows || kind == VisualManagerKind::Windows7 ||
           kind == VisualManagerKind::OfficeXP;
}

// Takes a manager kind, not a style code: VS2005 is code 7 and VS2008 is code 2.
bool AlignsBarColors(VisualManagerKind kind)
{
    return kind == VisualManagerKind::VS2005 || kind == VisualManagerKind::VS2008;
}
