// Program-wide settings read once at start-up from the profile and the system switches.
#pragma once

#include "browser/ThumbnailService.h"
#include "platform/win/RegistryProfile.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/SystemRegistry.h"

#include <QChar>
#include <QString>

#include <cstdint>
#include <vector>

// The fixed code that the hidden switches of the system registry are compared with.
inline constexpr uint32_t kHiddenModeCode = 0x5A3C91;

// The camera SDK's default auto-exposure limits (350 ms and 500 when the SDK gives none).
struct SdkAeDefaults {
    uint32_t maxExpTimeMs = 350;
    uint32_t maxGain = 500;
};

// What start-up knows before the settings are read.
struct AppSettingsInputs {
    bool astro = false; // astronomy edition (else microscope)
    SdkAeDefaults sdkAe;
    int32_t oemUiStyle = 0; // the OEM file's UI style code, 0 when absent
    bool nation45 = false;  // the user's nation is 45 (see UserNationIs45)
};

// The hidden switches under SYSTEM of the system registry.
struct SystemSwitches {
    uint32_t appLogLevel = 0;    // 0 none, 1 every 100th event, 2 every event
    bool magic = false;          // Magic equals the hidden-mode code
    bool qzrw = false;           // QZRW equals the hidden-mode code: draw through Direct2D
    bool opencvDemosaic = false; // OpencvDemosaic equals it: the processing library demosaics
};

struct AppSettings {
    // Edition and hidden switches.
    bool astro = false;
    bool hiddenMode = false; // Magic switch, honoured by the microscope edition only
    bool direct2dSwitch = false;
    uint32_t appLogLevel = 0;

    // Settings
    QString languageName = QStringLiteral("auto");
    int32_t splashWnd = 1;
    QString external;
    bool ctrlZoom = true;
    uint32_t endPoint = 0; // 0 normal line ends, 1 "H" style
    int32_t dblclickFolders = 1;
    int32_t autoMeasurePane = 1;
    int32_t autoFoldersPane = 1;
    int32_t startupCameraPane = 1;
    bool centigrade = true;
    bool rgbGain = false;
    uint32_t autoExpoPolicy = 1;
    uint32_t aeMaxExpTime = 350; // milliseconds
    uint32_t aeMaxGain = 500;    // percent
    uint32_t aeThreshold = 5;
    // The defaults the auto-exposure limits fall back to (the preferences page shows them).
    uint32_t defaultAeMaxExpTime = 350;
    uint32_t defaultAeMaxGain = 500;
    int32_t uiStyle = 0;
    QString openclDev;
    bool opencl = false;
    int32_t maxRecentFiles = 4;
    int32_t previewPages = 0;
    QString target = QStringLiteral("NA"); // astronomy edition

    // QuickSave, Record, Sequence, Auto
    bool quickSaveShowRenameDlg = false;
    bool recordShowRenameDlg = false;
    uint32_t seqMode = 0;
    int32_t seqStart = 1;
    bool seqEnable = false;

    // Record and Autoastro, astronomy edition
    int32_t recordFormat = 4;
    int32_t recordExt = 0;
    QString recordTitle;
    int32_t recordLimitFrame = 1000;
    int32_t recordLimitTime = 60;
    bool recordLimitTimeOn = false;
    bool recordLimitFrameOn = false;
    uint32_t recordSubdir = 6;
    bool autoastroAll = false;
    bool autoastroTimesOn = true;
    uint32_t autoastroTimes = 100;
    uint32_t autoastroInterval = 6; // seconds
    uint32_t autoastroSubdir = 6;

    // Microscope edition
    bool quickRecord = false;
    int32_t dbDecimal = 2;
    QString dbDecimalFormat = QStringLiteral("%.2f");
    int32_t dbDateFormat = 0;
    bool dbAutoConnect = false;
    int32_t countLabel = 0;
    int32_t countLabelType = 0;
    int32_t countObjectSize = 1;
    int32_t countShape = 0;
    int32_t countWithHoles = 0;

