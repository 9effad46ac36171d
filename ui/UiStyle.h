// The UI style codes 0..10 and the visual manager and Office 2007 scheme each one selects.
#pragma once

#include <cstdint>

// The program's visual managers, one per style family (the class names keep the suffix Ex).
enum class VisualManagerKind : int32_t {
    Windows,    // CMFCVisualManagerWindowsEx
    Windows7,   // CMFCVisualManagerWindows7Ex
    VS2008,     // CMFCVisualManagerVS2008Ex
    Office2007, // CMFCVisualManagerOffice2007Ex
    VS2005,     // CMFCVisualManagerVS2005Ex
    Office2003, // CMFCVisualManagerOffice2003Ex
    OfficeXP,   // CMFCVisualManagerOfficeXPEx
    Base,       // CMFCVisualManagerEx
};

// Office 2007 schemes in the class library's order.
enum class Office2007Style : int32_t { LunaBlue = 0, ObsidianBlack = 1, Aqua = 2, Silver = 3 };

inline constexpr int32_t UiStyleCount = 11;
inline constexpr int32_t UiStyleObsidianBlack = 4;

struct UiStyleInfo {
    int32_t code;
    VisualManagerKind manager;
    Office2007Style scheme; // meaningful for the Office 2007 manager only
    const char* className;  // the visual manager's class name
};

// Codes outside 0..10 are clamped (11 → 10, -3 → 0).
int32_t ClampUiStyle(int32_t code);
const UiStyleInfo& UiStyleInfoFor(int32_t code);

// The managers whose highlighted toolbar images never get a drop shadow.
bool SuppressesImageShadow(VisualManagerKind kind);
// The VS2005 and VS2008 managers draw their docking captions, tabs and bar borders in one colour.
bool AlignsBarColors(VisualManagerKind kind);
