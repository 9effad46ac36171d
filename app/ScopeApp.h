// The application object: start-up in its fixed order, the document road, and shut-down.
#pragma once

#include "app/AppSettings.h"
#include "app/CameraSdkBinding.h"
#include "app/FatalMessage.h"
#include "app/OemConfig.h"
#include "app/ProgramPaths.h"
#include "app/VarnestApi.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

#include "app/MainFrame.h"
class DbPasswordStore;
class RegistryProfile;
class RegistryStore;
class SingleInstanceServer;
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

class CScopeApp {
public:
    explicit CScopeApp(StartOptions options);
    ~CScopeApp();
    CScopeApp(const CScopeApp&) = delete;
    CScopeApp& operator=(const CScopeApp&) = delete;

    StartResult InitInstance();
    void ExitInstance();

    // Opens a path from the command line or a second start.
    void OpenDocumentFile(const QString& path);

    CMainFrame* mainFrame() const { return m_frame.data(); }
    const OemConfig& oem() const { return m_oem; }
    const AppIdentity& identity() const { return m_identity; }
    const AppSettings& settings() const { return m_settings; }
    const ProgramPaths& paths() const { return m_paths; }
    QString tempFolder() const { return m_tempFolder; }
    bool singleInstanceHeld() const { return m_instance != nullptr; }
    const QStringList& targetList() const { return m_targets; }

private:
    StartResult fatal(const QString& text);
    bool RefreshDeviceList();
    QStringList DeviceNames() const;
    void StartDatabaseSession();

    StartOptions m_opt;
    ProgramPaths m_paths;
    OemConfig m_oem;
    AppIdentity m_identity;
    AppSettings m_settings;
    std::unique_ptr<SystemRegistry> m_system;
    std::unique_ptr<RegistryStore> m_store;
    std::unique_ptr<RegistryProfile> m_profile;
    std::unique_ptr<SingleInstanceServer> m_instance;
    std::unique_ptr<DbPasswordStore> m_dbPasswords;
    CameraSdkBinding m_sdk;
    VarnestApi m_varnest;
    QPointer<CMainFrame> m_frame;
    QString m_tempFolder;
    QStringList m_deviceIds;
    QStringList m_targets; // observation targets (astronomy edition)
    bool m_captureStarted = false;
};
