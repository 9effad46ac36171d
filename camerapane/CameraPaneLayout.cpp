// The camera pane's layout kinds, group table and the groups each layout builder adds.
#include "camerapane/CameraPaneLayout.h"

#include <array>

namespace {

// Plans which panels the pane shows, and in what order, for one layout kind. LayoutFromOemName
// turns a name into a layout number by its position in this table, and PlanLayoutGroups hands that
// layout to one builder. The builder appends groups to a Plan, which takes captions from the
// Groups table, while capability flags, colour mode and the astronomy switch decide the optional
// ones. No builder adds group 0; CaptureGroupOf supplies it separately.
const std::array<const char*, CameraPaneLayout::Count> OemNames = {
    nullptr,    "uvc",          "varnest",     "varnestcheck",
    "netuvc",   "fbs",          "varnestgain", "varnestcheckgain",
    "trigger1", "uvcwithoutwb", "nxp",         "4k",
    "sam",      "trigger2",     "his"};

// Each row's first field must equal its position, because FindCameraGroup indexes the array and
// never compares ids. Moving the focus row away from position 27, for instance, would give group
// 27 another group's caption.
const std::array<CameraGroupInfo, 32> Groups = {{
    {0, nullptr, "ids_capres", 453},
    {1, nullptr, "ids_expandgain", 439},
    {2, "bitdepth", "ids_bitdepth", 494},
    {3, "whitebalance", "ids_whitebalance", 438},
    {4, "coloradjust", "ids_coloradjust", 435},
    {5, "power", "ids_power", 450},
    {6, "framerate", "ids_framerate", 451},
    {7, "color", "ids_colorgray", 403},
    {8, "flip", "ids_flip", 211},
    {9, "rotate", "ids_rotate", 102},
    {10, "sampling", "ids_sampling", 432},
    {11, "roi", "ids_roi", 108},
    {12, "bin", "ids_digbin", 103},
    {13, "histogram", "ids_histogram", 436},
    {14, "dfc", "ids_dfc", 497},
    {15, "bl", "ids_bl", 113},
    {16, "livestack", "ids_livestack", 354},
    {17, "cool", "ids_cool", 199},
    {18, "misc", "ids_misc", 478},
    {19, "preset", "ids_preset", 472},
    {20, "bps", "ids_bpsmb", 245},
    {21, "format", "ids_propfmt", 498},
    {22, "cg", "ids_cvtgain", 114},
    {23, "blackbalance", "ids_blackbalance", 120},
    {24, "pixelformat", "ids_pxf", 494},
    {25, "ffc", "ids_ffc", 121},
    {26, "usm", "ids_sharpen", 281},
    {27, "focus", "ids_focus", 551},
    {28, "nr", "ids_den", 562},
    {29, "heat", "ids_heat", 233},
    {30, "codec", "ids_codec", 402},
    {31, "lightsource", "ids_lightsource", 410},
}};

// Collects the groups of one builder run.
class Plan {
public:
    explicit Plan(const LayoutInputs& in) : in(in) {}

    // Call order is display order, since each call appends. An explicit caption wins over the
    // table's key, and an id outside the table gets an empty caption instead of failing. Group 27
    // shows why the override exists: its table key is "ids_focus", but the autofocus panels pass
    // "ids_af".
    void add(uint32_t id, const char* panel, GroupCacheSlot slot = GroupCacheSlot::None,
             bool ownIndex = false, const char* caption = nullptr)
    {
        const CameraGroupInfo* g = FindCameraGroup(id);
        groups.push_back({id, QString::fromLatin1(panel),
                          QString::fromLatin1(caption ? caption
                                              : g     ? g->captionKey
                                                      : ""),
                          slot, ownIndex});
    }

    bool colour() const { return in.colorMode != 0; }

    // Bit depth and pixel format are separate group ids, of which at most one is added. A
    // formatType other than 1 or 2 adds neither.
    void formatGroup()
    {
        if (in.formatType == 1)
            add(2, "CCameraBitDepthDlg");
        else if (in.formatType == 2)
            add(24, "CCameraPixelFormatDlg");
    }

