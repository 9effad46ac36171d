// Start-up and shut-down of the program, in the order the subsystems depend on each other.
#include "app/ScopeApp.h"
#include "app/MdiTabGroups.h"
#include "app/ReportServices.h"
#include "app/RvUpdate.h"
#include "app/SpaceKeyState.h"
#include "app/UpdateSignature.h"

#include "app/AnalysisServices.h"
#include "app/AppHooks.h"
#include "app/AppServices.h"
#include "app/CountServices.h"
#include "app/DamagedSideFile.h"
#include "app/DatabaseWindows.h"
#include "app/DefOptionSheet.h"
#include "app/FolderVariables.h"
#include "app/FrameMenus.h"
#include "app/HandOverQueue.h"
#include "app/MagnificationServices.h"
#include "app/MainFrame.h"
#include "app/MeasureHostLink.h"
#include "app/MeasureViewLink.h"
#include "app/MessageIds.h"
#include "app/OemBuiltInKey.h"
#include "app/RoiSelectionRoute.h"
#include "app/SettingsWriteNotice.h"
#include "app/SingleInstance.h"
#include "app/SplashImage.h"
#include "app/SplashWnd.h"
#include "app/StatusPane.h"
#include "app/TargetFile.h"
#include "app/TerminateRequests.h"
#include "app/TesvikCallbacks.h"
#include "app/UnitPage.h"
#include "app/ViewScaleServices.h"
#include "browser/ThumbnailCache.h"
#include "browser/files/FitsFile.h"
#include "browser/files/MetadataList.h"
#include "browser/files/MetadataServices.h"
#include "browser/wnd/CompareView.h"
#include "browser/wnd/OpenDlg.h"
#include "camerapane/CameraControlFactory.h"
#include "camerapane/CameraState.h"
#include "camerapane/ExposureTimeText.h"
#include "camerapane/NetworkCameraControl.h"
#include "camerapane/wnd/CameraBaseDlg.h"
#include "camerapane/wnd/CameraPane.h"
#include "db/DbFieldFormat.h"
#include "db/DbPasswordStore.h"
#include "db/DbSession.h"
#include "db/DbUi.h"
#include "image/DibConvert.h"
#include "imageops/ImageOpsHooks.h"
#include "imageops/ImageOpsKey.h"
#include "imagesave/ImageSaveRoad.h"
#include "imagesave/SaveFilters.h"
#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureHost.h"
#include "measure/props/MeasureSettingsStore.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/LuaEvaluations.h"
#include "measure/table/CatalogueFiles.h"
#include "measure/table/DeletionLogQueue.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/LuaColumns.h"
#include "measure/table/MeasureListLayout.h"
#include "measure/tools/MeaobjTool.h"
#include "multiimage/composite/DyeFile.h"
#include "multiimage/edf/EdfEngine.h"
#include "multiimage/wnd/DialogColorComposite.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/imgora/Imgora.h"
#include "platform/imgora/ImgoraFormats.h"
#include "platform/pixolan/Pixolan.h"
#include "platform/tesvik/SdkStillCalls.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FileUriList.h"
#include "platform/win/FolderMaking.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/ScreenDpi.h"
#include "platform/win/SystemRegistry.h"
#include "platform/win/WindowMessages.h"
#include "ui/MessageFit.h"
#include "ui/widgets/DesktopDocuments.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/DragSource.h"
#include "ui/widgets/MiscPage.h"
#include "ui/widgets/PreferencesSheet.h"
#include "ui/widgets/SmallDialogs.h"
#include "ui/widgets/UiStyleSwitch.h"
#include "video/CaptureNaming.h"
#include "video/LiveServices.h"
#include "view/DocumentTitle.h"
#include "view/GridLines.h"
#include "view/UndoHistory.h"
#include "view/ViewServices.h"
#include "view/wnd/GridPage.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"
#include "view/wnd/VideoOverlaySheet.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QScreen>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcApp, "orbelund.app")

namespace {

// The capture library's reports reach the program's windows as posted messages.
void PostFromCaptureLibrary(uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    PostMessage(WindowHandle{window}, message, uintptr_t(wParam), intptr_t(lParam));
}

const QString SystemKey = QStringLiteral("SYSTEM");

// The OEM public key: the system setting "OemKey" when a packager set one, else the key
// this build made.
OemKeyRecord OemKey(const SystemRegistry& system)
{
    if (auto value = system.queryValue(SystemKey, QStringLiteral("OemKey"))) {
        if (value->type == REG_BINARY && value->data.size() == qsizetype(sizeof(OemKeyRecord))) {
            OemKeyRecord key;
            std::memcpy(&key, value->data.constData(), sizeof key);
            return key;
        }
        qCWarning(lcApp) << "OemKey is not a 260-byte binary value; the built-in key is used";
    }
    return BuiltInOemKey();
}

// The publisher key updates must be signed with: the system setting "UpdateKey" (32 bytes) when
// a packager set one, else the built-in key.
QByteArray UpdateKey(const SystemRegistry& system)
{
    if (auto value = system.queryValue(SystemKey, QStringLiteral("UpdateKey"))) {
        if (value->type == REG_BINARY && value->data.size() == 32)
            return value->data;
        qCWarning(lcApp) << "UpdateKey is not a 32-byte binary value; the built-in key is used";
    }
    return BuiltInUpdateKey();
}

std::u16string U16(const QString& s)
{
    return s.toStdU16String();
}

// The thumbnail cache lies in the folder of the OEM company in the user's cache directory.
std::filesystem::path ThumbnailCacheFolderOf(const QString& company)
{
    // ThumbnailCacheFolder gives <cache>/<default company>/cache.
    return ThumbnailCacheFolder().parent_path().parent_path() / company.toStdU16String() / "cache";
}

// The cache is purged one sub-folder at a time, every five minutes.
constexpr int ThumbnailPurgeMs = 300000;

} // namespace

AppIdentity MakeAppIdentity(const OemConfig& oem)
{
    AppIdentity id;
    id.product = !oem.app.isEmpty() ? oem.app
                 : oem.astronomy    ? QStringLiteral("Stellune")
                                    : QStringLiteral("Orbelund");
    id.version = !oem.versionPrefix.isEmpty()
                     ? QStringLiteral("%1.21522.20221011").arg(oem.versionPrefix)
                     : QStringLiteral("4.11.21522.20221011");
    id.company = !oem.company.isEmpty() ? oem.company : QStringLiteral("Corvane");
    id.sdkLibrary = !oem.pelmoraLibrary.isEmpty() ? oem.pelmoraLibrary
                                                  : OemLibraryFileName(QStringLiteral("pelmora"));
    id.networkLibrary = !oem.varnestLibrary.isEmpty()
                            ? oem.varnestLibrary
                            : OemLibraryFileName(QStringLiteral("varnest"));
    return id;
}

bool IsCommandLineDocument(const QString& path, bool astronomy)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot + 1).toLower();
    // The edition's own formats decide first: ".tft" files belong to the microscope edition
    // even though the image-file library lists the format.
    if (ext == QLatin1String("tft"))
        return !astronomy;
    if (ext == QLatin1String("ser") || ext == QLatin1String("fit") || ext == QLatin1String("fits"))
        return astronomy || ImageFileLibraryKnows(ext);
    return ImageFileLibraryKnows(ext);
}

QString UnreadableFileText(const QString& path)
{
    return QStringLiteral("%1\n%2\n%3")
        .arg(i18n_string(QStringLiteral("ids_erropenfile")),
             i18n_string(QStringLiteral("ids_errorfile")), ShownFileName(path));
}

QString MainWindowTitle(const OemConfig& oem, const AppIdentity& id, const QString& language,
                        bool withLanguageTitle)
{
    if (withLanguageTitle) {
        const auto it = oem.titles.find(language);
        if (it != oem.titles.end())
            return it->second;
    }
    if (oem.showAppDisplayOnMainWindow && !oem.appDisplay.isEmpty())
        return oem.appDisplay;
    if (id.product.isEmpty())
        return QStringLiteral("Orbelund");
    if (oem.showCompanyOnMainWindow && !id.company.isEmpty())
        return QStringLiteral("%1 %2").arg(id.company, id.product);
    return id.product;
}