    // Ruler, imgMouse, Stitch
    uint32_t gridColor = 255; // COLORREF, red
    int32_t gridStyle = 0;    // 0 solid, 1 dash, 2 dot, 3 dash-dot
    int32_t gridPixel = 0;
    int32_t mouseHv = -1;
    uint32_t reticuleColor = 255; // astronomy edition
    bool stitchScrollMode = true;
    int32_t stitchBackground = 0;

    // Auto-save naming
    QString nameTitle;                       // titleext\title
    QString nameExt = QStringLiteral("tif"); // titleext\ext
    int32_t filenameFormat = 4;
    uint32_t autoSubdir = 0;

    // Values from the machine
    uint64_t memoryBudget = 512ull << 20; // bytes
    QChar decimalSeparator = u'.';
};

// One row of the image browser's file-format table.
struct BrowseFormatRow {
    QString ext; // without the dot
    QString name;
    QString description;
    bool enabled = true;
};

// A format as the image-file library lists it.
struct ImageFormatInfo {
    QString ext;
    QString name;
    QString description;
};

struct BrowseFormatTable {
    static constexpr size_t kMaxRows = 128;
    std::vector<BrowseFormatRow> rows;

    // False when the table is full.
    bool append(BrowseFormatRow row);
    // Case-insensitive; null when no row has that extension.
    const BrowseFormatRow* find(const QString& ext) const;
    BrowseFormatRow* find(const QString& ext);
};

SystemSwitches ReadSystemSwitches(const SystemRegistry& system);

// Reads every start-up value with its default and clamp. Values of the other edition keep
// their defaults.
AppSettings ReadAppSettings(const RegistryProfile& profile, const SystemRegistry& system,
                            const AppSettingsInputs& in);

// The table starts with the astronomy edition's own rows; AppendBrowseFormats adds the rows
// of the image-file library. Each row's enabled flag comes from filefmt\<ext> (default 1).
BrowseFormatTable MakeBrowseFormatTable(const RegistryProfile& profile, bool astro);
void AppendBrowseFormats(BrowseFormatTable& table, const std::vector<ImageFormatInfo>& formats,
                         const RegistryProfile& profile);

// The image browser's section "browse" (sortby, sortmode, bLargemode; defaults 0, 0, 1, not
// range-checked: a sort key outside 1..4 sorts by name).
BrowseSettings ReadBrowseSettings(const RegistryProfile& profile);

// Writes what persists at exit: the browser's values as the thumbnail service handed them
// back, auto-save naming and the format flags.
void WriteAppSettingsAtExit(const RegistryProfile& profile, const AppSettings& settings,
                            const BrowseFormatTable& formats, const BrowseSettings& browse);

// Profile values read at other moments, with their defaults in one place.
bool ReadOpenDialogPreview(const RegistryProfile& profile); // Settings\Preview
bool ReadFocusNewWindows(const RegistryProfile& profile);   // Settings\FousNew
bool ReadKeepBmpExtension(const RegistryProfile& profile);  // Auto\BMP
bool ReadClearRecentFiles(const RegistryProfile& profile);  // Settings\ClearRecentFiles

// Workspace layouts are kept only while the UI version and the language stay the same;
// toolbar, keyboard and command customisations never survive a restart.
void ResetWorkspaceIfNeeded(const RegistryProfile& profile, const QString& currentLanguage);

// The memory budget in bytes for the physical memory in MiB.
uint64_t MemoryBudgetForMiB(uint64_t totalMiB);
// Physical memory of this machine in MiB (0 when unknown).
uint64_t PhysicalMemoryMiB();

// Nation 45 of the Windows nation table is China; here it is the territory of the user's locale.
bool UserNationIs45();

// The auto-save name prefix and extension as the profile texts are cleaned at start-up.
QString CleanNameTitle(const QString& stored);
QString CleanNameExt(const QString& stored, bool astro);