    // Both panels share id 27, so the else keeps the group from appearing twice; supportAFDM wins
    // when both flags are set.
    void afGroup()
    {
        if (in.caps.supportAFDM)
            add(27, "CCameraAfdmDlg", GroupCacheSlot::None, true, "ids_af");
        else if (in.caps.supportAF)
            add(27, "CCameraAfDlg", GroupCacheSlot::None, true, "ids_af");
    }

    // Held by reference, so the inputs must outlive the Plan. PlanLayoutGroups meets this because
    // its Plan is a local and the inputs belong to its caller.
    const LayoutInputs& in;
    std::vector<PlannedGroup> groups;
};

// Serves the plain SDK layout and both trigger layouts. The trigger layouts pass withExposure as
// false, because CaptureGroupOf already puts the trigger panel, with the exposure slot, in group
// 0.
void BuildSdk(Plan& p, bool withExposure, const std::function<bool(const QString&)>& hasWindow)
{
    const LayoutInputs& in = p.in;
    if (withExposure)
        p.add(1, "CCameraExposureDlg", GroupCacheSlot::Exposure);
    // A motor takes precedence over autofocus for id 27. Unlike afGroup, this choice does not look
    // at supportAFDM.
    if (in.caps.supportMotor)
        p.add(27, "CCameraMotorDlg", GroupCacheSlot::None, false, "ids_focus");
    else if (in.caps.supportAF)
        p.add(27, "CCameraAfDlg", GroupCacheSlot::None, true, "ids_af");
    // The format group comes before white balance for astronomy and after colour adjustment
    // otherwise. The two opposite tests ensure it is added only once.
    if (in.astronomy)
        p.formatGroup();
    // Without colour there is no white balance group, and hasWindow is not asked. With colour, the
    // RGB gain panel is used if its window exists, otherwise temperature and tint.
    if (p.colour())
        p.add(3,
              hasWindow(QStringLiteral("CCameraWBRgbgainDlg")) ? "CCameraWBRgbgainDlg"
                                                               : "CCameraWBTemptintDlg",
              GroupCacheSlot::WhiteBalance);
    // Black balance is present either way, but the colour and mono panels use different cache
    // slots.
    if (p.colour())
        p.add(23, "CCameraAbbRgbDlg", GroupCacheSlot::BlackBalanceRgb);
    else
        p.add(23, "CCameraAbbMonoDlg", GroupCacheSlot::BlackBalanceMono);
    p.add(4, "CCameraHSBDlg");
    if (!in.astronomy)
        p.formatGroup();
    p.add(5, "CCameraLsDlg");
    p.add(6, in.caps.precise ? "CCameraPreciseDlg" : "CCameraSpeedDlg");
    if (p.colour())
        p.add(7, "CCameraModeDlg");
    p.add(8, "CCameraFlipDlg");
    p.add(9, "CCameraRotateDlg");
    if (in.caps.isSampling)
        p.add(10, "CCameraSampleDlg");
    p.add(11, "CCameraRoiDlg", GroupCacheSlot::Roi);
    p.add(12, "CCameraBinningDlg");
    p.add(13, "CCameraHistogramDlg", GroupCacheSlot::Histogram);
    p.add(14, "CCameraDfcDlg");
    p.add(25, "CCameraFfcDlg");
    if (in.caps.isBlackLevel)
        p.add(15, "CCameraBlackLevelDlg");
    if (in.astronomy)
        p.add(16, "CCameraLiveStackDlg");
    if (in.caps.supportCG)
        p.add(22, "CCameraCGDlg");
    if (in.caps.isCool)
        p.add(17, "CCameraCoolDlg", GroupCacheSlot::None, true);
    if (in.caps.isHeat)
        p.add(29, "CCameraHeatDlg");
    p.add(26, "CCameraUsmDlg");
    if (in.caps.supportNR)
        p.add(28, "CCameraNrDlg");
    if (in.caps.supportLightSource)
        p.add(31, "CCameraLightSourceDlg", GroupCacheSlot::None, true);
    p.add(18, in.astronomy ? "CCameraMiscAstroDlg" : "CCameraMiscMicroDlg");
    p.add(19, "CCameraPresetDlg");
}

// Shared by three layouts. UvcWithoutWb arrives with network false and fails the layout test, so
// it loses only group 3; the network variant keeps white balance but has no format group.
void BuildUvc(Plan& p, bool network)
{
    p.add(1, "CCameraExposureUvcDlg");
    if (network || p.in.layout == CameraPaneLayout::Uvc)
        p.add(3, "CCameraWBUvcDlg");
    p.add(4, "CCameraHSBUvcDlg");
    p.add(5, "CCameraLsUvcDlg");
    p.add(7, "CCameraModeDlg");
    p.add(8, "CCameraFlipDlg");
    p.add(14, "CCameraDfcDlg");
    p.add(18, "CCameraMiscUvcNetDlg");
    if (!network)
        p.add(21, "CCameraFormatDlg");
}

// Consults no capability flags or colour mode, so the list is the same for every camera with this
// layout.
void BuildFbs(Plan& p)
{
    p.add(1, "CCameraExposureFbsHisSamDlg");
    p.add(3, "CCameraWBFbsNxpDlg", GroupCacheSlot::WhiteBalance);
    p.add(4, "CCameraHSBFbsDlg");
    p.add(5, "CCameraLsUvcDlg");
    p.add(7, "CCameraModeFbsDlg");
    p.add(8, "CCameraFlipDlg");
    p.add(14, "CCameraDfcDlg");
    p.add(18, "CCameraMiscFbsDlg");
}

void BuildVendor(Plan& p, const std::function<bool(const QString&)>& hasWindow)
{
    const int32_t layout = p.in.layout;
    const bool samOrHis = layout == CameraPaneLayout::Sam || layout == CameraPaneLayout::His;
    p.add(1, "CCameraExposureFbsHisSamDlg", GroupCacheSlot::Exposure);
    p.afGroup();
    const char* wb = layout == CameraPaneLayout::Sam   ? "CCameraWBSamDlg"
                     : layout == CameraPaneLayout::His ? "CCameraWBHisDlg"
                                                       : "CCameraWBFbsNxpDlg";
    // The layout's own panel gives way to the shared one when its window is missing. The fallback
    // itself is not checked, and for Nxp, which already starts with it, the test changes nothing.
    if (!hasWindow(QString::fromLatin1(wb)))
        wb = "CCameraWBFbsNxpDlg";
    p.add(3, wb, GroupCacheSlot::WhiteBalance);
    p.add(4, "CCameraHSBUvcDlg");
    p.add(5, "CCameraLsUvcDlg");
    p.add(7, "CCameraModeDlg");
    if (samOrHis && p.in.caps.supportCodec)
        p.add(30, "CCameraCodecDlg");
    p.add(8, "CCameraFlipDlg");
    if (layout == CameraPaneLayout::Sam) {
        p.add(11, "CCameraRoiDlg", GroupCacheSlot::Roi);
        p.add(13, "CCameraHistogramDlg", GroupCacheSlot::Histogram);
    }
    p.add(14, "CCameraDfcDlg");
    if (samOrHis)
        p.add(25, "CCameraFfcDlg");
    if (layout == CameraPaneLayout::His && p.in.caps.supportBps)
        p.add(20, "CCameraBpsDlg");
    if (samOrHis && p.in.caps.supportLightSource)
        p.add(31, "CCameraLightSourceDlg", GroupCacheSlot::None, true);
    p.add(18, "CCameraMiscUvcNetDlg");
}

// The check flag selects the white balance family, and then the layout selects the panel within
// it. It also drops the codec group and swaps the last panel for one of the SDK builder's misc
// panels.
void BuildNetwork(Plan& p, bool check)
{
    const int32_t layout = p.in.layout;
    p.add(1, "CCameraExposureDlg");
    p.afGroup();
    const char* wb = nullptr;
    if (check)
        wb = layout == CameraPaneLayout::NetworkCheckGain ? "CCameraNetCheckGainWBDlg"
                                                          : "CCameraNetCheckWBDlg";
    else
        wb = layout == CameraPaneLayout::Network4k     ? "CCameraNetHisWBDlg"
             : layout == CameraPaneLayout::NetworkGain ? "CCameraNetOnceGainWBDlg"
                                                       : "CCameraNetOnceWBDlg";
    p.add(3, wb, GroupCacheSlot::WhiteBalance);
    p.add(4, "CCameraHSBDlg");
    p.add(5, "CCameraLsUvcDlg");
    if (!check && p.in.caps.supportCodec)
        p.add(30, "CCameraCodecDlg");
    if (p.in.caps.supportBps)
        p.add(20, "CCameraBpsDlg");
    p.add(7, "CCameraModeDlg");
    p.add(8, "CCameraFlipDlg");
    p.add(14, "CCameraDfcDlg");
    if (p.in.caps.supportLightSource)
        p.add(31, "CCameraLightSourceDlg", GroupCacheSlot::None, true);
    if (check)
        p.add(18, p.in.astronomy ? "CCameraMiscAstroDlg" : "CCameraMiscMicroDlg");
    else
        p.add(18, "CCameraMiscUvcNetDlg");
}

} // namespace