CScopeApp::CScopeApp(StartOptions options) : m_opt(std::move(options))
{
    if (!m_opt.messages)
        m_opt.messages = MessageBoxSink();
    // Files handed over by later starts wait for the answer to any message that is up.
    m_handOvers = std::make_unique<HandOverQueue>(
        [this](const QString& path) { OpenDocumentFile(path); },
        [this] {
            if (m_frame)
                m_frame->ActivateFromOutside();
        });
    m_opt.messages = m_handOvers->Watch(std::move(m_opt.messages));
}

CScopeApp::~CScopeApp()
{
    rvupdate_fini();
    if (m_settingsNotice)
        RegistryStore::setWriteFailureHandler({});
    // The session must not keep pointers to the profile and password store that go with us.
    SetDbSession(nullptr, nullptr);
    delete m_frame.data();
    for (const char* page : m_ownPages)
        UnregisterPreferencesPage(page);
    // The key names this application's registry store, which goes with it.
    if (m_store)
        CloseImageOpsKey();
    // A start that gave up never reaches ExitInstance; its temporary folder goes here.
    RemoveTempFolder();
}

StartResult CScopeApp::fatal(const QString& text)
{
    m_opt.messages(MessageIcon::Error, text);
    return StartResult::Exit;
}

StartResult CScopeApp::InitInstance()
{
    // A file that outgrows the process's file-size limit must fail its write (EFBIG), which
    // the saving code reports, instead of ending the program with every unsaved image.
    std::signal(SIGXFSZ, SIG_IGN);

    // The purge of the thumbnail cache picks its sub-folder with the C runtime's generator.
    std::srand(unsigned(std::time(nullptr)));

    // System switches and the OEM file decide everything else.
    m_paths = ProgramPathsFromArgv0(m_opt.argv0, m_opt.applicationDir);
    m_system = std::make_unique<SystemRegistry>();
    const SystemSwitches switches = ReadSystemSwitches(*m_system);

    const OemReadResult read =
        ReadOemFile(FindProgramSideFile(m_paths, QStringLiteral(".exml")), OemKey(*m_system));
    if (!read.config)
        return fatal(read.fatalMessage);
    m_oem = *read.config;
    const bool astro = m_oem.astronomy;
    if (astro) {
        m_oem.rtpOverRtsp = false;
        m_oem.uvc = false;
        m_oem.varnest = false;
    }
    m_identity = MakeAppIdentity(m_oem);
    // FITS files name the edition that wrote them.
    SetFitsSoftwareInfo({m_identity.product.toStdU16String(), m_identity.version.toStdString(),
                         m_oem.versionPrefix.toStdU16String()});
    QApplication::setApplicationName(m_identity.product);
    QApplication::setOrganizationName(m_identity.company);
    QApplication::setApplicationVersion(m_identity.version);

    // One instance per user in the microscope edition, unless the hidden switch is set.
    if (!astro && !switches.magic) {
        const QString name = SingleInstanceName(m_identity.product);
        m_instance = std::make_unique<SingleInstanceServer>(
            [this](const QString& path) { m_handOvers->Arrive(path); });
        if (!m_instance->listen(name)) {
            m_instance.reset();
            // Each file is handed over with its full path (the running instance has its own
            // working folder), a URL as it is; a start without any just brings it forward.
            QStringList paths;
            for (const QString& argument : m_opt.arguments)
                paths << (IsUrlPath(argument) ? argument : AbsoluteFilePath(argument));
            if (paths.isEmpty())
                paths << QString();
            for (const QString& path : paths)
                if (!HandOverToRunningInstance(name, path, m_opt.handOverTimeoutMs))
                    qCWarning(lcApp) << "the running instance did not take" << path;
            return StartResult::Exit;
        }
    }

    // A profile folder whose name is not text cannot be used as it is: the default one is, and
    // the user learns why once the window is up.
    const std::vector<UnusableFolderVariable> unusableFolders = DropUnusableFolderVariables();
    // Profile and language. A settings write that fails is told once, with the system's reason.
    m_settingsNotice = std::make_unique<SettingsWriteNotice>(
        m_opt.messages, [this] { return m_frame && m_frame->isVisible(); });
    RegistryStore::setWriteFailureHandler(
        [notice = m_settingsNotice.get()](const QString& file, const QString& reason) {
            notice->Failed(file, reason);
        });
    m_store = std::make_unique<RegistryStore>(m_identity.company, m_identity.product);
    m_profile = std::make_unique<RegistryProfile>(
        *m_store, RegistryProfile::profileKeyPath(m_identity.company, m_identity.product));
    // The image operations' settings key, kept for the run.
    OpenImageOpsKey(*m_store, m_identity.company, m_identity.product);
    SetKernelFileFolder(UserDataFolder(m_identity.company, m_identity.product));
    const QString language = m_profile->getString(
        QStringLiteral("Settings"), QStringLiteral("LanguageName"), QStringLiteral("auto"));
    i18n_init(QDir(m_paths.folder).filePath(QStringLiteral("../i18n")), language);
    for (const UnusableFolderVariable& folder : unusableFolders)
        m_sideFileNotices.append(i18n_string(QStringLiteral("ids_foldervariableunusable"))
                                     .arg(folder.variable, QDir::toNativeSeparators(folder.named),
                                          QDir::toNativeSeparators(folder.used)));
    InitScreenDpi();

    // A temporary folder of this process only (removed at exit); those that instances ended by
    // a signal or a crash left behind go now.
    for (const QString& stale :
         RemoveStaleProcessTempFolders(m_identity.product, QCoreApplication::applicationPid()))
        qCInfo(lcApp) << "removed the temporary folder of an instance that is gone:" << stale;
    m_tempFolder = ProcessTempFolder(m_identity.product, QCoreApplication::applicationPid());
    MakeFolderPath(m_tempFolder);
    // Reports and workbooks written for the user to go on with stay with their documents.
    SetWrittenDocumentFolder(
        QDir(ResolveCaptureFolder(
                 {}, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                 m_identity.product, CurrentFolderPath()))
            .filePath(QStringLiteral("Reports")));

    // Splash, shown before the slow library loading.
    if (m_profile->getInt(QStringLiteral("Settings"), QStringLiteral("SplashWnd"), 1) != 0 &&
        !CSplashWnd::Current()) {
        CSplashWnd::Create(LoadSplashImage(FindProgramSideFile(m_paths, QStringLiteral(".dis"))));
        InstallSplashInputFilter();
    }

    // Capture library marker, camera SDK and network-camera library.
    const std::u16string markerCompany = U16(m_identity.company);
    const std::u16string markerProduct = U16(m_identity.product);
    marker_init(TesvikRegistryCurrentUser, markerCompany.c_str(), markerProduct.c_str());
    QString missing;
    if (!BindCameraSdk(m_identity.sdkLibrary, m_paths.folder, m_sdk, missing) ||
        !BindVarnest(m_identity.networkLibrary, m_paths.folder, m_varnest, missing)) {
        if (const QPointer<CSplashWnd> splash = CSplashWnd::Current())
            splash->close();
        return fatal(missing);
    }

    InstallSdkDeBayer(m_sdk.deBayerV2);

    // Settings of the profile, with the SDK's auto-exposure defaults.
    AppSettingsInputs inputs;
    inputs.astro = astro;
    inputs.sdkAe.maxExpTimeMs = uint32_t(m_sdk.defaultAeMaxExpTimeMs);
    inputs.sdkAe.maxGain = uint32_t(m_sdk.defaultAeMaxGain);
    inputs.oemUiStyle = m_oem.uiStyle.value_or(0);
    inputs.nation45 = UserNationIs45();
    m_settings = ReadAppSettings(*m_profile, *m_system, inputs);
    // Every list, label and number field of the program writes and reads this separator.
    SetDecimalSeparator(m_settings.decimalSeparator);
    m_settings.uiStyle = ::ApplyUiStyle(m_settings.uiStyle, m_profile.get(), nullptr);

    // The EDF engine's worker, held to the program's memory budget.
    EdfEngineStart(m_settings.memoryBudget);
    m_edfStarted = true;

    // The processing library gets the program's allocator and hands back its live feeds.
    ZivaFeed feeds[2] = {nullptr, nullptr};
    ziva_init(&ProcessingLibAlloc, feeds);
    m_liveStitchFeed = feeds[0];
    m_liveEdfFeed = feeds[1];

    ResetWorkspaceIfNeeded(*m_profile, i18n_current().key);
    StartDatabaseSession();

    // The browse file-format table: the edition's own rows, then the image-file library's.
    m_browseFormats = MakeBrowseFormatTable(*m_profile, astro);
    AppendBrowseFormats(m_browseFormats, ImageFileLibraryFormats(), *m_profile);

    // The image metadata fields with the user's values.
    LoadMetadataList();

    // The image-file library's option store, then the image browser's model.
    iopt_init(TesvikRegistryCurrentUser, markerCompany.c_str(), markerProduct.c_str());
    StartThumbnailService();
    InstallHooks();

    // Recent files: the profile's list cut to the count the user keeps.
    m_recentFiles.ReadList(*m_profile);
    m_recentFiles.SetVisibleCount(m_settings.maxRecentFiles);

    // Observation targets of the astronomy edition. A file that is there but does not read is
    // set aside before an edit of the list could write over it.
    if (astro) {
        const QString tgt = targetFilePath();
        if (tgt.isEmpty() || !ReadTargetFile(tgt, m_targets)) {
            m_targets = DefaultTargetList();
            if (!tgt.isEmpty() && PathExists(tgt)) {
                const DamagedSideFile aside =
                    SetAsideDamagedSideFile(tgt, QStringLiteral("ids_targetsetaside"),
                                            QStringLiteral("ids_targetunreadable"));
                m_targetFileHeld = !aside.setAside;
                m_sideFileNotices.append(aside.notice);
            }
        }
    }

    // The measurement module: settings, prefixes and length units (microscope edition only).
    MeasureHost().astronomy = astro;
    if (!astro) {
        m_measurePaths =
            MeasureModulePaths{m_identity.company, m_identity.product,
                               GetUserDataPath(m_paths, m_identity.company, m_identity.product,
                                               QStringLiteral(".unit"))};
        // The unit file is written at exit: a damaged one goes aside first, or when it cannot,
        // the units are not written this session.
        if (InitMeasureModule(*m_store, m_measurePaths) == UnitFileRead::Damaged) {
            const DamagedSideFile aside = SetAsideDamagedSideFile(
                m_measurePaths.unitFile, QStringLiteral("ids_unitsetaside"),
                QStringLiteral("ids_unitunreadable"));
            if (!aside.setAside)
                m_measurePaths.unitFile.clear();
            m_sideFileNotices.append(aside.notice);
        }
        // The user's catalogues (types, columns, rows, Lua objects, column presets).
        if (const QString joj = GetUserDataPath(m_paths, m_identity.company,
                                                m_identity.product, QStringLiteral(".joj"));
            !joj.isEmpty()) {
            SetCatalogueBasePath(joj.chopped(4));
            // A file that does not read is left out, never changed; the user learns which and
            // why once the main window is up.
            for (const CatalogueProblem& p : LoadMeasureCatalogues())
                m_catalogueNotice.append(i18n_string(QStringLiteral("ids_cataloguesetaside"))
                                             .arg(QDir::toNativeSeparators(p.path), p.reason));
        }
        // The list's columns follow the catalogues the module loaded.
        const std::optional<RegistryKey>& measureKey = MeasureModuleKey();
        InitMeasureListLayout(measureKey ? &*measureKey : nullptr);
        RefreshStatisticRowTypes();
        InstallLuaColumnHooks();
        // The list's scripts run on a worker thread: a slow one never stops the window.
        LuaEvaluations::SetBackground(true);
        InstallMeaobjCatalogueHook();
        if (QString notice = InitMagnificationTable(GetUserDataPath(
                m_paths, m_identity.company, m_identity.product, QStringLiteral(".magn")));
            !notice.isEmpty())
            m_sideFileNotices.append(std::move(notice));
    }

    // The main frame.
    MainFrameConfig config;
    config.astronomy = astro;
    config.windowTitle = MainWindowTitle(m_oem, m_identity, i18n_current().key, true);
    config.statusTitle = MainWindowTitle(m_oem, m_identity, i18n_current().key, false);
    config.profile = m_profile.get();
    config.oem = &m_oem;
    config.helpFolder = QDir(m_paths.folder).filePath(QStringLiteral("../help"));
    config.messages = m_opt.messages;
    config.openDocument = [this](const QString& path) { OpenDocumentFile(path); };
    config.refreshDeviceList = [this] { return RefreshDeviceList(); };
    config.deviceNames = [this] { return DeviceNames(); };
    config.devices = [this] { return m_devices; };
    config.liveWindowExists = [] { return LiveFrame() != nullptr; };
    config.makeCameraControl = [this](uint64_t captureHandle, void* camera,
                                      int32_t kind) -> std::shared_ptr<CameraControl> {
        if (kind == CameraKind::Network) {
            NetworkParameterCalls calls;
            calls.get_Para = m_varnest.get_Para;
            calls.put_Para = m_varnest.put_Para;
            calls.get_Device = m_varnest.get_Device;
            calls.get_HFlip = m_varnest.get_HFlip;
            calls.put_HFlip = m_varnest.put_HFlip;
            calls.get_VFlip = m_varnest.get_VFlip;
            calls.put_VFlip = m_varnest.put_VFlip;
            calls.get_Chrome = m_varnest.get_Chrome;
            calls.put_Chrome = m_varnest.put_Chrome;
            calls.get_Negative = m_varnest.get_Negative;
            calls.put_Negative = m_varnest.put_Negative;
            calls.get_Size = m_varnest.get_Size;
            calls.get_CapSize = m_varnest.get_CapSize;
            calls.get_Size_ById = m_varnest.get_Size_ById;
            return NetworkCameraControl::Create(calls, camera);
        }
        return MakeCameraControl(m_sdk.library.handle, captureHandle, camera, kind);
    };
    config.captureFromLiveWindow = [] {
        if (CScopeFrame* live = LiveFrame(); live && live->CanGrabImage())
            live->Capture();
    };
    config.watchDevices = m_opt.watchDevices;
    config.centigrade = m_settings.centigrade;
    config.recentFiles = &m_recentFiles;
    config.targets = m_targets;
    config.currentTarget = m_settings.target;
    config.targetChosen = [this](const QString& target) { OnTargetChosen(target); };
    config.thumbnails = m_thumbnailsStarted ? &m_thumbnails : nullptr;
    config.captureFolder = [this](bool create) { return CaptureFolder(create); };
    config.clearThumbnailCache = [this] {
        if (m_thumbnailsStarted)
            ClearThumbnailCache(m_thumbnailCache);
    };
    config.programFolder = m_paths.folder;
    config.showPreferences = [this](uint32_t command) { ShowPreferences(command); };
    config.recordFolder = [this] { return RecordFolder(); };
    config.astroCaptureFolder = [this] { return AstroCaptureFolder(); };
    config.openFolder = [](const QString& folder) {
        // The desktop's file manager, by URL: nothing of the name reaches a shell.
        QDesktopServices::openUrl(QUrl::fromEncoded(FileUri(folder)));
    };
    config.appCommand = [this](uint32_t id) { return OnAppCommand(id); };
    config.appUpdateCommand = [this](uint32_t id) { return OnAppUpdateCommand(id); };
    m_frame = new CMainFrame(std::move(config));
    // SIGTERM ends the program as File > Exit does: the questions about unsaved images are
    // asked (nothing is thrown away unasked), and the program ends with its own exit steps,
    // which take its temporary folder with them.
    m_terminate = std::make_unique<TerminateRequests>([frame = m_frame] {
        if (frame)
            frame->close();
    });
    m_spaceKey = std::make_unique<SpaceKeyState>();
    // One update check a start, on a thread of its own; the OEM file's "0" turns it off.
    rvupdate_init(m_identity.product, m_identity.version, UpdateKey(*m_system));
    rvupdate_update(m_oem.updateUrl);
    qApp->installEventFilter(m_spaceKey.get());
    if (!astro) {
        InstallMeasureHostCallback(m_frame->handle(), m_settings.autoMeasurePane != 0);
        InstallMeasureViewHooks();
    }
    InstallViewServices();
    InstallReportServices(m_identity.company, m_identity.product);
    RegisterGridPage();
    RegisterMarkerTxtPage();
    RegisterMiscPage([this](const PreferencesContext&) { return MakeMiscPageHooks(); });
    InstallLiveServices();
    if (!astro)
        InstallCalibrationServices();
    InstallCountServices();
    // The dye list: the user's copy first, the program's beside the program.
    InstallDyeFilePlaces(
        {GetUserDataPath(m_paths, m_identity.company, m_identity.product, QStringLiteral(".dye"))
             .toStdString(),
         FindProgramSideFile(m_paths, QStringLiteral(".dye")).toStdString()});
    // The grid presets of the views: a missing or damaged file leaves the list empty, and a
    // damaged one is set aside before a change of the presets could write over it.
    const QString gridPath =
        GetUserDataPath(m_paths, m_identity.company, m_identity.product, QStringLiteral(".grid"));
    SetGridPresetPath(gridPath);
    if (!gridPath.isEmpty() && LoadGridPresets(gridPath, TheGridPresets()) != GridFileOk &&
        PathExists(gridPath)) {
        const DamagedSideFile aside = SetAsideDamagedSideFile(
            gridPath, QStringLiteral("ids_gridsetaside"), QStringLiteral("ids_gridunreadable"));
        if (!aside.setAside)
            SetGridPresetPath(QString());
        m_sideFileNotices.append(aside.notice);
    }
    // The session manager asks before the desktop session ends.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, m_frame,
                     [this](QSessionManager& manager) {
                         if (!SaveAllModified())
                             manager.cancel();
                     });

    // Capture library with the frame as its notification window.
    const std::u16string company = U16(m_identity.company), product = U16(m_identity.product),
                         version = U16(m_identity.version), sdkPath = U16(m_sdk.library.path),
                         netPath = U16(m_varnest.library.path);
    TesvikInitParams params{};
    params.registryRoot = TesvikRegistryCurrentUser;
    params.company = company.c_str();
    params.product = product.c_str();
    params.version = version.c_str();
    params.sdkLibrary = sdkPath.c_str();
    params.networkLibrary = netPath.c_str();
    params.msgCameraEvent = Msg::CameraEvent;
    params.msgVideoSize = Msg::VideoSize;
    params.msgCaptureState = Msg::CaptureState;
    params.msgProgressA = Msg::ProgressA;
    params.msgProgressB = Msg::ProgressB;
    params.msgRedraw = Msg::ViewRedraw;
    params.msgCaptureRequest = Msg::CaptureRequest;
    params.msgVendorProperty = Msg::VendorProperty;
    params.msgRename = Msg::RenameRequest;
    params.msgDeviceChange = Msg::RescanDevices;
    params.astronomy = astro ? 1 : 0;
    params.networkCameras = m_oem.varnest ? 1 : 0;
    params.uvcDevices = m_oem.uvc ? 1 : 0;
    params.notifyWindow = m_frame->handle().id;
    params.direct2d = 0;
    params.rgbGain = astro ? 1 : (m_settings.rgbGain ? 1 : 0);
    params.uvcVendorSet = m_oem.uvcSam.value_or(0);
    params.triggerFrame = &OnTesvikTriggerFrame;
    params.waitDialog = &ShowWaitDialog;
    // The processing library demosaics only when the hidden switch asks for it.
    params.demosaic = switches.opencvDemosaic ? &OnTesvikDemosaic : nullptr;
    tesvik_put_poster(&PostFromCaptureLibrary);
    tesvik_init(&params);
    m_captureStarted = true;
    ApplyMp4Options();
    if (m_varnest.PriFlag)
        m_varnest.PriFlag(m_oem.rtpOverRtsp ? 1 : 0, 1);

    m_frame->ShowWorkspace();

    // Settings that could not be read were set aside whole and the program runs on defaults;
    // the user learns where the old file went.
    if (const QString aside = m_store->takeSetAsideFile(); !aside.isEmpty())
        m_opt.messages(MessageIcon::Exclamation,
                       i18n_string(QStringLiteral("ids_settingssetaside"))
                           .arg(QDir::toNativeSeparators(m_store->filePath()),
                                QDir::toNativeSeparators(aside)));
    // Values that are not text were left out and every other setting kept; the user learns
    // which, and where the file as it was is kept.
    if (const RegistryStore::DroppedValues dropped = m_store->takeDroppedValues();
        !dropped.names.isEmpty()) {
        const QString file = QDir::toNativeSeparators(m_store->filePath());
        // A few names: a damaged file can drop hundreds, and the sentence after the list says
        // where the file as it was is kept.
        const QString names = FewItemsText(dropped.names);
        m_opt.messages(MessageIcon::Exclamation,
                       dropped.keptAs.isEmpty()
                           ? i18n_string(QStringLiteral("ids_settingsvaluesdroppednocopy"))
                                 .arg(file, names)
                           : i18n_string(QStringLiteral("ids_settingsvaluesdropped"))
                                 .arg(file, names, QDir::toNativeSeparators(dropped.keptAs)));
    }
    // Writes that failed before the window was up (a full disk at start).
    m_settingsNotice->TellPending();
    // Side files set aside at start, one notice each.
    for (const QString& notice : std::exchange(m_sideFileNotices, QStringList()))
        m_opt.messages(MessageIcon::Exclamation, notice);
    if (!m_catalogueNotice.isEmpty())
        m_opt.messages(
            MessageIcon::Exclamation,
            std::exchange(m_catalogueNotice, QStringList()).join(QStringLiteral("\n\n")));

    // The notices above ran their own event loops: the splash may have been closed meanwhile
    // (its deletion still pending), which leaves Current() empty.
    if (const QPointer<CSplashWnd> splash = CSplashWnd::Current())
        splash->StartTimer();

    // Camera list and panes.
    RefreshDeviceList();
    const WindowHandle hub = m_frame->handle();
    PostMessage(hub, Msg::CameraListChanged, 0, 1);
    if (m_settings.startupCameraPane)
        PostMessage(hub, Msg::ShowPane, 407, 0);
    PostMessage(hub, Msg::ShowPane, uintptr_t(-1), 0);

    // Automatic file names and the save workers that use them.
    InitNaming();
    StartCaptureQueue();
    StartAviQueue();

    // Report templates of the microscope edition.
    if (!astro) {
        m_wordTemplates =
            FindReportTemplates(QStringLiteral("*.docx"), m_identity.company, m_identity.product);
        m_excelTemplates =
            FindReportTemplates(QStringLiteral("*.xlsx"), m_identity.company, m_identity.product);
        // A new user's report folder gets the templates that come with the program.
        if (m_wordTemplates.isEmpty() && m_excelTemplates.isEmpty()) {
            CopyDefaultReportTemplatesIfNone(m_identity.company, m_identity.product);
            m_wordTemplates = FindReportTemplates(QStringLiteral("*.docx"), m_identity.company,
                                                  m_identity.product);
            m_excelTemplates = FindReportTemplates(QStringLiteral("*.xlsx"), m_identity.company,
                                                   m_identity.product);
        }
    }

    if (const QPointer<CSplashWnd> splash = CSplashWnd::Current(); splash && splash->AgeMs() >= 2000)
        splash->close();

    // The files named on the command line, each when the edition opens its kind. A file of
    // any other kind opens nothing, and the user is told rather than left with an empty window.
    for (const QString& argument : m_opt.arguments) {
        if (IsCommandLineDocument(argument, astro))
            OpenDocumentFile(argument);
        else if (IsRegularFilePath(argument) && m_opt.messages)
            m_opt.messages(MessageIcon::Exclamation, UnreadableFileText(argument));
    }
    if (!astro && m_settings.dbAutoConnect)
        PostMessage(hub, Msg::DatabaseAutoConnect, 0, 0);
    m_running = true;
    return StartResult::Running;
}

