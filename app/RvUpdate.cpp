// The online updater's check, download and verification.
#include "app/RvUpdate.h"

#include "app/RvUpdateVersion.h"
#include "app/UpdateSignature.h"
#include "libsrc/md5/Md5.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FolderMaking.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/RegistryValue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <curl/curl.h>

#include <cstdio>

#include <unistd.h>

// Keeps one downloaded setup at hand and runs it only after checking it. update() first asks
// check_exist on the caller's thread for a setup recorded earlier, then starts a thread in which
// update_url fetches the XML description, compares versions and lets download_file fetch, verify
// and record a newer setup. The registry record is the link between runs: download_file writes it,
// check_exist tests it again with the file, and execute() launches from it. getInfo() shows an
// earlier download once the description has confirmed it, so init, update and getInfo belong in
// that order.
Q_LOGGING_CATEGORY(lcUpdate, "orbelund.update")

namespace {

constexpr int64_t kRecordLifetime = 201600; // 56 hours

// A name taken from the description must stay a plain file of the download folder.
bool IsPlainFileName(const QString& name)
{
    // The 259 limit agrees with check_exist, which reads back only texts shorter than 260.
    // Refusing a leading dot also rules out "." and "..", so joining the name to the folder cannot
    // lead out of it.
    return !name.isEmpty() && name.size() <= 259 && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)) &&
           !name.startsWith(QLatin1Char('.'));
}

// Hashes the file in 32 KiB pieces, so a large setup is not held in memory. A file that cannot be
// opened or read counts as a mismatch.
bool FileMd5Matches(const QString& path, const uint8_t expected[16])
{
    QFile file;
    if (!OpenFileByName(file, path, QIODevice::ReadOnly))
        return false;
    Md5Context ctx;
    Md5Init(&ctx);
    QByteArray piece(32768, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(piece.data(), piece.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        Md5Update(&ctx, piece.constData(), uint32_t(n));
    }
    uint8_t digest[16];
    Md5Final(digest, &ctx);
    return std::equal(digest, digest + 16, expected);
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using CurlPtr = std::unique_ptr<CURL, CurlFree>;

// The state of one transfer, reached by both libcurl callbacks through a plain pointer, so it must
// stay at its address until the transfer has ended. One of text and file is set. resumeFrom counts
// bytes already on disk and received those added now; their sum is held to limit.
struct Transfer {
    std::atomic<bool>* stop = nullptr;
    qint64 limit = 0;
    qint64 received = 0;
    QByteArray* text = nullptr; // into memory, or
    FILE* file = nullptr;       // appended to a file
    qint64 resumeFrom = 0;
    CURL* curl = nullptr;
    bool first = true;
};

// libcurl's write callback. Returning fewer bytes than were handed over makes libcurl end the
// transfer with an error, which is how the size limit, a failed truncation and a short write all
// stop it.
size_t AppendUpdateBytes(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (t->first && t->file) {
        // The status is looked at once, before the first byte is written, because only then can
        // the old content be dropped without losing new data.
        t->first = false;
        long code = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &code);
        // A server that cannot continue sends the whole file again: start it afresh.
        if (code == 200 && t->resumeFrom > 0) {
            // The stream was opened for appending, so after the cut to length 0 the next write
            // lands at the start. Clearing resumeFrom keeps the dropped bytes out of the limit
            // sum.
            if (std::fflush(t->file) != 0 || ftruncate(fileno(t->file), 0) != 0)
                return 0;
            std::rewind(t->file);
            t->resumeFrom = 0;
        }
    }
    if (t->resumeFrom + t->received + qint64(bytes) > t->limit)
        return 0; // ends the transfer with a write error
    t->received += qint64(bytes);
    if (t->text) {
        t->text->append(data, qsizetype(bytes));
        return bytes;
    }
    return std::fwrite(data, 1, bytes, t->file);
}

// A nonzero result makes libcurl abort. It calls this regularly even while no data arrives, so a
// stalled transfer also notices the stop flag.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->stop->load() ? 1 : 0;
}

