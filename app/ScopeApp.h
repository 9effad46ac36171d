// The application object: start-up in its fixed order, the document road, and shut-down.
#pragma once

#include "app/AppSettings.h"
#include "app/AutoFileName.h"
#include "app/CameraSdkBinding.h"
#include "app/FatalMessage.h"
#include "app/KeepAwake.h"
#include "app/OemConfig.h"
#include "app/ProgramPaths.h"
#include "app/RecentFileList.h"
#include "app/VarnestApi.h"
#include "measure/props/MeasureModule.h"
#include "video/AviFrameQueue.h"
#include "video/CaptureSaveQueue.h"
#include "video/RecordFileChoice.h"
#include "video/StreamRecord.h"
#include "view/wnd/CaptureNamingBox.h"

#include "app/MainFrame.h"
#include "browser/ThumbnailService.h"
#include "platform/pixolan/Pixolan.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class CScopeFrame;
class QTimer;
class DbPasswordStore;
struct PreferencesContext;
struct MiscEffects;
struct MiscPageHooks;
struct MiscValues;
struct TesvikRecordSetup;
class RegistryProfile;
class RegistryStore;
class SingleInstanceServer;
class TerminateRequests;
class SettingsWriteNotice;
class SpaceKeyState;
class SystemRegistry;

// Names the program goes by, from the OEM file or the edition's defaults.
struct AppIdentity {
    QString product;
    QString company;
    QString version;
    QString sdkLibrary;     // file name of the camera SDK
    QString networkLibrary; // file name of the network-camera library
};
AppIdentity MakeAppIdentity(const OemConfig& oem);
// Whether a path named on the command line is opened as a document by the edition: a format
// of the image-file library, ".tft" in the microscope edition, SER and FITS files in the
// astronomy edition.
bool IsCommandLineDocument(const QString& path, bool astronomy);
// "The file cannot be opened", why, and the path: a file named on the command line that the
// edition does not open.
QString UnreadableFileText(const QString& path);

// The main window's title (with the per-language title when withLanguageTitle).
QString MainWindowTitle(const OemConfig& oem, const AppIdentity& id, const QString& language,
                        bool withLanguageTitle);

struct StartOptions {
    QString argv0;          // as typed: a link keeps its own name
    QString applicationDir; // used when argv0 holds no folder
    QStringList arguments;  // the command line after the program
    MessageSink messages;   // message boxes; tests read the texts instead
    int handOverTimeoutMs = 3000;
    bool watchDevices = true;
};

enum class StartResult {
    Running, // the main frame is up
    Exit,    // a fatal message was shown, or the path went to the running instance
};

class HandOverQueue;

class CScopeApp {
public:
    explicit CScopeApp(StartOptions options);
    ~CScopeApp();
    CScopeApp(const CScopeApp&) = delete;
    CScopeApp& operator=(const CScopeApp&) = delete;

    StartResult InitInstance();
    void ExitInstance();

    // Opens a path from the command line, the recent files or a second start: activates the
    // window that shows it or opens a new one. Null when nothing was opened.
    CScopeFrame* OpenDocumentFile(const QString& path);
    // File Open (57601): the open dialog with the program's file types, several files at once.
    void OnFileOpen();
    // Paste as New File (30773): the clipboard's image in a new image window.
    void OnPasteAsNewFile();
    // A new image window showing a copy of the block (the caller keeps it); null blocks and
    // blocks that are not whole images are ignored.
    bool OpenDibAsNewImage(const PackedDib* block);
    // Asks about every modified image before the session ends; false to cancel.
    bool SaveAllModified();

    // Makes a UI style code (clamped to 0..10) the look of the running program; it is kept in
    // the settings and written to the profile.
    void ApplyUiStyle(int32_t code);
    // Runs the preferences sheet over the main frame at the page of the command (31107 first
    // page, 30978 grid page, 30242 Misc page).
    void ShowPreferences(uint32_t command);