void CScopeApp::InstallHooks()
{
    AppHooks& hooks = TheAppHooks();
    hooks = AppHooks{};
    if (!m_settings.astro) {
        const bool autoMeasurePane = m_settings.autoMeasurePane != 0;
        hooks.onMeasureToolEvent = [autoMeasurePane](int32_t event, QWidget* view) {
            OnMeasureToolEvent(event, view, autoMeasurePane);
        };
    }
    hooks.openDibAsNewImage = [this](const PackedDib* block) { OpenDibAsNewImage(block); };
    // Modules without a link to the views reach the undo history of a view through these.
    hooks.pushUndoStep = [](QWidget* view, const void* data, const void* label) {
        auto* scope = dynamic_cast<CScopeView*>(view);
        if (scope && data && label)
            PushUndoStep(scope, *static_cast<const QString*>(label),
                         static_cast<const PackedDib*>(data), UndoImageSnapshot, 0);
    };
    hooks.reapplyCurrentUndoStep = [](QWidget* view) {
        ReapplyCurrentUndoStep(view ? dynamic_cast<CScopeView*>(view) : nullptr);
    };
    hooks.dropLastUndoStep = [](QWidget* view) {
        DropLastUndoStep(view ? dynamic_cast<CScopeView*>(view) : nullptr);
    };
    // The image operations' dialogs key the histories by the view they were opened on.
    UndoHooks& undo = TheUndoHooks();
    undo.push = [](const void* view, const QString& label, const PackedDib* image) {
        return PushUndoStep(view, label, image, UndoImageSnapshot, 0);
    };
    undo.drop = [](const void* view) { DropLastUndoStep(view); };
    undo.restore = [](const void* view) { return ReapplyCurrentUndoStep(view); };
}

