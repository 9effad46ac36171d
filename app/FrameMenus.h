// The frame menus (resources 128 and 129) and the main toolbar's buttons, as tables of commands.
#pragma once

#include "ui/PreferencesPages.h"
#include "ui/ToolTipMap.h"

#include <cstdint>
#include <vector>

// A menu item: a command with its text key, a separator (id 0, no key), or a popup.
struct MenuItemDef {
    uint32_t id = 0;
    const char* key = nullptr;
    std::vector<MenuItemDef> items; // non-empty for a popup
    const char* text = nullptr;     // a caption as it stands, in place of the key's text
};

// The caption of a menu item: its own text, or its key's text. The keys of menu texts
// ("ids_menu_…") mark access keys with "&"; the other keys are titles of panes and windows, whose
// "&" is a character ("Segmentation & Count"), kept as one in the menu.
QString MenuItemCaption(const MenuItemDef& item);

// The top-level popups of the frame menu of an edition. The Help popup is the last one, and
// the fifth (index 4) is the Setup popup that extra programs are appended to.
std::vector<MenuItemDef> FrameMenu(bool astronomy);
inline constexpr int SetupMenuIndex = 4;

// The main toolbar's resource (its buttons are in the toolbar resource table).
inline constexpr uint32_t MainToolbarResource(bool astronomy)
{
    return astronomy ? 129 : 128;
}

// The context menu of an MDI tab: menu 314 for an image frame, 315 for any other. Tab groups
// do not exist on the program's MDI area, so their four commands and the separator before
// them are left out.
std::vector<MenuItemDef> TabMenuItems(bool imageFrame);

// The tooltip table the main toolbar registers (ends with command id 0). Time-lapse (30844)
// is "Auto Capture" in the astronomy edition.
const ToolTipEntry* MainToolbarTips(bool astronomy);

// The context menu of a status-bar pane: menu 346 for the file pane (149), 345 for the zoom
// pane (152) and 221 for the unit pane (31259, microscope edition); empty for other panes. In
// 221 the unit popup's first item stands for the list of length units, and the presets
// popup's for the grid presets: both are filled when the menu is made.
std::vector<MenuItemDef> StatusPaneMenuItems(uint32_t paneId, bool astronomy);

// Commands of the frame that exist in this build: the rest show, disabled, until the windows
// and dialogs they need exist.
bool IsFrameCommandBuilt(uint32_t id);

namespace Cmd {
inline constexpr uint32_t FileOpen = 57601;
inline constexpr uint32_t FileSave = 57603;
inline constexpr uint32_t FileSaveAs = 57604;
inline constexpr uint32_t FileClose = 57602;
inline constexpr uint32_t QuickSave = 30248;
inline constexpr uint32_t PasteAsNewFile = 30773;
inline constexpr uint32_t Magnification = 30881;
inline constexpr uint32_t UnitCustomise = 31175;
inline constexpr uint32_t MeasureOptions = 30862;
inline constexpr uint32_t AngleUnitOptions = 30233;
inline constexpr uint32_t ZoomBox = 30980;
inline constexpr uint32_t UnitBox = 30232;
inline constexpr uint32_t MagnificationBox = 31075;
inline constexpr uint32_t AppExit = 57665;
inline constexpr uint32_t AppAbout = 57664;
inline constexpr uint32_t ImageStacking = 30253; // a video averaged into one still
// Hidden service dialogs: only with Space held.
inline constexpr uint32_t FactoryMode = 31585;
inline constexpr uint32_t VendorRequest = 31586;
inline constexpr uint32_t HelpContents = 57667;
inline constexpr uint32_t PaneCamera = 30235;
inline constexpr uint32_t CaptureImage = 30835;
inline constexpr uint32_t PaneFolders = 30987;
inline constexpr uint32_t PaneUndo = 30988;
inline constexpr uint32_t PaneHistogram = 31451;
inline constexpr uint32_t PaneHistogramButton = 31453;
inline constexpr uint32_t PaneCount = 31671;
inline constexpr uint32_t CloseAll = 30208;
inline constexpr uint32_t Close = 31101;
inline constexpr uint32_t CloseAllButThis = 31097;
inline constexpr uint32_t CloseTemporary = 30432;
inline constexpr uint32_t BatchSave = 31405;
inline constexpr uint32_t ActivateVideo = 31477;
inline constexpr uint32_t NewHorzTabGroup = 31435;
inline constexpr uint32_t NewVertTabGroup = 31436;
inline constexpr uint32_t MoveToNextTabGroup = 31437;
inline constexpr uint32_t MoveToPrevTabGroup = 31438;
constexpr bool IsTabGroupCommand(uint32_t id)
{
    return id >= NewHorzTabGroup && id <= MoveToPrevTabGroup;
}
inline constexpr uint32_t OpenVideo = 31393;
inline constexpr uint32_t ExtraProgramFirst = 30700;
inline constexpr uint32_t ExtraProgramCount = 10;

inline constexpr uint32_t ClearThumbnailCache = 31258;
inline constexpr uint32_t TargetBox = 31456;
inline constexpr uint32_t CustomizeToolbar = 31174;
inline constexpr uint32_t ToolbarReset = 30203;
inline constexpr uint32_t WindowsDialog = 171;
inline constexpr uint32_t RecentFileFirst = 57616; // the entries follow in order
inline constexpr uint32_t DbNew = 31634;
inline constexpr uint32_t DbDrop = 31636;
inline constexpr uint32_t DbConnect = 31627;
inline constexpr uint32_t DbDisconnect = 31637;
inline constexpr uint32_t DbInsert = 31648;
inline constexpr uint32_t DbOptions = 31653;
inline constexpr uint32_t OpenUrl = 30252;
inline constexpr uint32_t VideoOverlay = 30236;
inline constexpr uint32_t AutoCorrection = 30904;
inline constexpr uint32_t VideoWatermark = 30985;
inline constexpr uint32_t RecordFolder = 30502;
inline constexpr uint32_t Broadcast = 30201;
inline constexpr uint32_t ToggleRecording = 30823;
inline constexpr uint32_t TimeLapse = 30844;
inline constexpr uint32_t OpenBroadcast = 30202;
inline constexpr uint32_t PaneMeasureProperties = 30989;
inline constexpr uint32_t PaneMeasureSheet = 30860;
inline constexpr uint32_t PaneLayers = 30859;
inline constexpr uint32_t ImageFolder = 30501;
inline constexpr uint32_t GoToFolder = 31457;
inline constexpr uint32_t LengthUnitFirst = 31162; // .. 31173: SetCurrentUnit(id - first)
inline constexpr uint32_t LengthUnitLast = 31173;
inline constexpr uint32_t Refresh = 31257;
inline constexpr uint32_t Compare = 31625;
inline constexpr uint32_t GridPresetFirst = 30210;
// Multi-image commands; the three "files" commands work over the image files of a folder.
inline constexpr uint32_t Edf = 31078;
inline constexpr uint32_t Stitch = 30244;
inline constexpr uint32_t Hdr = 30261;
inline constexpr uint32_t Mosaic = 30920;
inline constexpr uint32_t EdfFiles = 31720;
inline constexpr uint32_t StitchFiles = 31721;
inline constexpr uint32_t HdrFiles = 31722;
} // namespace Cmd

// Docking pane ids.
namespace PaneId {
inline constexpr int Camera = 407;
inline constexpr int Folders = 421;
inline constexpr int Undo = 420;
inline constexpr int ObjectCount = 489;
inline constexpr int Histogram = 505;
} // namespace PaneId
