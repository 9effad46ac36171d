// The online updater against a local HTTPS server: version order and patterns, a signed setup
// downloaded, offered on the next start and run, and the ways a description is refused.
#include "app/RvUpdate.h"
#include "app/RvUpdateVersion.h"
#include "platform/win/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Drives RvUpdater from end to end with its surroundings replaced: TlsServer publishes a
// description and setups from memory, Publisher signs them with a test key, and Machine supplies
// folders, a clock and a launcher that just notes what it was given. A download test calls init,
// update and wait in that order, then checks the disk, the registry folder and the server's hit
// counts. Updaters made from the same Machine share its folders, which is how a later start sees
// what an earlier one stored. The certificates and keys are found through ORB_SOURCE_DIR.
const QString kData = qEnvironmentVariable("ORB_SOURCE_DIR") + "/tests/data/app/update/";

// Serves fixed files over TLS on a loopback port, with a length on every answer.
class TlsServer {
public:
    explicit TlsServer(std::map<std::string, std::string> files) : m_files(std::move(files))
    {
        m_ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(m_ctx, (kData + "server-cert.pem").toUtf8().constData(),
                                     SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(m_ctx, (kData + "server-key.pem").toUtf8().constData(),
                                    SSL_FILETYPE_PEM);
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, so the system picks a free one and getsockname below reads back which;
        // url() then has the real number.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::listen(m_fd, 8);
        // Started in the body rather than the initialiser list: Serve uses m_mutex and m_hits,
        // which are declared after m_thread and would not exist yet. The socket already listens,
        // so a client that connects before the thread runs waits in the queue.
        m_thread = std::thread([this] { Serve(); });
    }
    // Shutting the listening socket down makes the blocked accept fail, which ends Serve; without
    // that the join would wait forever. The context is freed after the join because the thread
    // creates its sessions from it.
    ~TlsServer()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
        SSL_CTX_free(m_ctx);
    }
    QString url(const char* path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
    }
    // The lock is needed because Serve counts on its own thread. A path nobody asked for gives 0.
    int hits(const std::string& path)
    {
        std::lock_guard lock(m_mutex);
        return m_hits[path];
    }

private:
    void Serve()
    {
        for (;;) {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                return;
            SSL* ssl = SSL_new(m_ctx);
            SSL_set_fd(ssl, client);
            if (SSL_accept(ssl) == 1) {
                char request[4096];
                const int n = SSL_read(ssl, request, sizeof request - 1);
                std::string line(request, size_t(std::max(n, 0)));
                // Cuts the path out of the request line: in "GET /upd/update.xml HTTP/1.1" the
                // first space is at 3, so start is 4, and the second is at 19, which gives 15
                // characters. If nothing was read, find returns npos, adding 1 wraps to 0, and the
                // empty path gets the 404 answer.
                const size_t start = line.find(' ') + 1;
                const std::string path = line.substr(start, line.find(' ', start) - start);
                std::string answer;
                {
                    std::lock_guard lock(m_mutex);
                    // Counted before the lookup, so a request for a file that is not served shows
                    // up too; the check on /wrong.run depends on it.
                    ++m_hits[path];
                }
                const auto it = m_files.find(path);
                if (it == m_files.end())
                    answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                             "Connection: close\r\n\r\n";
                else
                    answer =
                        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) +
                        "\r\nConnection: close\r\n\r\n" + it->second;
                SSL_write(ssl, answer.data(), int(answer.size()));
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ::close(client);
        }
    }

    std::map<std::string, std::string> m_files;
    SSL_CTX* m_ctx = nullptr;
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::map<std::string, int> m_hits;
};

struct Publisher {
    EVP_PKEY* key = nullptr;
    Publisher()
    {
        FILE* f = std::fopen((kData + "publisher-key.pem").toUtf8().constData(), "r");
        key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
        std::fclose(f);
    }
    ~Publisher() { EVP_PKEY_free(key); }
    QByteArray publicKey() const
    {
        QByteArray raw(32, 0);
        size_t len = 32;
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &len);
        return raw;
    }
    // Base64 of the Ed25519 signature of the setup's SHA-256 digest.
    std::string sign(const std::string& setup) const
    {
        unsigned char digest[32];
        unsigned int dlen = 0;
        EVP_Digest(setup.data(), setup.size(), digest, &dlen, EVP_sha256(), nullptr);
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        unsigned char sig[64];
        size_t slen = sizeof sig;
        // Ed25519 does its own hashing, so the digest type must be null here. The message is the
        // 32-byte SHA-256 digest, not the setup, and the signature is 64 bytes, or 88 characters
        // of Base64.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(ctx, sig, &slen, digest, dlen);
        EVP_MD_CTX_free(ctx);
        return QByteArray(reinterpret_cast<char*>(sig), int(slen)).toBase64().toStdString();
    }
};

std::string Md5Hex(const std::string& data)
{
    unsigned char digest[16];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, EVP_md5(), nullptr);
    return QByteArray(reinterpret_cast<char*>(digest), 16).toHex().toStdString();
}