void CScopeApp::InstallViewServices()
{
    ViewServices& s = TheViewServices();
    s = ViewServices{};
    s.astronomy = m_settings.astro;
    s.reticleColour = m_settings.astro ? m_settings.reticuleColor : 255;
    s.memoryBudget = int64_t(m_settings.memoryBudget);
    s.profile = m_profile.get();
    if (!m_settings.astro)
        InstallCalibrationBlobService();
    s.ctrlZoom = m_settings.ctrlZoom;
    s.traceLevel = m_settings.appLogLevel;
    s.ringDrawing = m_settings.direct2dSwitch;
    s.mainFrame = m_frame->handle();
    const MessageSink messages = m_opt.messages;
    s.messageBox = [messages](const QString& text, uint32_t flags, QWidget* owner) -> int {
        const uint32_t icon = flags & 0xF0;
        const uint32_t buttons = flags & 0xF;
        if (buttons == MsgBox::Ok) {
            if (messages)
                messages(icon == MsgBox::IconStop          ? MessageIcon::Error
                         : icon == MsgBox::IconExclamation ? MessageIcon::Exclamation
                         : icon == MsgBox::IconInformation ? MessageIcon::Information
                                                           : MessageIcon::None,
                         text);
            return MsgBox::IdOk;
        }
        return RunFlaggedMessageBox(owner ? owner : MainFrame, text, flags);
    };
    s.nextAutoNameNumber = [this] { return m_naming.NextRunningNumber(); };
    s.lengthUnitRatio = [] {
        return CurrentLengthUnit > 0 && CurrentLengthUnit < kLengthUnitSlots
                   ? LengthUnits[size_t(CurrentLengthUnit)].ratio
                   : -1.0;
    };
    s.openImageAsNew = [this](const PackedDib* block) { OpenDibAsNewImage(block); };
    // The live colour composite reads and sets an SDK camera's exposure directly.
    s.compositeCameraExposure = [this](void* camera, CompositeLiveSource& source) {
        source.formatExposure = [](uint32_t microseconds) { return FormatExposureTime(microseconds); };
        if (!camera || !m_sdk.library.handle)
            return;
        std::shared_ptr<CameraControl> control =
            MakeCameraControl(m_sdk.library.handle, source.captureHandle, camera, 1);
        if (!control)
            return;
        source.cameraExposure = true;
        source.readExposure = [control](int32_t& autoExposure, uint32_t& time, uint32_t& gain) {
            uint16_t percent = 0;
            if (control->get_AutoExpoEnable(&autoExposure) < 0 || control->get_ExpoTime(&time) < 0 ||
                control->get_ExpoAGain(&percent) < 0)
                return false;
            gain = percent;
            // An automatic exposure is recorded without time and gain.
            if (autoExposure)
                time = gain = 0;
            return true;
        };
        source.applyExposure = [control](int32_t autoExposure, uint32_t time, uint32_t gain) {
            control->put_AutoExpoEnable(autoExposure ? 1 : 0);
            if (!autoExposure) {
                control->put_ExpoTime(time);
                control->put_ExpoAGain(uint16_t(std::min<uint32_t>(gain, 65535)));
            }
        };
    };
    if (m_sdk.awbOnce)
        s.awbOnce = [awb = m_sdk.awbOnce](void* pixels, int32_t width, int32_t height, int32_t left,
                                          int32_t top, int32_t right, int32_t bottom,
                                          int32_t bits) {
            return awb(pixels, width, height, left, top, right, bottom, bits);
        };
    s.openRenderedImage = [this](PackedDibPtr image, const CaptureMetadata& metadata, bool captured,
                                 double scale) {
        if (!m_frame || !image)
            return;
        if (CScopeFrame* frame = m_frame->OpenImageFrame(ViewStill, true))
            ShowImageInView(frame->view(), std::move(image), {}, 0, 0, QString(), &metadata,
                            captured, scale);
    };
    if (!m_settings.astro)
        s.viewCreated = [](QWidget* view) {
            if (auto* v = dynamic_cast<CScopeView*>(view))
                AttachMeasureController(v);
        };
    s.postCommand = [this](uint32_t command) {
        QPointer<CMainFrame> frame = m_frame;
        QTimer::singleShot(0, [frame, command] {
            if (frame)
                frame->RouteCommand(command);
        });
    };
    s.setStatusText = [this](uint32_t indicator, const QString& text) {
        if (m_frame)
            m_frame->SetPaneText(indicator, text);
    };
    s.setStatusProgress = [this](uint32_t indicator, int64_t total, int64_t value) {
        if (CStatusPane* pane = m_frame ? m_frame->statusPane(indicator) : nullptr)
            pane->setProgress(total, value);
    };
    InstallViewScaleServices(m_profile.get());
    InstallAnalysisServices();
    // Undo snapshots share the program's memory budget: the oldest go first.
    SetUndoMemoryBudget(m_settings.memoryBudget);
    s.addRecentFile = [this](const QString& path) { m_recentFiles.Add(path); };
    s.fitZoom = [this](int32_t width, int32_t height) {
        FitArea area;
        if (m_frame) {
            // The room of the tab group the new window opens in.
            const QMdiArea* mdi = m_frame->mdiArea()->currentGroup();
            area.clientWidth = mdi->width();
            area.clientHeight = mdi->height();
            if (const QTabBar* tabs = mdi->findChild<QTabBar*>(); tabs && tabs->isVisible())
                area.captionHeight = tabs->height();
        }
        const QScreen* screen = QGuiApplication::primaryScreen();
        area.maxWidth = screen ? screen->availableGeometry().width() : 1280;
        area.maxHeight = screen ? screen->availableGeometry().height() : 800;
        area.margin = ScaleDpiX(28);
        return ComputeFitZoom(area, width, height, true);
    };
    s.showZoomPercent = [this](int32_t numerator, int32_t denominator) {
        if (m_frame)
            m_frame->ShowZoomPercent(numerator, denominator);
    };
    // The live compare window shows the running video beside its still images.
    s.liveFrameShown = [](QWidget* liveView) {
        if (CCompareView* compare = LiveCompareWindow())
            compare->OnLiveFrame(dynamic_cast<const CScopeView*>(liveView));
    };
    s.updateCommandUi = [this] {
        if (m_frame)
            m_frame->RequestCommandUpdate();
    };
    s.showSidePanes = [this](bool fullScreen) {
        if (m_frame)
            m_frame->ShowSidePanes(fullScreen);
    };
    s.buildAutoSavePath = [this](const QString& folder, const QString& nameSource, qint64 msecs,
                                 uint32_t blobSize, bool deepColour, uint32_t number, bool raw) {
        return BuildAutoSavePath(m_naming,
                                 QuickSaveRequest(folder, nameSource, msecs, blobSize, deepColour,
                                                  number, raw),
                                 nullptr);
    };
    InstallMetadataListServices(s);
}