// The search starts at 1 because entry 0 is null and stands for the SDK layout, which is also the
// answer for unknown names. Matching is exact and case-sensitive: "fbs" gives 5, "FBS" gives Sdk.
int32_t LayoutFromOemName(const QString& name)
{
    for (size_t i = 1; i < OemNames.size(); ++i)
        if (name == QLatin1String(OemNames[i]))
            return int32_t(i);
    return CameraPaneLayout::Sdk;
}

// Astronomy narrows the choice to the three layouts that BuildSdk serves; otherwise any number
// from 0 to Count - 1 passes.
bool IsValidLayout(int32_t layout, bool astronomy)
{
    if (astronomy)
        return layout == CameraPaneLayout::Sdk || layout == CameraPaneLayout::Trigger1 ||
               layout == CameraPaneLayout::Trigger2;
    return layout >= 0 && layout < CameraPaneLayout::Count;
}

// Returns null for an id past the end, such as 32, so callers must test the result. The pointer
// refers to a constant table and stays valid while the program runs.
const CameraGroupInfo* FindCameraGroup(uint32_t id)
{
    return id < Groups.size() ? &Groups[id] : nullptr;
}

// The trigger layouts replace the preview panel with their own and claim the exposure slot, which
// BuildSdk leaves unfilled for them. The caption stays the same in every case.
PlannedGroup CaptureGroupOf(int32_t layout)
{
    PlannedGroup g{0, QStringLiteral("CCameraPreviewDlg"), QStringLiteral("ids_capres")};
    if (layout == CameraPaneLayout::Trigger1 || layout == CameraPaneLayout::Trigger2) {
        g.panel = QString::fromLatin1(layout == CameraPaneLayout::Trigger1 ? TriggerPanel1
                                                                           : TriggerPanel2);
        g.slot = GroupCacheSlot::Exposure;
    }
    return g;
}