// Stands for one computer across several starts. The config's clock and launcher capture this, so
// a Machine must stay in place and outlive the updaters made from it, and a change to now reaches
// them without a new config.
struct Machine {
    QTemporaryDir dir;
    int64_t now = 1'800'000'000;
    QStringList launched;
    RvUpdateConfig config(const QByteArray& key)
    {
        RvUpdateConfig c;
        c.downloadRoot = dir.path() + "/data/rvupdate";
        c.logRoot = dir.path() + "/docs";
        c.registryFolder = dir.path() + "/registry";
        c.caFile = kData + "server-cert.pem";
        c.publicKey = key;
        c.now = [this] { return now; };
        c.launch = [this](const QString& setup) {
            launched << setup;
            return true;
        };
        return c;
    }
};

// The values go in unescaped, so they must not hold quotes, ampersands or angle brackets; Base64
// and hex digits never do.
std::string Description(const std::string& ver, const std::string& md5, const std::string& setup,
                        const std::string& sig, const std::string& children = {})
{
    return "<?xml version=\"1.0\"?>\n<version ver=\"" + ver + "\" md5=\"" + md5 + "\" setup=\"" +
           setup + "\" sig=\"" + sig + "\">" + children + "</version>\n";
}

TEST(RvUpdateVersion, OrderAndPatternsFollowTheNumbers)
{
    // 4.11.2 against 4.11.10 is a pair that a plain text comparison would get wrong, since '2'
    // sorts after '1'. A missing part makes a version smaller, and the x in 2.x ranks below 1.
    const struct {
        const char* a;
        const char* b;
        bool less;
    } order[] = {{"4.11.2", "4.11.10", true}, {"4.11.10", "4.11.2", false}, {"1.2", "1.2.1", true},
                 {"1.2.1", "1.2", false},     {"4.11", "4.11", false},      {"2.x", "2.1", true},
                 {"10", "9", false}};
    for (const auto& c : order)
        EXPECT_EQ(version_less(c.a, c.b), c.less) << c.a << " < " << c.b;
    // A pattern has to cover the whole version: 4.11.2 does not match 4.11.21. The ? stands for
    // one character, so 4.1?.* accepts 4.10.3 and 4.19.0 but not 4.2.0, where the 1 is missing.
    const struct {
        const char* pattern;
        const char* version;
        bool match;
    } patterns[] = {{"4.11.*", "4.11.21522", true}, {"4.11.*", "4.12.1", false},
                    {"4.1?.*", "4.10.3", true},     {"4.1?.*", "4.19.0", true},
                    {"4.1?.*", "4.2.0", false},     {"4.10.*", "4.11.21522", false},
                    {"4.11.2", "4.11.2", true},     {"4.11.2", "4.11.21", false},
                    {"4.*.5", "4.11.5", true},      {"4.*.5", "4.11.6", false}};
    for (const auto& c : patterns)
        EXPECT_EQ(match_version(c.pattern, c.version), c.match) << c.pattern << " ~ " << c.version;
}

TEST(RvUpdate, ASignedSetupIsDownloadedOfferedOnTheNextStartAndRun)
{
    Publisher publisher;
    const std::string setup = std::string(100000, 'x') + "installer";
    // The description names its setup without a folder, so the name has to resolve against the
    // description's own address, under /upd/.
    TlsServer server({{"/upd/update.xml", Description("4.11.30000", Md5Hex(setup),
                                                      "orbelund-setup.run", publisher.sign(setup))},
                      {"/upd/orbelund-setup.run", setup}});
    Machine s;
    QDir().mkpath(s.dir.path() + "/docs/Orbelund"); // switches the log on
    QFile(s.dir.path() + "/docs/Orbelund/rvupdate.log").open(QIODevice::WriteOnly);
    {
        RvUpdater first(s.config(publisher.publicKey()));
        first.init("Orbelund", "4.11.21522");
        first.update(server.url("/upd/update.xml"));
        first.wait();
        EXPECT_TRUE(first.getInfo().version.isEmpty()); // offered from the next start on
    }
    {
        // Each start writes the log afresh.
        QFile log(s.dir.path() + "/docs/Orbelund/rvupdate.log");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains("download_file: finished"));
    }
    const QString path = s.dir.path() + "/data/rvupdate/Orbelund/orbelund-setup.run";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), setup);
    EXPECT_TRUE(file.permissions() & QFile::ExeOwner);
    RegistryStore store(s.dir.path() + "/registry");
    EXPECT_EQ(store.queryValue("Orbelund", "version")->toString(), QStringLiteral("4.11.30000"));

    // One hour passes, which leaves the record valid; the last test finds it gone after 57.
    s.now += 3600;
    RvUpdater second(s.config(publisher.publicKey()));
    second.init("Orbelund", "4.11.21522");
    second.update(server.url("/upd/update.xml"));
    second.wait();
    EXPECT_EQ(server.hits("/upd/orbelund-setup.run"), 1); // not downloaded again
    EXPECT_EQ(second.getInfo().version, QStringLiteral("4.11.30000"));
    EXPECT_EQ(second.getInfo().setupPath, path);
    EXPECT_TRUE(second.execute());
    EXPECT_EQ(s.launched, QStringList{path});
    EXPECT_FALSE(RegistryStore(s.dir.path() + "/registry").keyExists("Orbelund"));
}