void CScopeApp::InstallLiveServices()
{
    LiveServices& s = TheLiveServices();
    s.hiddenMode = m_settings.hiddenMode;
    s.notifyCameraOpened = [this](uint64_t handle, void* camera, int32_t kind, uint32_t vendorFlags,
                                  const void* model) {
        if (m_frame)
            m_frame->NotifyCameraOpened(handle, camera, kind, vendorFlags, model);
    };
    s.levelRangeDone = [this] {
        if (m_frame && m_frame->cameraPane())
            m_frame->cameraPane()->OnLevelRangeDone();
    };
    s.correctionProgress = [this](int32_t code) {
        if (m_frame && m_frame->cameraPane())
            m_frame->cameraPane()->OnCorrectionProgress(code);
    };
    InstallRoiSelectionRoute([this] { return m_frame ? m_frame->cameraPane() : nullptr; });
    // Recording, time-lapse and still states of the live window enable the pane's buttons.
    s.setCameraStateFlags = [](uint32_t bits, bool on) { SetCameraStateFlags(on, bits); };
    s.cameraEvent = [this](int32_t code, intptr_t value) {
        if (m_frame && m_frame->cameraPane())
            m_frame->cameraPane()->OnNetworkParameterChanged(code, int32_t(value));
    };
    s.cameraReadings = [this](void* camera, const void*, bool still) {
        LiveCameraReadings r;
        if (!camera)
            return r;
        if (uint32_t us = 0; m_sdk.getRealExpoTime && m_sdk.getRealExpoTime(camera, &us) >= 0)
            r.exposureMicroseconds = us;
        if (uint16_t gain = 0; m_sdk.getExpoAGain && m_sdk.getExpoAGain(camera, &gain) >= 0)
            r.gainPercent = gain;
        if (int32_t mono = 0; m_sdk.getChrome && m_sdk.getChrome(camera, &mono) >= 0)
            r.mono = mono != 0;
        if (char serial[32] = {};
            m_sdk.getSerialNumber && m_sdk.getSerialNumber(camera, serial) >= 0)
            r.serialNumber = QString::fromLatin1(serial, int(strnlen(serial, sizeof serial)));
        // The resolution the frame is taken at: a still's own resolution (nothing when the camera
        // has no still interface), else the preview resolution.
        uint32_t index = 0;
        const bool indexRead = still ? SdkStillCalls::GetIndex(camera, &index) >= 0
                                     : m_sdk.getESize && m_sdk.getESize(camera, &index) >= 0;
        if (indexRead) {
            r.resolutionIndex = index;
            if (float x = 0, y = 0;
                m_sdk.getPixelSize && m_sdk.getPixelSize(camera, index, &x, &y) >= 0)
                r.pixelSize = std::make_pair(x, y);
            if (int32_t num = 0, den = 0; m_sdk.getResolutionRatio &&
                                          m_sdk.getResolutionRatio(camera, index, &num, &den) >= 0)
                r.resolutionRatio = std::make_pair(num, den);
        }
        return r;
    };
    s.cameraFieldCount = [this](void* camera) {
        return camera && m_sdk.getField ? m_sdk.getField(camera) : 0;
    };
    s.applyCameraSettings = [this](void* camera, const void* model) {
        CameraOpenInput in;
        if (model) {
            // The SDK's model record: the flag word at byte 8, the IO line count at byte 32.
            std::memcpy(&in.modelFlags, static_cast<const uint8_t*>(model) + 8, 8);
            std::memcpy(&in.ioLineCount, static_cast<const uint8_t*>(model) + 32, 4);
        }
        in.aeMaxExpTimeMs = m_settings.aeMaxExpTime;
        in.aeMaxGain = m_settings.aeMaxGain;
        in.autoExpoPolicy = m_settings.autoExpoPolicy;
        in.aeThreshold = m_settings.aeThreshold;
        in.astronomy = m_oem.astronomy;
        const QString section = QStringLiteral("Settings");
        in.uartEnable = m_profile->getInt(section, QStringLiteral("UartEnable"), 0);
        in.uartBaudrate = m_profile->getInt(section, QStringLiteral("UartBaudrate"), 0);
        in.uartLinemode = m_profile->getInt(section, QStringLiteral("UartLinemode"), 0);
        return ApplyCameraOpenSettings(camera, m_sdk.openCalls, in);
    };
    s.openCapturedImage = [this](PackedDibPtr image, const CaptureMetadata& metadata) {
        if (!m_frame || !image)
            return;
        CScopeFrame* frame = m_frame->OpenImageFrame(ViewStill, true);
        if (!frame)
            return;
        ShowImageInView(frame->view(), std::move(image), {}, 0, 0, QString(), &metadata, true, 0);
    };
    s.openScaledImage = [this](PackedDibPtr image, const CaptureMetadata& metadata, double scale) {
        if (!m_frame || !image)
            return;
        if (CScopeFrame* frame = m_frame->OpenImageFrame(ViewStill, true))
            ShowImageInView(frame->view(), std::move(image), {}, 0, 0, QString(), &metadata, true,
                            scale);
    };
    s.lengthUnit = [] {
        LiveLengthUnit unit;
        if (CurrentLengthUnit > 0 && CurrentLengthUnit < kLengthUnitSlots) {
            unit.index = CurrentLengthUnit;
            unit.ratio = LengthUnits[size_t(CurrentLengthUnit)].ratio;
            unit.abbreviation = UnitSymbol(LengthUnits[size_t(CurrentLengthUnit)]);
        }
        unit.space = MeasureDefaults.DrawSize_Space != 0;
        return unit;
    };
    // The network library's calls on a network camera, as far as the library has them.
    s.cameraCalls = m_sdk.regionCalls;
    s.cameraTemperature = [this](void* camera, int16_t& tenths) {
        return camera && m_sdk.openCalls.getTemperature &&
               m_sdk.openCalls.getTemperature(camera, &tenths) == 0;
    };
    s.celsius = [this] {
        return m_profile->getInt(QStringLiteral("Settings"), QStringLiteral("Centigrade"), 1) != 0;
    };
    s.network.getDevice = m_varnest.get_Device;
    s.network.getPara = m_varnest.get_Para;
    s.network.putPara = m_varnest.put_Para;
    s.network.capture = m_varnest.Capture;
    s.network.dfc = m_varnest.Dfc;
    s.network.getSize = m_varnest.get_Size;
    s.network.getCapSize = m_varnest.get_CapSize;
    TriggeredFrameHook& trigger = TheTriggeredFrameHook();
    trigger.queue = [this](PackedDibPtr image, const CaptureMetadata& metadata, int32_t formatIndex,
                           uint32_t number, uint32_t series) {
        QueueCaptureSave(std::move(image), metadata, formatIndex, number, series);
    };
    trigger.canQueue = [this] {
        const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
        const uint64_t available = pages > 0 && size > 0 ? uint64_t(pages) * uint64_t(size) : 0;
        return m_saveQueue && m_saveQueue->CanQueue(available);
    };
    trigger.seqMode = [this] {
        return m_profile->getInt(QStringLiteral("Auto"), QStringLiteral("seqmode"), 0);
    };
    trigger.sequenceEnabled = [this] {
        return m_profile->getInt(QStringLiteral("Sequence"), QStringLiteral("SeqEnable"), 0) != 0;
    };
    s.metadataEnabled = [](const char* key) {
        const std::u16string k = QString::fromLatin1(key).toStdU16String();
        std::lock_guard<std::mutex> guard(MetadataListLock());
        const MetadataList& list = TheMetadataList();
        const MetadataField& found = list.Find(k.c_str());
        return &found != &list.none && found.enabled;
    };
    InstallRecordingServices();
    InstallTriggerServices();
    s.metadataText = [](const char* key) {
        const std::u16string k = QString::fromLatin1(key).toStdU16String();
        std::lock_guard<std::mutex> guard(MetadataListLock());
        const MetadataField& found = TheMetadataList().Find(k.c_str());
        return found.IsAutomatic() ? QString() : QString::fromStdU16String(found.value);
    };
}

