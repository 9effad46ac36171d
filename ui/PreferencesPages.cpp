// Page tables and list sizes of the preferences sheet.
#include "ui/PreferencesPages.h"

#include "platform/win/RegistryProfile.h"
#include "platform/win/ScreenDpi.h"

#include <algorithm>

// Chooses, per edition, the pages the preferences sheet lists, turns an opening command into a
// position in that list, and works out how wide and how much taller the navigation list must be.
// The page tables are built on first use and live until the program ends, so the returned
// reference stays valid. Start pages are plain positions in those tables, so inserting or moving a
// page means updating both places.
const std::vector<PreferencesPageSlot>& PreferencesPageSlots(bool astro)
{
    static const std::vector<PreferencesPageSlot> astroPages = {
        {"CRecordPage", 1383, "ids_record"},
        {"CBatchRecordDlg", 1385, "ids_batchrecord"},
        {"CAutoastroPage", 1386, "ids_autocapture"},
        {"CFilefmtPage", 181, "ids_file"},
        {"CTargetPage", 1387, "ids_target"},
        {"CGridPage", 218, "ids_grids"},
        {"CMarkerTxtPage", 1356, "ids_video"},
        {"CMetadataPage", 1551, "ids_meta"},
        {"CMiscPage", 321, "ids_misc"},
    };
    static const std::vector<PreferencesPageSlot> microPages = {
        {"CQuickSavePage", 1260, "ids_quicksave"}, {"CQuickRecordPage", 1482, "ids_quickrecord"},
        {"CFilefmtPage", 181, "ids_file"},         {"CReportPage", 1575, "ids_report"},
        {"CGridPage", 218, "ids_grids"},           {"CCapturePage", 413, "ids_capture"},
        {"CMetadataPage", 1551, "ids_meta"},       {"CMiscPage", 321, "ids_misc"},
    };
    return astro ? astroPages : microPages;
}

int PreferencesStartPage(uint32_t command, bool astro)
{
    // Positions count from 0: "ids_grids" stands at 5 in the astronomy table and 4 in the
    // microscope table, "ids_misc" at 8 and 7.
    switch (command) {
    case PrefCmd::GridSettings:
        return astro ? 5 : 4;
    case PrefCmd::CameraPaneMisc:
        return astro ? 8 : 7;
    default:
        return 0;
    }
}

std::vector<const char*> NavigationWidthCaptionKeys(bool astro)
{
    if (astro)
        return {"ids_record", "ids_batchrecord", "ids_autocapture", "ids_file",
                "ids_grids",  "ids_video",       "ids_misc"};
    return {"ids_quicksave", "ids_quickrecord", "ids_file",  "ids_grids",
            "ids_capture",   "ids_misc",        "ids_report"};
}

int PreferencesNavigationWidth(int widestCaption)
{
    // Captions narrower than 64 count as 64, and the 20 is added unscaled. A caption of 100 with
    // ScaleDpiY(8) returning 8 gives 128.
    return std::max(widestCaption, 64) + ScaleDpiY(8) + 20;
}

int PreferencesNavigationGrowth(int pageCount, int textHeight, int listClientHeight)
{
    // Nine pages at text height 16 need 9 x 28 = 252: a client height of 200 gives 52, one of 300
    // gives 0.
    const int needed = pageCount * (textHeight + 12);
    return std::max(0, needed - listClientHeight);
}

BatchRecordValues ReadBatchRecordValues(const RegistryProfile& profile)
{
    BatchRecordValues v;
    const auto number =
        uint32_t(profile.getInt(QStringLiteral("BatchRecord"), QStringLiteral("Number"), 10));
    // The cast to unsigned comes first, so a stored -1 is a huge number here and reads as 10000,
    // not 2.
    v.number = number < 2 ? 2 : number > 10000 ? 10000 : number;
    const auto interval =
        uint32_t(profile.getInt(QStringLiteral("BatchRecord"), QStringLiteral("Inteval"), 10));
    // There is no lower bound: a stored 0 stays 0, while a negative value wraps and reads as
    // 36000.
    v.interval = interval > 36000 ? 36000 : interval;
    return v;
}
