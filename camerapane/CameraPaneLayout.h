// Layout kinds of the camera pane, the group table, and which panel groups each layout shows.
#pragma once

#include "camerapane/CameraCapabilities.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace CameraPaneLayout {
inline constexpr int32_t Sdk = 0;
inline constexpr int32_t Uvc = 1;
inline constexpr int32_t Network = 2;
inline constexpr int32_t NetworkCheck = 3;
inline constexpr int32_t NetUvc = 4;
inline constexpr int32_t Fbs = 5;
inline constexpr int32_t NetworkGain = 6;
inline constexpr int32_t NetworkCheckGain = 7;
inline constexpr int32_t Trigger1 = 8;
inline constexpr int32_t UvcWithoutWb = 9;
inline constexpr int32_t Nxp = 10;
inline constexpr int32_t Network4k = 11;
inline constexpr int32_t Sam = 12;
inline constexpr int32_t Trigger2 = 13;
inline constexpr int32_t His = 14;
inline constexpr int32_t Count = 15;
} // namespace CameraPaneLayout

// The layout an OEM "camerasidebar" value names (exact, case-sensitive), else the SDK layout.
int32_t LayoutFromOemName(const QString& name);
// Valid stored layouts: 0..14, in the astronomy edition only 0, 8 and 13.
bool IsValidLayout(int32_t layout, bool astronomy);

// One row of the group table.
struct CameraGroupInfo {
    uint32_t id;
    const char* sidebarName; // null for groups that are always shown
    const char* captionKey;
    int32_t icon;
};
// The row of a group id, or null.
const CameraGroupInfo* FindCameraGroup(uint32_t id);

// Entries of the pane's cache of group indices and collapsed states.
enum class GroupCacheSlot {
    None = -1,
    WhiteBalance,
    Exposure,
    Histogram,
    Roi,
    BlackBalanceRgb,
    BlackBalanceMono
};
inline constexpr int GroupCacheSlots = 6;

// Panel names as the layouts refer to them; the two trigger panels are told apart.
inline constexpr const char* TriggerPanel1 = "CCameraTriggerDlg#1";
inline constexpr const char* TriggerPanel2 = "CCameraTriggerDlg#2";

// One group a layout adds, in order.
struct PlannedGroup {
    uint32_t id;
    QString panel;      // class name of the panel shown in the group
    QString captionKey; // text key of the caption
    GroupCacheSlot slot = GroupCacheSlot::None;
    bool ownIndex = false; // the panel keeps its own group index
};

struct LayoutInputs {
    int32_t layout = 0;
    bool astronomy = false;
    int32_t colorMode = 1;
    int32_t formatType = 1;
    CameraCapabilities caps;
};

// The capture group (id 0) of a layout: a trigger panel in layouts 8 and 13 (which then also
// carries exposure), else the capture-resolution panel.
PlannedGroup CaptureGroupOf(int32_t layout);
// The panel that carries exposure in a layout built for SDK cameras.
QString ExposurePanelOf(int32_t layout);

// The groups after the capture group, in the order the layout's builder adds them. hasWindow
// says whether a panel's window exists (a builder picks an alternative panel when not);
// panels without a window and hidden groups are left out later by the pane.
std::vector<PlannedGroup> PlanLayoutGroups(const LayoutInputs& in,
                                           const std::function<bool(const QString&)>& hasWindow);