void CScopeApp::LoadMetadataList()
{
    auto text = [this](const char* entry) {
        std::u16string decoded;
        const auto bytes =
            m_profile->getBinary(QStringLiteral("Metadata"), QString::fromLatin1(entry));
        if (bytes)
            DecodeMetadataProfileValue(std::vector<uint8_t>(bytes->begin(), bytes->end()), decoded);
        return decoded;
    };
    const std::u16string saved = text("save");
    const std::u16string user = text("save2");
    std::lock_guard<std::mutex> guard(MetadataListLock());
    MetadataList& list = TheMetadataList();
    list = MetadataList{};
    list.InitDefaults(m_settings.astro);
    list.LoadSaved(saved);
    list.LoadUserFields(user);
}

void CScopeApp::SaveMetadataList()
{
    std::u16string saved, user;
    {
        std::lock_guard<std::mutex> guard(MetadataListLock());
        saved = TheMetadataList().Save(m_settings.astro);
        user = TheMetadataList().SaveUserFields();
    }
    auto write = [this](const char* entry, const std::u16string& text) {
        const std::vector<uint8_t> bytes = EncodeMetadataProfileValue(text);
        m_profile->writeBinary(
            QStringLiteral("Metadata"), QString::fromLatin1(entry),
            QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    };
    write("save", saved);
    write("save2", user);
}

void CScopeApp::StartThumbnailService()
{
    m_thumbnailCache = ThumbnailCacheFolderOf(m_identity.company);
    ThumbnailServiceConfig config;
    config.astronomyEdition = m_settings.astro;
    config.largeBox = ScaleDpiY(96);
    config.smallBox = ScaleDpiY(32);
    config.cacheFolder = m_thumbnailCache;
    config.extensionEnabled = [this](const std::u16string& ext) {
        return IsBrowseFormatEnabled(m_browseFormats, QString::fromStdU16String(ext));
    };
    config.settings = ReadBrowseSettings(*m_profile);
    m_thumbnailsStarted = m_thumbnails.InitThumbnailService(std::move(config));
    if (!m_thumbnailsStarted) {
        qCWarning(lcApp) << "the thumbnail service cannot start";
        return;
    }
    if (m_thumbnails.CacheFolder().empty())
        qCWarning(lcApp) << "the thumbnail cache folder cannot be made:"
                         << QString::fromStdU16String(m_thumbnailCache.u16string()) << "-"
                         << QString::fromStdString(m_thumbnails.CacheProblem())
                         << "- browsing without a cache";
    m_purgeTimer = std::make_unique<QTimer>();
    m_purgeTimer->setInterval(ThumbnailPurgeMs);
    QObject::connect(m_purgeTimer.get(), &QTimer::timeout,
                     [this] { PurgeThumbnailCache(m_thumbnailCache, std::rand() & 0xFF); });
    m_purgeTimer->start();
}

BrowseSettings CScopeApp::StopThumbnailService()
{
    m_purgeTimer.reset();
    // The service hands back the browser's values as they are now (read at start-up, changed
    // by the browser since); they are what the profile keeps.
    const BrowseSettings browse = m_thumbnails.StopThumbnailService();
    m_thumbnailsStarted = false;
    return browse;
}

void CScopeApp::InitNaming()
{
    m_naming.astronomy = m_settings.astro;
    // The title is one part of a file name: no folder levels may come in with it.
    m_naming.prefix = SafePathPart(m_settings.nameTitle);
    m_naming.captureFolder = [this] {
        const QString section =
            m_settings.astro ? QStringLiteral("Autoastro") : QStringLiteral("Auto");
        return ResolveCaptureFolder(
            m_profile->getString(section, QStringLiteral("Path"), QString()),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), m_identity.product,
            CurrentFolderPath());
    };
    // The running program's scheme: the capture pages, the trigger options and the batch save
    // set it.
    m_naming.astroSubfolder = [this](const QString& folder) {
        return AppendDateSubfolder(
            folder, int(m_settings.autoastroSubdir),
            m_profile->getString(QStringLiteral("Settings"), QStringLiteral("Target"),
                                 QStringLiteral("NA")),
            QDate::currentDate());
    };
    m_naming.extension = m_settings.nameExt;
    m_naming.nameStyle = m_settings.filenameFormat;
    m_naming.dateSubfolder = int(m_settings.autoSubdir);
    m_naming.keepBmp = ReadKeepBmpExtension(*m_profile);
    m_naming.canSaveFile = [](const QString& path, uint32_t blobSize) {
        return CanSaveFile(path, blobSize);
    };
    m_naming.defaultExtension = [](uint32_t blobSize) {
        return GetDefaultImageExtension(blobSize, false);
    };
    // The format of an extension as the image-file library lists it; its default options
    // join with the image writer.
    m_naming.formatOf = [](const QString& extension) {
        SaveFormatChoice choice;
        for (const ImgoraExtFmt* row = Imgora_ExtFmt(); row && row->ext; ++row)
            if (extension.compare(QString::fromUtf16(row->ext), Qt::CaseInsensitive) == 0) {
                choice.formatId = uint32_t(row->fmt);
                ImgoraOptions options;
                iopt_get_default(&options, row->fmt);
                choice.defaultOptions = options.word;
                break;
            }
        return choice;
    };
}

