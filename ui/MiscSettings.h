// The miscellaneous settings of the program as the Misc preferences page edits them: the values,
// where each lives in the profile, and the rules the page applies to them.
#pragma once

#include "platform/i18n/I18n.h"

#include <QString>

#include <cstdint>
#include <vector>

class RegistryProfile;

// One camera-pane panel the page offers: its text key and panel number (0 for the two panels
// that are always shown and never stored).
struct MiscCameraPanel {
    const char* textKey;
    uint32_t panel;
};
// The edition's camera-pane panels in the order the page lists them.
const std::vector<MiscCameraPanel>& MiscCameraPanels(bool astro);

// A panel's visibility as the page shows and keeps it.
struct MiscPanelTick {
    uint32_t panel;
    bool visible;
};

// Every value of the page. Values of the other edition are carried along untouched.
struct MiscValues {
    bool focusNew = true;           // Settings\FousNew (astronomy edition)
    bool remindSaveNotSft = true;   // Settings\RemindSaveNotSft (microscope edition)
    bool splashExists = false;      // the splash side file is there: only then is its switch shown
    bool splash = true;             // Settings\SplashWnd
    bool screenSaver = true;        // Settings\ScreenSaver: keep the display awake
    bool rgbGain = false;           // Settings\RGBGain (microscope edition, read at start)
    int32_t aePolicy = 1;           // Settings\AutoExpoPolicy 0..3
    int32_t aeMaxExpTime = 350;     // Settings\AeMaxExpTime, ms
    int32_t aeMaxGain = 500;        // Settings\AeMaxGain, percent
    int32_t aeThreshold = 5;        // Settings\AeThreshold
    int32_t aeDefaultExpTime = 350; // D: shown as the default, bounds nothing
    int32_t aeDefaultGain = 500;    // G: the maximum gain is at most 10 x G
    bool bmp = false;               // Auto\BMP
    bool csvUtf8 = false;           // Settings\CSVUTF8
    bool timestampTxt = false;      // Timestamp\Txt
    bool centigrade = true;         // Settings\Centigrade
    bool autoMeasurePane = true;    // Settings\AutoMeasurePane
    bool autoFoldersPane = true;    // Settings\AutoFoldersPane
    bool dblclickFolders = true;    // Settings\DblclickFolders
    bool startupCameraPane = true;  // Settings\StartupCameraPane
    bool stitchAutoCrop = true;     // Stitch\AutoCrop
    bool stitchDisableAutoExpo = true;         // Stitch\DisableAutoExpo
    bool stitchRes = true;                     // Stitch\Res
    bool stitchScrollMode = true;              // Stitch\ScrollMode (first radio)
    int32_t stitchBackground = 0;              // Stitch\Background 0..2
    bool edfDisableAutoExpo = true;            // EDF\DisableAutoExpo
    bool edfRes = true;                        // EDF\Res
    int32_t edfMethod = 0;                     // EDF\Method 0..2
    int32_t edfSize = 3;                       // EDF\Size 0..6 (40 % down to 10 %)
    bool exportShowDlg = true;                 // ExportOptions\ShowDlg
    QString external;                          // Settings\External
    bool ctrlZoom = true;                      // Settings\CtrlZoom (second radio)
    std::vector<MiscPanelTick> panels;         // CameraSidebar\<panel>
    int32_t cursorHv = -1;                     // imgMouse\hv -1..5
    int32_t cursorType = 0;                    // the measurement cursor type 0..3
    int32_t uiStyle = 0;                       // UI style code 0..10
    QString language = QStringLiteral("auto"); // Settings\LanguageName
    bool opencl = false;                       // Settings\Opencl
    QString openclDev;                         // Settings\OpenclDev
    int32_t maxRecentFiles = 4;                // Settings\MaxRecentFiles 0..8
    bool clearRecentFiles = false;             // Settings\ClearRecentFiles
    bool saveCurrentDirectory = true;          // Settings\SaveCurrentDirectory

    bool operator==(const MiscValues&) const = default;
};
bool operator==(const MiscPanelTick& a, const MiscPanelTick& b);

// D and G: the SDK's default auto-exposure limits, 350 ms and 500 % when it gives none.
int32_t MiscDefaultAeExpTime(uint32_t sdkDefaultMs);
int32_t MiscDefaultAeGain(uint32_t sdkDefault);

// Reads the values the program keeps only in the profile (those it holds in memory are the
// caller's to fill): splash, keep-awake, new-window focus, remind-to-save, BMP, UTF-8 CSV,
// time-stamp text, stitching and EDF choices, export dialog, recent-file switches, OpenCL.
// EDF method and size outside their ranges read as the nearest end.
void ReadMiscProfileValues(const RegistryProfile& profile, MiscValues& values);

// The bounds the page checks the numbers against.
struct MiscIntRange {
    int32_t min;
    int32_t max;
};
inline constexpr MiscIntRange MiscAeExpTimeRange{10, 5000};
inline constexpr MiscIntRange MiscAeThresholdRange{2, 15};
inline constexpr MiscIntRange MiscRecentFilesRange{0, 8};
MiscIntRange MiscAeGainRange(int32_t defaultGain); // 100 .. 10 x G

// Which number of the page is out of range; None when all may be taken. The auto-exposure
// limits are checked only when they changed, so a value stored before by hand still passes.
enum class MiscBadNumber { None, AeMaxExpTime, AeMaxGain, AeThreshold, RecentFiles };
MiscBadNumber FindBadMiscNumber(const MiscValues& before, const MiscValues& after);

// What the running program must do after the page's values were written.
struct MiscEffects {
    bool panelsChanged = false; // rebuild the camera pane
    bool cursorChanged = false; // redraw the image windows
    bool centigradeChanged = false;
    bool uiStyleChanged = false;
    bool recentCountChanged = false;
    bool sendAeLimits = false; // time and gain to the live SDK camera
    bool sendAePolicy = false;
    bool sendAeThreshold = false;
};

// Writes every value of the edition to the profile (splash only when its file exists; OpenCL
// only when devices were offered; the remembered browse folder emptied when it is no longer
// kept) and says what changed against before.
MiscEffects WriteMiscValues(const RegistryProfile& profile, bool astro, bool openclOffered,
                            const MiscValues& before, const MiscValues& after);

// The automatic-save extension after the BMP switch: "bmp" becomes "tif" once BMP is off.
QString AutoSaveExtensionAfterBmp(bool keepBmp, const QString& extension);

// imgMouse\hv from the cursor radio: none is -1, single 0, then 1..5.
int32_t CursorHvFromIndex(int index);

// The text of a language key as plain text: each "&" that marks an access key dropped, "&&"
// made one "&", and an "&" before a blank (a title's "Capture & Resolution") kept.
QString StripMnemonic(const QString& text);

// The language radios after "Default": one per offered language, "name (second name)" or the
// name alone.
QStringList MiscLanguageTexts(const std::vector<I18nLanguage>& languages);
// The radio to select for a stored language: 0 ("Default") for "auto" or a language not
// offered, else 1 + its place among the offered ones.
int MiscLanguageIndex(const std::vector<I18nLanguage>& languages, const QString& stored);
// The stored language of a radio: "auto" for 0 (or an index past the list).
QString MiscLanguageAt(const std::vector<I18nLanguage>& languages, int index);