// A handle that speaks https only, with the system's proxy settings from the environment.
CurlPtr OpenHandle(const QString& url, const RvUpdateConfig& cfg, Transfer& t)
{
    CurlPtr curl(curl_easy_init());
    if (!curl)
        return nullptr;
    const QByteArray u = url.toUtf8();
    // libcurl copies string options, so the local byte arrays may go away when this function
    // returns.
    curl_easy_setopt(curl.get(), CURLOPT_URL, u.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "https");
    // Redirects are followed, so they need the same restriction: one that leads to plain http
    // fails.
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    // Keeps libcurl from using signals, which would be unsuitable here because the transfers run
    // on a thread of their own.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_USERAGENT, "rvupdate");
    curl_easy_setopt(curl.get(), CURLOPT_FRESH_CONNECT, 1L);
    // Refuses a file whose announced length is above the limit; AppendUpdateBytes counts the bytes
    // for replies that announce none.
    curl_easy_setopt(curl.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.limit));
    if (!cfg.caFile.isEmpty()) {
        const QByteArray ca = EncodeFileNameQt(cfg.caFile);
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, ca.constData());
    }
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &AppendUpdateBytes);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &t);
    // The progress callback is called only when this is 0, and the stop flag depends on it.
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &t);
    // AppendUpdateBytes needs the handle to ask for the response status.
    t.curl = curl.get();
    return curl;
}

// What a transfer ended with: libcurl's result, the status and the announced length.
struct Outcome {
    // A status of 0 means no response came, and a length of -1 that the server announced none.
    // Callers must test all three, since an error page such as a 404 still ends with CURLE_OK.
    CURLcode result;
    long status = 0;
    curl_off_t length = -1;
};

Outcome Perform(CURL* curl)
{
    Outcome o{curl_easy_perform(curl)};
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &o.status);
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &o.length);
    return o;
}

} // namespace

// Leaves now and launch empty for the constructor to fill, and caFile empty for the system's
// authorities.
RvUpdateConfig DefaultRvUpdateConfig()
{
    RvUpdateConfig cfg;
    cfg.downloadRoot =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/rvupdate";
    cfg.logRoot = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    cfg.registryFolder =
        RegistryStore::productFolder(QStringLiteral("Corvane"), QStringLiteral("rvupdate"));
    cfg.publicKey = BuiltInUpdateKey();
    return cfg;
}

RvUpdater::RvUpdater(RvUpdateConfig config) : m_cfg(std::move(config))
{
    // Only empty functions are filled in, so a caller can supply its own clock or launcher.
    if (!m_cfg.now)
        m_cfg.now = [] { return QDateTime::currentSecsSinceEpoch(); };
    if (!m_cfg.launch)
        m_cfg.launch = [](const QString& setup) {
            return QProcess::startDetached(setup, QStringList());
        };
}

RvUpdater::~RvUpdater()
{
    // The flag must be set before the join, or the wait would last as long as the download. It is
    // read only during transfers; hashing or verifying already under way runs to its end. The join
    // also keeps the members alive until the thread has stopped using them.
    m_stop.store(true);
    wait();
}

void RvUpdater::wait()
{
    // After the join the thread is no longer joinable, which is what lets update() start another
    // check.
    if (m_thread.joinable())
        m_thread.join();
}

void RvUpdater::log(int site, const QString& text)
{
    // The text is inserted last, so a "%1" inside a URL is not taken for a place marker. The cut
    // at 4095 counts UTF-8 bytes, not characters.
    const QByteArray line = QStringLiteral("(%1): %2").arg(site).arg(text).toUtf8().left(4095);
    qCDebug(lcUpdate, "%s", line.constData());
    // The caller's thread and the check thread both log; the lock keeps their lines whole.
    std::lock_guard lock(m_logMutex);
    if (m_log) {
        std::fprintf(m_log.get(), "%s\n", line.constData());
        std::fflush(m_log.get());
    }
}

std::unique_ptr<RegistryStore> RvUpdater::openRegistry() const
{
    // Each call makes its own store, so the two threads share no store object.
    return std::make_unique<RegistryStore>(m_cfg.registryFolder);
}

QString RvUpdater::downloadFolder(bool create) const
{
    // With create false this only builds the path; an empty result means the folder could not be
    // made.
    const QString folder = m_cfg.downloadRoot + QLatin1Char('/') + m_name;
    if (create && !MakeFolderPath(folder))
        return {};
    return folder;
}

void RvUpdater::init(const QString& applicationName, const QString& version)
{
    m_pending = {};
    m_name = applicationName;
    m_current = version;
    // Logging is switched on by creating the file.
    const QString logPath = m_cfg.logRoot + QLatin1Char('/') + m_name + "/rvupdate.log";
    // Opening with "w" empties the log of the previous run.
    if (PathExists(logPath))
        m_log.reset(std::fopen(EncodeFileNameQt(logPath).constData(), "w"));
    log(__LINE__, QStringLiteral("rvupdate_init: %1, %2").arg(applicationName, version));
}

