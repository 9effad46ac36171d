// Start-up and shut-down of the program, in the order the subsystems depend on each other.
#include "app/ScopeApp.h"

#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "app/OemBuiltInKey.h"
#include "app/SingleInstance.h"
#include "app/SplashImage.h"
#include "app/SplashWnd.h"
#include "app/TargetFile.h"
#include "app/ui/ScreenDpi.h"
#include "imageops/ImageOpsKey.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/SystemRegistry.h"
#include "platform/win/WindowMessages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstring>

Q_LOGGING_CATEGORY(lcApp, "orbelund.app")

namespace {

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

std::u16string U16(const QString& s)
{
    return s.toStdU16String();
}

void OnTesvikTriggerFrame()
{
    // Triggered captures go to the live window, which joins with the capture road.
}

void ShowWaitDialog(int32_t)
{
    // The wait dialog joins with the common dialogs.
}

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
}

CScopeApp::~CScopeApp()
{
    delete m_frame.data();
    // The key names this application's registry store, which goes with it.
    if (m_store)
        CloseImageOpsKey();
}

StartResult CScopeApp::fatal(const QString& text)
{
    m_opt.messages(MessageIcon::Error, text);
    return StartResult::Exit;
}

StartResult CScopeApp::InitInstance()
{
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
    QApplication::setApplicationName(m_identity.product);
    QApplication::setOrganizationName(m_identity.company);
    QApplication::setApplicationVersion(m_identity.version);

    // One instance per user in the microscope edition, unless the hidden switch is set.
    if (!astro && !switches.magic) {
        const QString name = SingleInstanceName(m_identity.product);
        m_instance = std::make_unique<SingleInstanceServer>([this](const QString& path) {
            if (m_frame)
                m_frame->ActivateFromOutside();
            if (!path.isEmpty())
                OpenDocumentFile(path);
        });
        if (!m_instance->listen(name)) {
            m_instance.reset();
            const QString path = m_opt.arguments.size() == 1
                                     ? QFileInfo(m_opt.arguments.front()).absoluteFilePath()
                                     : QString();
            if (!HandOverToRunningInstance(name, path, m_opt.handOverTimeoutMs))
                qCWarning(lcApp) << "the running instance did not answer";
            return StartResult::Exit;
        }
    }

    // Profile and language.
    m_store = std::make_unique<RegistryStore>(m_identity.company, m_identity.product);
    m_profile = std::make_unique<RegistryProfile>(
        *m_store, RegistryProfile::profileKeyPath(m_identity.company, m_identity.product));
    // The image operations' settings key, kept for the run.
    OpenImageOpsKey(*m_store, m_identity.company, m_identity.product);
    const QString language = m_profile->getString(
        QStringLiteral("Settings"), QStringLiteral("LanguageName"), QStringLiteral("auto"));
    i18n_init(QDir(m_paths.folder).filePath(QStringLiteral("../i18n")), language);
    InitScreenDpi();

    // A temporary folder of this process only (removed at exit).
    m_tempFolder = ProcessTempFolder(m_identity.product, QCoreApplication::applicationPid());
    QDir().mkpath(m_tempFolder);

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
        delete CSplashWnd::Current();
        return fatal(missing);
    }

    // Settings of the profile, with the SDK's auto-exposure defaults.
    AppSettingsInputs inputs;
    inputs.astro = astro;
    inputs.sdkAe.maxExpTimeMs = uint32_t(m_sdk.defaultAeMaxExpTimeMs);
    inputs.sdkAe.maxGain = uint32_t(m_sdk.defaultAeMaxGain);
    inputs.oemUiStyle = m_oem.uiStyle.value_or(0);
    inputs.nation45 = UserNationIs45();
    m_settings = ReadAppSettings(*m_profile, *m_system, inputs);
    ResetWorkspaceIfNeeded(*m_profile, i18n_current().key);

    // Observation targets of the astronomy edition.
    if (astro) {
        const QString tgt = GetUserDataPath(m_paths, m_identity.company, m_identity.product,
                                            QStringLiteral(".tgt"));
        if (tgt.isEmpty() || !ReadTargetFile(tgt, m_targets))
            m_targets = DefaultTargetList();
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
    config.watchDevices = m_opt.watchDevices;
    m_frame = new CMainFrame(std::move(config));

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
    params.demosaic = nullptr; // the demosaic callback joins with the processing library
    tesvik_init(&params);
    m_captureStarted = true;
    if (m_varnest.PriFlag)
        m_varnest.PriFlag(m_oem.rtpOverRtsp ? 1 : 0, 1);

    if (m_frame->RestoreWorkspace())
        m_frame->show();
    else
        m_frame->showMaximized();

    if (CSplashWnd* splash = CSplashWnd::Current())
        splash->StartTimer();

    // Camera list and panes.
    RefreshDeviceList();
    const WindowHandle hub = m_frame->handle();
    PostMessage(hub, Msg::CameraListChanged, 0, 1);
    if (m_settings.startupCameraPane)
        PostMessage(hub, Msg::ShowPane, 407, 0);
    PostMessage(hub, Msg::ShowPane, uintptr_t(-1), 0);

    if (CSplashWnd* splash = CSplashWnd::Current(); splash && splash->AgeMs() >= 2000)
        splash->close();

    if (m_opt.arguments.size() == 1)
        OpenDocumentFile(m_opt.arguments.front());
    return StartResult::Running;
}

void CScopeApp::OpenDocumentFile(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        m_opt.messages(
            MessageIcon::Information,
            QStringLiteral("%1\n%2").arg(i18n_string(QStringLiteral("ids_filenofound")), path));
        return;
    }
    // Image documents open in image windows, which join with the image document window.
    qCInfo(lcApp) << "open" << path;
}

bool CScopeApp::RefreshDeviceList()
{
    QStringList ids;
    if (CaptureDevice* list = tesvik_enum_device()) {
        for (const CaptureDevice* d = list; d->id; ++d)
            ids << QString::fromStdU16String(d->id) + QLatin1Char('\n') +
                       QString::fromStdU16String(d->displayName ? d->displayName : u"");
        tesvik_free_dsvi(list);
    }
    if (ids == m_deviceIds)
        return false;
    m_deviceIds = ids;
    return true;
}

QStringList CScopeApp::DeviceNames() const
{
    QStringList names;
    for (const QString& entry : m_deviceIds)
        names << entry.section(QLatin1Char('\n'), 1);
    return names;
}

void CScopeApp::ExitInstance()
{
    if (m_profile) {
        WriteAppSettingsAtExit(*m_profile, m_settings,
                               MakeBrowseFormatTable(*m_profile, m_settings.astro), BrowseState{});
    }
    if (m_captureStarted) {
        tesvik_fini();
        marker_fini();
        m_captureStarted = false;
    }
    if (!m_tempFolder.isEmpty())
        RemoveProcessTempFolder(m_tempFolder, m_identity.product,
                                QCoreApplication::applicationPid());
    m_instance.reset();
}
