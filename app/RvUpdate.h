// The online updater: once a start, fetches the update description named by the OEM file,
// downloads a newer setup (or a package for the running version) into a per-user folder,
// verifies it against the publisher's key and records it; the About box offers to run it.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class RegistryStore;

// Where the updater keeps its files and whom it trusts; the defaults are the user's folders,
// the system's certificate authorities and the built-in publisher key.
struct RvUpdateConfig {
    QString downloadRoot; // <local application data>/rvupdate
    QString logRoot;      // Documents: the log is <logRoot>/<name>/rvupdate.log when it exists
    QString registryFolder;
    QString caFile; // extra certificate authorities (empty: the system's)
    QByteArray publicKey;
    qint64 maxDescriptionBytes = 1 << 20;
    qint64 maxSetupBytes = qint64(2) << 30;
    std::function<int64_t()> now;                     // seconds since 1970
    std::function<bool(const QString& setup)> launch; // starts the setup, argv only
};
RvUpdateConfig DefaultRvUpdateConfig();

// The verified download waiting to be run (empty version when none).
struct RvUpdateInfo {
    QString version;
    QString setupPath;
};

class RvUpdater {
public:
    explicit RvUpdater(RvUpdateConfig config);
    ~RvUpdater(); // stops a running check and waits for it

    void init(const QString& applicationName, const QString& version);
    // url null, empty or starting with "0": nothing. Starts the check thread otherwise.
    void update(const QString& url);
    RvUpdateInfo getInfo() const;
    // Runs a verified, newer setup and forgets its record; true when it was started.
    bool execute();
    // Waits for the check thread (tests, and the end of the program).
    void wait();

    // The registry record's answer: 1 with the recorded version and the setup's path when a
    // verified, newer setup is recorded; -1 otherwise (a stale or broken record is cleared).
    int check_exist(QString* version, QString* setupPath);

private:
    void update_url(const QString& url);
    bool get_http_file(const QString& url, QByteArray& text);
    bool http_download_file(const QString& url, const QString& file);
    void download_file(const QString& setup, const QString& version, const QString& md5,
                       const QByteArray& signature, const QString& baseUrl);
    QString downloadFolder(bool create) const;
    void log(int site, const QString& text);
    std::unique_ptr<RegistryStore> openRegistry() const;

    RvUpdateConfig m_cfg;
    QString m_name;
    QString m_current;
    QString m_existing;
    RvUpdateInfo m_pending;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_logMutex;
    std::unique_ptr<FILE, int (*)(FILE*)> m_log{nullptr, &fclose};
};

// The program's one updater (made by rvupdate_init, gone with rvupdate_fini).
// publicKey: the publisher's Ed25519 key the downloads must be signed with.
void rvupdate_init(const QString& applicationName, const QString& version,
                   const QByteArray& publicKey);
void rvupdate_update(const QString& url);
RvUpdateInfo rvupdate_get_info();
bool rvupdate_execute();
void rvupdate_fini();
