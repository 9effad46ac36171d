// The pages of the preferences sheet per edition, where each command opens it, and its list sizes.
#pragma once

#include <cstdint>
#include <vector>

class RegistryProfile;

struct PreferencesPageSlot {
    const char* pageClass; // the page's class name, by which it registers its factory
    int32_t templateId;
    const char* captionKey;
};

// The running edition's pages in navigation order (astronomy nine, microscope eight).
const std::vector<PreferencesPageSlot>& PreferencesPageSlots(bool astro);

// Commands that open the sheet.
namespace PrefCmd {
inline constexpr uint32_t Preferences = 31107;    // first page
inline constexpr uint32_t GridSettings = 30978;   // grid page
inline constexpr uint32_t CameraPaneMisc = 30242; // Misc page
// Beside the grid settings: the grid preset manager (no sheet).
inline constexpr uint32_t GridPresetManager = 31523;
} // namespace PrefCmd
// The start page of a command (0 for any other).
int PreferencesStartPage(uint32_t command, bool astro);

// The caption keys whose text widths decide the navigation list's width.
std::vector<const char*> NavigationWidthCaptionKeys(bool astro);
// The navigation list's width from the widest of those captions.
int PreferencesNavigationWidth(int widestCaption);
// How much taller the list and the sheet must become so every page caption shows
// (pages x (text height + 12) against the list's client height); 0 when it fits.
int PreferencesNavigationGrowth(int pageCount, int textHeight, int listClientHeight);

// The batch record page's values as the sheet hands them over: BatchRecord\Number (default 10,
// below 2 read as 2, above 10000 as 10000, compared unsigned) and BatchRecord\Inteval
// (default 10, above 36000 read as 36000, compared unsigned).
struct BatchRecordValues {
    uint32_t number = 10;
    uint32_t interval = 10;
};
BatchRecordValues ReadBatchRecordValues(const RegistryProfile& profile);