QString CScopeApp::targetFilePath() const
{
    if (m_targetFileHeld)
        return {};
    return GetUserDataPath(m_paths, m_identity.company, m_identity.product, QStringLiteral(".tgt"));
}

void CScopeApp::SetTargetList(const QStringList& targets)
{
    // QStringList equality is count, then per position the same code units.
    if (targets == m_targets)
        return;
    m_targets = targets;
    if (const QString path = targetFilePath(); !path.isEmpty() && !WriteTargetFile(path, m_targets))
        qCWarning(lcApp) << "the target file cannot be written:" << path;
    if (m_frame)
        m_frame->FillTargetBox(m_targets, m_settings.target);
}

void CScopeApp::OnTargetChosen(const QString& target)
{
    m_settings.target = target;
    m_profile->writeString(QStringLiteral("Settings"), QStringLiteral("Target"), target);
}

CScopeFrame* CScopeApp::OpenDocumentFile(const QString& path)
{
    if (path.isEmpty() || !m_frame)
        return nullptr;
    return m_frame->OnOpenPath(path);
}

void CScopeApp::OnFileOpen()
{
    if (!m_frame)
        return;
    const std::vector<FileFilter> filters =
        OpenFilters(m_settings.astro, i18n_string(QStringLiteral("ids_allsupported")),
                    i18n_string(QStringLiteral("ids_allfiles")));
    const QStringList texts = QtFilterTexts(filters);
    // The preview panel follows Settings\Preview, and a change of the box is kept there.
    COpenDlg dialog(
        m_settings.astro, ReadOpenDialogPreview(*m_profile),
        [this](bool on) {
            m_profile->writeInt(QStringLiteral("Settings"), QStringLiteral("Preview"), on ? 1 : 0);
        },
        m_frame.data());
    dialog.setNameFilters(texts);
    // The all-supported entry (the last before all files) is selected.
    if (texts.size() >= 2)
        dialog.selectNameFilter(texts[texts.size() - 2]);
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (const QString& path : dialog.selectedFiles())
        if (!path.isEmpty())
            m_frame->OnOpenPath(path);
}

void CScopeApp::OnPasteAsNewFile()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QString refusal;
    PackedDibPtr image = DibFromMimeData(data, &refusal);
    // A picture the image-file library refused (damaged, or claiming more than its bytes can
    // hold) is told as File > Open tells such a file.
    if (!image && !refusal.isEmpty()) {
        m_opt.messages(MessageIcon::Exclamation,
                       i18n_string(QStringLiteral("ids_erropenfile")) + u'\n' + refusal);
        return;
    }
    if (!image || image->header.biWidth <= 0 || image->header.biHeight == 0)
        return;
    // A 32-bit image becomes 24 bits, as the clipboard's bitmaps are opened.
    if (image->header.biBitCount == 32)
        if (PackedDibPtr rgb = ConvertDib32To24(image.get()))
            image = std::move(rgb);
    if (m_frame)
        m_frame->OpenImageDocument(std::move(image), nullptr, QString(), true, 0);
}

bool CScopeApp::OpenDibAsNewImage(const PackedDib* block)
{
    if (!block || !m_frame)
        return false;
    const int64_t size = DibTotalSize(block);
    if (size <= 0 || !DibFitsInBlock(block, size_t(size)))
        return false;
    PackedDibPtr copy = CopyDib(block);
    if (!copy)
        return false;
    return m_frame->OpenImageDocument(std::move(copy), nullptr, QString(), true, 0) != nullptr;
}