void RvUpdater::update(const QString& url)
{
    log(__LINE__, QStringLiteral("rvupdate_update: %1").arg(url));
    // A finished check thread stays joinable until wait() is called, so a second update() before
    // that does nothing.
    if (url.isEmpty() || url.startsWith(QLatin1Char('0')) || m_name.isEmpty() ||
        m_thread.joinable())
        return;
    QString version, path;
    // Done before the thread starts, so the thread sees m_existing and m_pending complete without
    // a lock. The result stays hidden until m_ready is set.
    if (check_exist(&version, &path) == 1) {
        m_existing = version;
        m_pending = {version, path};
    }
    m_thread = std::thread([this, url] { update_url(url); });
}

RvUpdateInfo RvUpdater::getInfo() const
{
    // m_pending is written before the thread that sets m_ready exists, so a true flag means it is
    // complete. A setup downloaded by the current check is not reported here; a later update()
    // finds it through its record.
    return m_ready.load() ? m_pending : RvUpdateInfo{};
}

bool RvUpdater::execute()
{
    QString version, path;
    // The file is verified anew right before the launch instead of relying on what getInfo()
    // returned.
    if (check_exist(&version, &path) != 1)
        return false;
    log(__LINE__, QStringLiteral("rvupdate_execute: begin to execute, %1").arg(path));
    if (!m_cfg.launch(path))
        return false;
    log(__LINE__, QStringLiteral("rvupdate_execute: execute ok, %1").arg(path));
    // The record goes only after a successful start; when the launch fails it stays, and execute()
    // can be tried again.
    openRegistry()->deleteKeyTree(m_name);
    return true;
}

// Gives -1 in two cases: a record that fails its tests is deleted, while a good one that is merely
// not newer than the running version is left in place.
int RvUpdater::check_exist(QString* version, QString* setupPath)
{
    const auto store = openRegistry();
    auto text = [&](const char* name) -> QString {
        const auto v = store->queryValue(m_name, QString::fromLatin1(name));
        const auto s = v ? v->toString() : std::nullopt;
        // A value that is missing, not text or 260 characters or longer becomes an empty text.
        return s && s->size() < 260 ? *s : QString();
    };
    const QString recVersion = text("version");
    const QString setup = text("setup");
    const QString md5 = text("md5");
    const QByteArray signature = QByteArray::fromBase64(text("sig").toLatin1());
    const auto timeValue = store->queryValue(m_name, QStringLiteral("time"));
    // A missing or mistyped time becomes -1, which the time >= 0 test below turns down.
    const int64_t time = timeValue && timeValue->toDword() ? int64_t(*timeValue->toDword()) : -1;
    const int64_t age = m_cfg.now() - time;

    bool kept = false;
    QString path;
    uint8_t digest[16];
    // A record made at 1000000 still counts at 1201599 (age 201599) but not at 1201600. A negative
    // age, from a clock set back, is refused too. The name is tested before the path is built,
    // because a file that fails verification is removed.
    if (!recVersion.isEmpty() && IsPlainFileName(setup) && md5.size() == 32 && time >= 0 &&
        age >= 0 && age < kRecordLifetime) {
        log(__LINE__, QStringLiteral("check_exist: open registry ok, version = %1, md5 = %2, "
                                     "setup = %3")
                          .arg(recVersion, md5, setup));
        path = downloadFolder(false) + QLatin1Char('/') + setup;
        // The file is checked again against the publisher's key: it may have been replaced
        // since it was downloaded.
        if (ParseMd5Text(md5, digest) && FileMd5Matches(path, digest) &&
            VerifySetupSignature(path, signature, m_cfg.publicKey)) {
            kept = true;
        } else {
            log(__LINE__, QStringLiteral("check_exist: check md5 failed, %1").arg(path));
            RemoveFileByName(path);
        }
    }
    if (!kept) {
        store->deleteKeyTree(m_name);
        log(__LINE__, QStringLiteral("check_exist: clear all"));
        return -1;
    }
    if (!version_less(m_current, recVersion))
        return -1;
    log(__LINE__, QStringLiteral("check_exist: ok, %1").arg(path));
    if (version)
        *version = recVersion;
    if (setupPath)
        *setupPath = path;
    return 1;
}

bool RvUpdater::get_http_file(const QString& url, QByteArray& text)
{
    // Declared before the handle and so destroyed after it, since the handle keeps a pointer to
    // it.
    Transfer t;
    t.stop = &m_stop;
    t.limit = m_cfg.maxDescriptionBytes;
    t.text = &text;
    const CurlPtr curl = OpenHandle(url, m_cfg, t);
    const Outcome o = curl ? Perform(curl.get()) : Outcome{CURLE_FAILED_INIT};
    // The reply must announce its length and deliver exactly that many bytes, so one sent without
    // a length is refused as well as a cut one.
    const bool ok = o.result == CURLE_OK && o.status == 200 && o.length > 0 &&
                    qint64(text.size()) == qint64(o.length);
    log(__LINE__, QStringLiteral("get_http_file: %1, url = %2").arg(ok ? "ok" : "failed", url));
    if (!ok)
        text.clear();
    return ok;
}