TEST(RvUpdate, RefusedDescriptionsSignaturesNamesAndSchemesLeaveNothing)
{
    Publisher publisher;
    const std::string setup = "setup bytes";
    const std::string md5 = Md5Hex(setup);
    const std::string sig = publisher.sign(setup);
    const std::string otherSig = publisher.sign("another setup");
    // otherSig is a genuine signature by the same key, but of different bytes, so the first row
    // tests the tie between signature and setup rather than the key. The "not newer" row offers
    // exactly the version that is running.
    const struct {
        const char* what;
        std::string description;
        const char* descriptionPath;
        bool https;
    } cases[] = {
        {"bad signature", Description("5.0", md5, "s.run", otherSig), "/u.xml", true},
        {"no signature", Description("5.0", md5, "s.run", ""), "/u.xml", true},
        {"md5 of 31 digits", Description("5.0", md5.substr(1), "s.run", sig), "/u.xml", true},
        {"name leaving the folder", Description("5.0", md5, "../s.run", sig), "/u.xml", true},
        {"not newer", Description("4.11.21522", md5, "s.run", sig), "/u.xml", true},
        {"plain http", Description("5.0", md5, "s.run", sig), "/u.xml", false},
    };
    for (const auto& c : cases) {
        // The setup is served under both paths, so in the ../ row a missing file cannot be put
        // down to a 404. A new server and Machine for each row keep one row's leftovers out of the
        // next.
        TlsServer server(
            {{c.descriptionPath, c.description}, {"/s.run", setup}, {"/../s.run", setup}});
        Machine s;
        RvUpdater updater(s.config(publisher.publicKey()));
        updater.init("Orbelund", "4.11.21522");
        QString url = server.url(c.descriptionPath);
        if (!c.https)
            url.replace("https://", "http://");
        updater.update(url);
        updater.wait();
        EXPECT_FALSE(QFile::exists(s.dir.path() + "/data/rvupdate/Orbelund/s.run")) << c.what;
        // This is where ../s.run would land: one step up from the Orbelund folder, in downloadRoot
        // itself.
        EXPECT_FALSE(QFile::exists(s.dir.path() + "/data/rvupdate/s.run")) << c.what;
        EXPECT_FALSE(RegistryStore(s.dir.path() + "/registry").keyExists("Orbelund")) << c.what;
        EXPECT_FALSE(updater.execute()) << c.what;
        EXPECT_TRUE(s.launched.isEmpty()) << c.what;
    }
}

TEST(RvUpdate, OffSwitchPackagesAndExpiredRecords)
{
    Publisher publisher;
    const std::string whole = "whole setup";
    const std::string package = "package for 4.11";
    // A child's ver is a pattern for the running version, while the 5.0 on the parent is the
    // version offered. For 4.11.21522 the first child fails and the second matches, so pkg.run is
    // the setup to fetch.
    const std::string children = "<p ver=\"4.10.*\" md5=\"" + Md5Hex(whole) +
                                 "\" setup=\"wrong.run\" sig=\"" + publisher.sign(whole) +
                                 "\"/><p ver=\"4.11.*\" md5=\"" + Md5Hex(package) +
                                 "\" setup=\"pkg.run\" sig=\"" + publisher.sign(package) + "\"/>";
    TlsServer server({{"/u.xml", Description("5.0", Md5Hex(whole), "whole.run",
                                             publisher.sign(whole), children)},
                      {"/whole.run", whole},
                      {"/pkg.run", package}});
    Machine s;
    {
        RvUpdater off(s.config(publisher.publicKey()));
        off.init("Orbelund", "4.11.21522");
        // The text 0 in place of an address switches updating off.
        off.update(QStringLiteral("0"));
        off.wait();
        EXPECT_EQ(server.hits("/u.xml"), 0);
    }
    {
        RvUpdater updater(s.config(publisher.publicKey()));
        updater.init("Orbelund", "4.11.21522");
        updater.update(server.url("/u.xml"));
        updater.wait();
    }
    // The package meant for the running version, not the whole setup.
    EXPECT_EQ(server.hits("/pkg.run"), 1);
    EXPECT_EQ(server.hits("/whole.run"), 0);
    EXPECT_EQ(server.hits("/wrong.run"), 0);

    // 57 hours later the record is cleared and nothing is offered.
    s.now += 57 * 3600;
    // 57 hours are 205200 seconds, so Machine's clock now stands at 1800205200. No address is
    // given this time; the answer of check_exist rests on the stored record alone.
    RvUpdater later(s.config(publisher.publicKey()));
    later.init("Orbelund", "4.11.21522");
    EXPECT_EQ(later.check_exist(nullptr, nullptr), -1);
    EXPECT_FALSE(RegistryStore(s.dir.path() + "/registry").keyExists("Orbelund"));
}

} // namespace