    CMainFrame* mainFrame() const { return m_frame.data(); }
    const OemConfig& oem() const { return m_oem; }
    const AppIdentity& identity() const { return m_identity; }
    const AppSettings& settings() const { return m_settings; }
    const ProgramPaths& paths() const { return m_paths; }
    QString tempFolder() const { return m_tempFolder; }
    bool singleInstanceHeld() const { return m_instance != nullptr; }
    const QStringList& targetList() const { return m_targets; }
    // Replaces the observation targets: writes the ".tgt" file and refills the toolbar's
    // target box. An equal list changes nothing.
    void SetTargetList(const QStringList& targets);
    // The current target ("NA" for none), kept in Settings\Target.
    const QString& currentTarget() const { return m_settings.target; }
    // The automatic file names of captures: settings, running number and unique-name state,
    // shared by the capture workers and new unnamed image windows.
    AutoSaveNaming& naming() { return m_naming; }
    CRecentFileListEx& recentFiles() { return m_recentFiles; }
    const BrowseFormatTable& browseFormats() const { return m_browseFormats; }
    ThumbnailService& thumbnails() { return m_thumbnails; }
    const std::filesystem::path& thumbnailCacheFolder() const { return m_thumbnailCache; }
    // The report templates of the per-user report folder (microscope edition).
    const QStringList& wordTemplates() const { return m_wordTemplates; }
    const QStringList& excelTemplates() const { return m_excelTemplates; }

private:
    StartResult fatal(const QString& text);
    // Removes this process's temporary folder once (exit, or a start that gave up).
    void RemoveTempFolder();
    QString targetFilePath() const;
    void OnTargetChosen(const QString& target);
    void LoadMetadataList();
    void SaveMetadataList();
    void StartThumbnailService();
    BrowseSettings StopThumbnailService();
    void InitNaming();
    void InstallHooks();
    void InstallViewServices();
    void InstallLiveServices();
    // Recording names and folders, time-lapse settings and the series' save queue.
    void InstallRecordingServices();
    // The trigger panel's view of the live window and its trigger sheet.
    void InstallTriggerServices();
    // The naming of automatic saves as the program holds it, for the trigger options page and
    // the batch save, and where their choice goes.
    CaptureNamingSetup CaptureNaming();
    QString RecordFolder();
    // The time-lapse capture folder: the Autoastro folder with its date or target sub-folder
    // (created when missing).
    QString AstroCaptureFolder();
    // The edition's capture folder ("Auto" or "Autoastro"); made when missing with create,
    // else empty when it does not exist.
    QString CaptureFolder(bool create);
    // The microscope edition's record dialog before a recording that is not quick: fills the
    // capture library's setup and keeps the choices in the profile's Record section. False:
    // cancelled.
    bool RunRecordWizard(TesvikRecordSetup& setup);
    std::optional<RecordFileChoice> NextRecordFile(bool allowRename, bool astronomy,
                                                   bool showRename);
    // The capture save queue: started with the program, drained (or, on the user's word,
    // dropped) at exit; a capture is named now and saved by the workers.
    void StartCaptureQueue();
    // Hands the MP4 encoder options of the profile (Record\Mp4Quality, Mp4Speed) to the capture
    // library.
    void ApplyMp4Options();
    void StartAviQueue();
    void DrainCaptureQueue();
    // series: the time-lapse run the still belongs to (0 for a single capture).
    void QueueCaptureSave(PackedDibPtr frame, const CaptureMetadata& metadata, int32_t formatIndex,
                          uint32_t sequenceNumber, uint32_t series = 0);
    bool OnAppCommand(uint32_t id);
    // Help ▸ About and the hidden service dialogs (ScopeAppServiceCommands.cpp).
    bool OnServiceCommand(uint32_t id);
    std::optional<bool> OnAppUpdateCommand(uint32_t id) const;
    bool RefreshDeviceList();
    QStringList DeviceNames() const;
    void StartDatabaseSession();
    PreferencesContext MakePreferencesContext();
    // The Misc page: the values the program holds, and what it does with the applied ones
    // (ScopeAppMiscPage.cpp).
    MiscPageHooks MakeMiscPageHooks();
    void ApplyMiscValues(const MiscValues& before, const MiscValues& after,
                         const MiscEffects& effects);

    StartOptions m_opt;
    // Files from later starts; it watches m_opt's message sink, so it lives as long.
    std::unique_ptr<HandOverQueue> m_handOvers;
    ProgramPaths m_paths;
    OemConfig m_oem;
    AppIdentity m_identity;
    AppSettings m_settings;
    std::unique_ptr<SystemRegistry> m_system;
    // Before the store: it hears of the store's failed writes until the store is gone.
    std::unique_ptr<SettingsWriteNotice> m_settingsNotice;
    std::unique_ptr<RegistryStore> m_store;
    std::unique_ptr<RegistryProfile> m_profile;
    std::unique_ptr<SingleInstanceServer> m_instance;
    std::unique_ptr<TerminateRequests> m_terminate;
    std::unique_ptr<DbPasswordStore> m_dbPasswords;
    std::unique_ptr<SpaceKeyState> m_spaceKey;
    CameraSdkBinding m_sdk;
    VarnestApi m_varnest;
    QPointer<CMainFrame> m_frame;
    QString m_tempFolder;
    std::vector<StreamRecord> m_devices;
    QStringList m_targets; // observation targets (astronomy edition)
    AutoSaveNaming m_naming;
    std::unique_ptr<CaptureSaveQueue> m_saveQueue;
    std::unique_ptr<AviFrameQueue> m_aviQueue;
    CRecentFileListEx m_recentFiles{QStringLiteral("Recent File List"), QStringLiteral("File%1")};
    QStringList m_wordTemplates;
    QStringList m_excelTemplates;
    BrowseFormatTable m_browseFormats;
    ThumbnailService m_thumbnails;
    std::filesystem::path m_thumbnailCache;
    bool m_thumbnailsStarted = false;
    std::unique_ptr<QTimer> m_purgeTimer;
    MeasureModulePaths m_measurePaths;
    // What the user is told once the main frame shows about the side files (magnification
    // table, units, targets, grid presets) that were set aside at start.
    QStringList m_sideFileNotices;
    // The target file did not read and could not be moved aside: it is not written.
    bool m_targetFileHeld = false;
    // The catalogue files left out at start, one text each.
    QStringList m_catalogueNotice;
    bool m_captureStarted = false;
    uint32_t m_recordCounter = 0; // numbered recording names since the start
    std::vector<const char*> m_ownPages; // preferences pages registered with hooks into this
    KeepAwake m_keepAwake;        // held while a live window shows video
    bool m_edfStarted = false;
    // The processing library's live feeds (stitcher, EDF object), null while it has none.
    ZivaFeed m_liveStitchFeed = nullptr;
    ZivaFeed m_liveEdfFeed = nullptr;
    bool m_running = false; // InitInstance brought the program up
};

// Hands the SDK's demosaic routine (null: none) to the raw-file readers.
void InstallSdkDeBayer(PfnDeBayerV2 deBayer);