bool RvUpdater::http_download_file(const QString& url, const QString& path)
{
    bool ok = false;
    {
        std::unique_ptr<FILE, int (*)(FILE*)> file(
            std::fopen(EncodeFileNameQt(path).constData(), "ab"), &fclose);
        if (file) {
            Transfer t;
            t.stop = &m_stop;
            t.limit = m_cfg.maxSetupBytes;
            t.file = file.get();
            // The starting position of an append stream is not fixed by the C standard, so it is
            // moved to the end before ftell gives the size on disk, 0 for a new file.
            std::fseek(file.get(), 0, SEEK_END);
            t.resumeFrom = std::ftell(file.get());
            // An interrupted download continues where it stopped.
            if (const CurlPtr curl = OpenHandle(url, m_cfg, t)) {
                if (t.resumeFrom > 0)
                    curl_easy_setopt(curl.get(), CURLOPT_RESUME_FROM_LARGE,
                                     curl_off_t(t.resumeFrom));
                const Outcome o = Perform(curl.get());
                // 200 is the whole file, 206 the rest after a resume. The body of an error page
                // has been written to the file by now; the failed test here leads to its removal
                // below.
                ok = o.result == CURLE_OK && (o.status == 200 || o.status == 206) && o.length > 0;
            }
            // The flush stands before "&& ok" so that it runs in either case; buffered data that
            // does not fit on the disk shows up here or in the close.
            ok = std::fflush(file.get()) == 0 && ok;
            // release() hands the file over, so the smart pointer does not close it a second time.
            ok = std::fclose(file.release()) == 0 && ok;
        }
    }
    log(__LINE__, QStringLiteral("http_download_file: %1, file = %2, url = %3")
                      .arg(ok ? "ok" : "failed", path, url));
    // A failed or stopped transfer leaves no partial file. Resuming applies to a file that stayed
    // on disk without reaching this point, as when the process was killed.
    if (!ok)
        RemoveFileByName(path);
    return ok;
}

void RvUpdater::download_file(const QString& setup, const QString& version, const QString& md5,
                              const QByteArray& signature, const QString& baseUrl)
{
    uint8_t digest[16];
    // Both texts come from the description and are tested before a folder is made or anything is
    // fetched.
    if (!ParseMd5Text(md5, digest) || !IsPlainFileName(setup))
        return;
    const QString folder = downloadFolder(true);
    if (folder.isEmpty())
        return;
    const QString path = folder + QLatin1Char('/') + setup;
    if (!http_download_file(baseUrl + setup, path))
        return;
    // The MD5 finds a damaged or wrongly joined file; the signature below ties the content to the
    // publisher's key. Both must pass before the record is written.
    if (!FileMd5Matches(path, digest)) {
        RemoveFileByName(path);
        log(__LINE__, QStringLiteral("download_file: bad md5"));
        return;
    }
    if (!VerifySetupSignature(path, signature, m_cfg.publicKey)) {
        RemoveFileByName(path);
        log(__LINE__, QStringLiteral("download_file: bad signature"));
        return;
    }
    // Only the owner may run or change the verified setup.
    SetFileMode(path, 0700);
    const auto store = openRegistry();
    // The chain stops at the first failure and writes the time last, so a new record cut short has
    // no time and check_exist clears it.
    const bool written =
        store->createKey(m_name) &&
        store->setValue(m_name, QStringLiteral("version"), RegistryValue::fromString(version)) &&
        store->setValue(m_name, QStringLiteral("md5"), RegistryValue::fromString(md5)) &&
        store->setValue(m_name, QStringLiteral("setup"), RegistryValue::fromString(setup)) &&
        store->setValue(m_name, QStringLiteral("sig"),
                        RegistryValue::fromString(QString::fromLatin1(signature.toBase64()))) &&
        store->setValue(m_name, QStringLiteral("time"),
                        RegistryValue::fromDword(uint32_t(m_cfg.now())));
    log(__LINE__, written ? QStringLiteral("download_file: finished")
                          : QStringLiteral("download_file: failed to create registry"));
}

