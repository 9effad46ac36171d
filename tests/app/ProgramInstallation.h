// A program installation in a temporary folder for the start-up roads: the program folder with
// its OEM file and the fake camera libraries, the English strings, and private settings, data
// and system files.
#pragma once

#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "tools/oemtool/OemCipher.h"
#include "app/ScopeApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include <unistd.h>

// One key pair for the whole program; its public half goes into the system setting
// "OemKey", as a packager's key would.
struct TestKey {
    QTemporaryDir dir;
    std::string privateKey;
    QByteArray record;
    TestKey()
    {
        privateKey = (dir.path() + QStringLiteral("/oem.pem")).toStdString();
        EXPECT_EQ(GenerateOemKey(privateKey), "");
        std::vector<uint8_t> bytes;
        EXPECT_EQ(LoadPublicKeyRecord(privateKey, bytes), "");
        record = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }
};

inline TestKey& Key()
{
    static TestKey key;
    return key;
}

inline QByteArray Encipher(const QByteArray& xml)
{
    std::vector<uint8_t> cipher;
    EXPECT_EQ(EncipherOem(Key().privateKey, std::vector<uint8_t>(xml.begin(), xml.end()), cipher),
              "");
    return QByteArray(reinterpret_cast<const char*>(cipher.data()), qsizetype(cipher.size()));
}

inline void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An installation in a temporary folder: bin/ with the program's side files and the fake
// libraries, i18n/ with the English strings, a private settings folder and system file.
class Installation {
public:
    Installation()
    {
        bin = root.path() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        QDir().mkpath(root.path() + QStringLiteral("/i18n"));
        QFile::copy(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n/en.json"),
                    root.path() + QStringLiteral("/i18n/en.json"));
        QFile::link(QStringLiteral(FAKE_SDK_CAMERAS),
                    bin + QStringLiteral("/libFakeSdkCameras.so"));
        QFile::link(QStringLiteral(FAKE_VARNEST), bin + QStringLiteral("/libFakeVarnest.so"));
        QByteArray hex;
        for (char c : Key().record)
            hex += (hex.isEmpty() ? "" : ",") +
                   QByteArray::number(uint8_t(c), 16).rightJustified(2, '0');
        systemText = "REGISTRY-STORE 1\n[SYSTEM]\n\"OemKey\"=hex:" + hex + "\n";
        Write(root.path() + QStringLiteral("/system"), systemText);
        qputenv("ORB_SYSTEM_SETTINGS", (root.path() + QStringLiteral("/system")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (root.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (root.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (root.path() + QStringLiteral("/cache")).toUtf8());
    }

    void addSystemValue(const QByteArray& line)
    {
        systemText += line + "\n";
        Write(root.path() + QStringLiteral("/system"), systemText);
    }

    // The OEM file of the program "orbelund" with the given root attributes and <oem> element.
    void writeOem(const QByteArray& rootAttributes, const QByteArray& oemAttributes)
    {
        Write(bin + QStringLiteral("/orbelund.exml"),
              Encipher("<orbelund version=\"2\" " + rootAttributes + "><oem " + oemAttributes +
                       "/></orbelund>"));
    }

    StartOptions options(QStringList* shown)
    {
        StartOptions o;
        o.argv0 = bin + QStringLiteral("/orbelund");
        o.applicationDir = bin;
        o.messages = [shown](MessageIcon, const QString& text) { shown->append(text); };
        o.handOverTimeoutMs = 300;
        o.watchDevices = false;
        return o;
    }

    QTemporaryDir root;
    QString bin;
    QByteArray systemText;
};

inline QByteArray UniqueProductName()
{
    static int n = 0;
    return "Smoke" + QByteArray::number(getpid()) + "x" + QByteArray::number(++n);
}

inline QByteArray UniqueProduct()
{
    return "app=\"" + UniqueProductName() + "\"";
}

// The profile of a product of the default company, as the program keeps it.
struct Profile {
    explicit Profile(const QString& product)
        : store(QStringLiteral("Corvane"), product),
          profile(store, RegistryProfile::profileKeyPath(QStringLiteral("Corvane"), product))
    {
    }
    RegistryStore store;
    RegistryProfile profile;
};

inline void Drain()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