// For trigger layouts this names the same panel that CaptureGroupOf places in group 0, so the two
// functions must change together.
QString ExposurePanelOf(int32_t layout)
{
    if (layout == CameraPaneLayout::Trigger1)
        return QString::fromLatin1(TriggerPanel1);
    if (layout == CameraPaneLayout::Trigger2)
        return QString::fromLatin1(TriggerPanel2);
    return QStringLiteral("CCameraExposureDlg");
}

// hasWindow must be callable for the vendor layouts, and for the SDK and trigger layouts when the
// camera has colour, since calling an empty std::function throws. A layout number without a case
// gives an empty list, not an error.
std::vector<PlannedGroup> PlanLayoutGroups(const LayoutInputs& in,
                                           const std::function<bool(const QString&)>& hasWindow)
{
    using namespace CameraPaneLayout;
    Plan p(in);
    switch (in.layout) {
    case Sdk:
        BuildSdk(p, true, hasWindow);
        break;
    case Trigger1:
    case Trigger2:
        BuildSdk(p, false, hasWindow);
        break;
    case Uvc:
    case UvcWithoutWb:
        BuildUvc(p, false);
        break;
    case NetUvc:
        BuildUvc(p, true);
        break;
    case Fbs:
        BuildFbs(p);
        break;
    case Nxp:
    case Sam:
    case His:
        BuildVendor(p, hasWindow);
        break;
    case Network:
    case NetworkGain:
    case Network4k:
        BuildNetwork(p, false);
        break;
    case NetworkCheck:
    case NetworkCheckGain:
        BuildNetwork(p, true);
        break;
    default:
        break;
    }
    // The explicit move matters: groups is a member of the local Plan, so returning it plainly
    // would copy the vector.
    return std::move(p.groups);
}