void RvUpdater::update_url(const QString& url)
{
    log(__LINE__, QStringLiteral("update_url: url = %1, curversion = %2").arg(url, m_current));
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
        log(__LINE__, QStringLiteral("update_url: error"));
        return;
    }
    // Setups are fetched from beside the description: for ".../rel/info.xml" the base is
    // ".../rel/".
    const QString base = url.left(slash + 1);
    QByteArray text;
    if (!get_http_file(url, text))
        return;

    struct Offer {
        QString ver, md5, setup;
        QByteArray sig;
    };
    // A missing attribute reads as an empty text, which the tests further down turn away.
    auto read = [](const QXmlStreamAttributes& a) {
        return Offer{a.value(QLatin1String("ver")).toString(),
                     a.value(QLatin1String("md5")).toString(),
                     a.value(QLatin1String("setup")).toString(),
                     QByteArray::fromBase64(a.value(QLatin1String("sig")).toLatin1())};
    };
    Offer whole;
    Offer package;
    bool root = false;
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (!root) {
            if (xml.name() != QLatin1String("version"))
                break;
            root = true;
            whole = read(xml.attributes());
            continue;
        }
        // Children of the root: packages for the versions their pattern matches.
        const Offer child = read(xml.attributes());
        // Here ver is a pattern for the running version, not the version offered. When several
        // children match, the last one wins.
        if (!child.ver.isEmpty() && match_version(child.ver, m_current) && child.md5.size() == 32)
            package = child;
        // Skips whatever is nested in the child, so that deeper elements are not read as packages.
        xml.skipCurrentElement();
    }
    // A document that breaks off or is malformed is dropped entirely, even if its root was read.
    if (xml.hasError() || !root) {
        log(__LINE__, QStringLiteral("update_url: failed to load xml"));
        return;
    }
    // The root must describe a whole setup even when a package will be used, because its ver is
    // the version on offer.
    if (whole.ver.isEmpty() || whole.setup.isEmpty() || whole.md5.size() != 32) {
        log(__LINE__, QStringLiteral("update_url: error, newver = %1, wholesetup = %2")
                          .arg(whole.ver, whole.setup));
        return;
    }
    if (!version_less(m_current, whole.ver)) {
        log(__LINE__, QStringLiteral("update_url: need not, curversion = %1, newVer = %2")
                          .arg(m_current, whole.ver));
        return;
    }
    // With 1.0 running and 1.1 recorded, an offer of 1.1 makes the recorded setup ready without a
    // download; an offer of 1.2 deletes the record and fetches the newer one.
    if (!m_existing.isEmpty()) {
        if (!version_less(m_existing, whole.ver)) {
            m_ready.store(true);
            log(__LINE__, QStringLiteral("update_url: need not, existversion = %1, newver = %2")
                              .arg(m_existing, whole.ver));
            return;
        }
        openRegistry()->deleteKeyTree(m_name);
    }
    // A matching package without a setup name falls back to the whole setup. Either way whole.ver
    // is recorded as the version.
    if (!package.setup.isEmpty() && package.md5.size() == 32) {
        log(__LINE__, QStringLiteral("update_url: update setup, setup = %1, newver = %2")
                          .arg(package.setup, whole.ver));
        download_file(package.setup, whole.ver, package.md5, package.sig, base);
    } else {
        log(__LINE__, QStringLiteral("update_url: whole setup, setup = %1, newver = %2")
                          .arg(whole.setup, whole.ver));
        download_file(whole.setup, whole.ver, whole.md5, whole.sig, base);
    }
}

namespace {

// Returns a reference so that the functions below can replace or reset the pointer. It is null
// before rvupdate_init and after rvupdate_fini, when they do nothing.
std::unique_ptr<RvUpdater>& TheUpdater()
{
    static std::unique_ptr<RvUpdater> updater;
    return updater;
}

} // namespace

void rvupdate_init(const QString& applicationName, const QString& version,
                   const QByteArray& publicKey)
{
    // libcurl's global setup has to come before any thread uses it, hence before an updater
    // exists.
    curl_global_init(CURL_GLOBAL_ALL);
    RvUpdateConfig config = DefaultRvUpdateConfig();
    config.publicKey = publicKey;
    // On a repeated call the old updater is destroyed here, which stops its check and waits for
    // it.
    TheUpdater() = std::make_unique<RvUpdater>(std::move(config));
    TheUpdater()->init(applicationName, version);
}

void rvupdate_update(const QString& url)
{
    if (TheUpdater())
        TheUpdater()->update(url);
}

RvUpdateInfo rvupdate_get_info()
{
    return TheUpdater() ? TheUpdater()->getInfo() : RvUpdateInfo{};
}

bool rvupdate_execute()
{
    return TheUpdater() && TheUpdater()->execute();
}

void rvupdate_fini()
{
    // Blocks until a running check has ended, through the destructor.
    TheUpdater().reset();
}