bool CScopeApp::SaveAllModified()
{
    const std::vector<CScopeView*> views = ImageViews();
    for (CScopeView* view : views) {
        if (view->kind() == ViewLive || view->kind() == ViewPlayback || view->kind() > ViewLiveEdf)
            continue;
        const ViewSaveState state = view->saveState();
        const bool measurements = !m_settings.astro && state.measurementsModified &&
                                  (!state.loadedFromFile || state.layerCount > 0);
        if (!state.imageModified && !measurements)
            continue;
        bool save = false;
        if (PromptSaveAnswer == 1 || PromptSaveAnswer == 4) {
            save = true;
        } else if (PromptSaveAnswer == 0) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(view->frame()->parentWidget()))
                m_frame->mdiArea()->setActiveSubWindow(sub);
            const char* key = !state.imageModified ? "ids_savelayer"
                              : measurements       ? "ids_saveboth"
                                                   : "ids_saveimage";
            const int answer = ViewMessageBox(i18n_string(QString::fromLatin1(key)),
                                              MsgBox::YesNoCancel | MsgBox::IconQuestion, view);
            if (answer == MsgBox::IdCancel)
                return false;
            save = answer == MsgBox::IdYes;
        }
        if (save && !view->Save())
            return false;
    }
    return true;
}

bool CScopeApp::OnAppCommand(uint32_t id)
{
    switch (id) {
    case Cmd::FileOpen:
        OnFileOpen();
        return true;
    case Cmd::PasteAsNewFile:
        OnPasteAsNewFile();
        return true;
    case Cmd::Magnification:
        if (m_settings.astro)
            return false;
        OnMagnification(m_frame.data());
        return true;
    case Cmd::UnitCustomise:
    case Cmd::MeasureOptions:
    case Cmd::AngleUnitOptions:
        if (m_settings.astro)
            return false;
        ShowMeasureOptions(m_frame.data(), id == Cmd::MeasureOptions  ? MeasureOptionsPage::General
                                           : id == Cmd::UnitCustomise ? MeasureOptionsPage::LengthUnit
                                                                      : MeasureOptionsPage::AngleUnit);
        return true;
    default:
        if (OnDatabaseMenuCommand(id, m_frame.data()))
            return true;
        return OnServiceCommand(id);
    }
}

std::optional<bool> CScopeApp::OnAppUpdateCommand(uint32_t id) const
{
    switch (id) {
    case Cmd::FileOpen:
    case Cmd::AppAbout:
    case Cmd::ImageStacking:
    case Cmd::FactoryMode:
    case Cmd::VendorRequest:
    case Cmd::DbNew:
    case Cmd::DbConnect:
    case Cmd::DbOptions:
        return true;
    case Cmd::Magnification:
    case Cmd::UnitCustomise:
    case Cmd::MeasureOptions:
    case Cmd::AngleUnitOptions:
        return !m_settings.astro;
    case Cmd::PasteAsNewFile: {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && (data->hasImage() || data->hasFormat(QString::fromLatin1(DibMimeType)));
    }
    default:
        return std::nullopt;
    }
}

bool CScopeApp::RefreshDeviceList()
{
    std::vector<StreamRecord> devices;
    if (CaptureDevice* list = tesvik_enum_device()) {
        for (const CaptureDevice* d = list; d->id; ++d) {
            StreamRecord r;
            r.address = QString::fromStdU16String(d->id);
            r.display = QString::fromStdU16String(d->displayName ? d->displayName : u"");
            r.kind = d->kind;
            r.subKind = d->subKind;
            r.model = int64_t(reinterpret_cast<intptr_t>(d->model));
            devices.push_back(std::move(r));
        }
        tesvik_free_dsvi(list);
    }
    auto same = [](const StreamRecord& a, const StreamRecord& b) {
        return a.address == b.address && a.display == b.display;
    };
    if (std::equal(devices.begin(), devices.end(), m_devices.begin(), m_devices.end(), same))
        return false;
    m_devices = std::move(devices);
    return true;
}

QStringList CScopeApp::DeviceNames() const
{
    QStringList names;
    for (const StreamRecord& entry : m_devices)
        names << entry.display;
    return names;
}

void CScopeApp::StartDatabaseSession()
{
    SetDbDateLayout(m_settings.dbDateFormat);
    SetDbDecimals(m_settings.dbDecimal);
    // Passwords of saved connections live in the desktop's secret store, filed under the
    // product; without one they are asked for at connect.
    m_dbPasswords = MakeSecretServicePasswordStore(
        QStringLiteral("%1.%2.Database").arg(m_identity.company, m_identity.product));
    SetDbSession(m_profile.get(), m_dbPasswords.get());
    DbUiHooks hooks;
    hooks.showMessage = [sink = m_opt.messages](const QString& text) {
        sink(MessageIcon::Exclamation, text);
    };
    hooks.askYesNo = [](const QString& text) { return AskBeforeLosingData(MainFrame, text); };
    DatabaseWindowsContext windows;
    windows.mainFrame = [this] { return m_frame.data(); };
    windows.profile = m_profile.get();
    windows.tempFolder = m_tempFolder;
    windows.openImage = [this](const QString& path) { OpenDocumentFile(path); };
    windows.openRecordImage = [this](const QString& path, const QString& blobId,
                                     const QString& fileName) {
        OpenRecordImage(m_frame.data(), path, blobId, fileName);
    };
    InstallDatabaseWindowHooks(hooks, std::move(windows));
    SetDbUiHooks(std::move(hooks));
}

void CScopeApp::ExitInstance()
{
    // Every value written at exit goes to the profile in one durable write.
    std::optional<RegistryStore::Batch> oneWrite;
    if (m_store)
        oneWrite.emplace(*m_store);
    // The unit file, then the measurement settings; the astronomy edition never started them.
    if (m_running && !m_settings.astro) {
        if (const std::optional<RegistryKey>& key = MeasureModuleKey())
            SaveListColumnLayout(*key, LiveListLayout());
        ExitMeasureModule(m_measurePaths);
        ExitMagnificationTable();
    }
    MeasureHost().hostCallback = nullptr;
    // Rows of deleted shapes still waiting for a Lua value are written before the worker goes.
    FlushDeletionLog();
    LuaEvaluations::Shutdown();
    // The connection goes before the profile and the password store it was opened with.
    OnDbDisconnect();
    SetDbSession(nullptr, nullptr);
    SetDbUiHooks({});
    // Only a program that came up has values of its own to write back.
    if (m_running) {
        const BrowseSettings browse = StopThumbnailService();
        iopt_fini();
        // The naming values as they are now (the preferences may have changed them).
        AppSettings now = m_settings;
        now.nameTitle = m_naming.prefix;
        now.nameExt = m_naming.extension;
        now.filenameFormat = m_naming.nameStyle;
        WriteAppSettingsAtExit(*m_profile, now, m_browseFormats, browse);
        SaveMetadataList();
        if (ReadClearRecentFiles(*m_profile))
            m_recentFiles.SetVisibleCount(0);
        m_recentFiles.WriteList(*m_profile);
        TheAppHooks() = AppHooks{};
        TheUndoHooks() = UndoHooks{};
        TheViewServices() = ViewServices{};
        TheLiveServices() = LiveServices{};
        TheTriggeredFrameHook() = TriggeredFrameHook{};
        m_running = false;
    }
    DrainCaptureQueue();
    if (m_captureStarted) {
        WaitForPendingSourceOpens();
        tesvik_fini();
        marker_fini();
        m_captureStarted = false;
    }
    if (m_edfStarted) {
        EdfEngineShutdown();
        m_edfStarted = false;
    }
    RemoveTempFolder();
    m_instance.reset();
    // The exit's values are written now; a write that failed, then or during the run and not
    // told yet, is told before the program ends.
    oneWrite.reset();
    if (m_settingsNotice)
        m_settingsNotice->TellPending();
}

void CScopeApp::RemoveTempFolder()
{
    if (m_tempFolder.isEmpty())
        return;
    RemoveProcessTempFolder(m_tempFolder, m_identity.product, QCoreApplication::applicationPid());
    m_tempFolder.clear();
}
