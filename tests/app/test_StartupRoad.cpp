// The start-up road: fatal texts before any window, and a full start up to the main frame.
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/ScopeApp.h"
#include "imageops/ImageOpsKey.h"
#include "platform/tesvik/Tesvik.h"
#include "tools/oemtool/OemCipher.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QListWidget>
#include <QMenuBar>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

const auto* const QtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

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

TestKey& Key()
{
    static TestKey key;
    return key;
}

QByteArray Encipher(const QByteArray& xml)
{
    std::vector<uint8_t> cipher;
    EXPECT_EQ(EncipherOem(Key().privateKey, std::vector<uint8_t>(xml.begin(), xml.end()), cipher),
              "");
    return QByteArray(reinterpret_cast<const char*>(cipher.data()), qsizetype(cipher.size()));
}

void Write(const QString& path, const QByteArray& bytes)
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

QByteArray UniqueProduct()
{
    static int n = 0;
    return "app=\"Smoke" + QByteArray::number(getpid()) + "x" + QByteArray::number(++n) + "\"";
}

void Drain()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

class StartupRoad : public ::testing::Test {
protected:
    void TearDown() override { Drain(); }
};

} // namespace

TEST_F(StartupRoad, FatalTextsEndTheStartBeforeAnyWindow)
{
    const QByteArray libs = "pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"";
    struct Case {
        const char* what;
        std::function<void(Installation&)> prepare;
        QString text;
    };
    const Case cases[] = {
        {"no OEM file", [](Installation&) {}, QStringLiteral("The exml file is missing.")},
        {"129 bytes",
         [](Installation& i) {
             Write(i.bin + QStringLiteral("/orbelund.exml"), QByteArray(129, 'x'));
         },
         QStringLiteral("The exml file is corrupted.")},
        {"empty file", [](Installation& i) { Write(i.bin + QStringLiteral("/orbelund.exml"), {}); },
         QStringLiteral("The exml file is corrupted.")},
        {"missing SDK",
         [&](Installation& i) {
             i.writeOem({}, UniqueProduct() + " pelmora=\"NoSuchSdk\" varnest=\"FakeVarnest\"");
         },
         QStringLiteral("libNoSuchSdk.so is missing.")},
        {"missing network library",
         [&](Installation& i) {
             i.writeOem({}, UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"NoSuchNet\"");
         },
         QStringLiteral("libNoSuchNet.so is missing.")},
    };
    (void)libs;
    for (const Case& c : cases) {
        Installation install;
        c.prepare(install);
        QStringList shown;
        CScopeApp app(install.options(&shown));
        EXPECT_EQ(app.InitInstance(), StartResult::Exit) << c.what;
        EXPECT_EQ(shown, QStringList{c.text}) << c.what;
        EXPECT_EQ(app.mainFrame(), nullptr) << c.what;
        EXPECT_EQ(MainFrame, nullptr) << c.what;
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << c.what << ": " << w->metaObject()->className();
    }
}

TEST_F(StartupRoad, MicroscopeEditionUpToTheMainFrameAndClosed)
{
    Installation install;
    install.writeOem("varnest=\"true\"",
                     UniqueProduct() +
                         " company=\"TestCo\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    QStringList shown;
    auto app = std::make_unique<CScopeApp>(install.options(&shown));
    ASSERT_EQ(app->InitInstance(), StartResult::Running);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(app->singleInstanceHeld());
    CMainFrame* frame = app->mainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(MainFrame, frame);
    Drain();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->windowTitle(), app->identity().product);

    for (int id :
         {PaneId::Camera, PaneId::Folders, PaneId::Undo, PaneId::ObjectCount, PaneId::Histogram})
        EXPECT_NE(frame->pane(id), nullptr) << id;
    EXPECT_FALSE(frame->pane(PaneId::Camera)->isHidden());
    EXPECT_EQ(frame->statusPaneIds(), (std::vector<uint32_t>{122}));
    // Thirteen popups; with no help document the last is the single About item.
    EXPECT_EQ(frame->menuBar()->actions().size(), 13);
    EXPECT_EQ(frame->menuBar()->actions().back()->text(), QStringLiteral("&About"));
    EXPECT_TRUE(frame->command(Cmd::PaneCamera)->isEnabled());
    EXPECT_FALSE(frame->command(Cmd::FileOpen)->isEnabled());

    // The capture library was started with the frame and lists the SDK's cameras.
    EXPECT_TRUE(tesvik_state().initialised);
    EXPECT_EQ(tesvik_state().notifyWindow, frame->handle().id);
    QListWidget* cameras = frame->pane(PaneId::Camera)->findChild<QListWidget*>();
    ASSERT_NE(cameras, nullptr);
    ASSERT_EQ(cameras->count(), 2);
    EXPECT_EQ(cameras->item(1)->text(), QStringLiteral("Fake Camera 2"));

    const QString temp = app->tempFolder();
    EXPECT_TRUE(QDir(temp).exists());
    // The image operations' settings key is there for their commands.
    ASSERT_TRUE(ImageOpsKey());
    EXPECT_EQ(ImageOpsKey()->path(),
              ImageOpsKeyPath(app->identity().company, app->identity().product));
    if (const QString shot = qEnvironmentVariable("ORB_SCREENSHOT"); !shot.isEmpty())
        frame->grab().save(shot);

    // A second start of the same product hands over and ends without a message.
    {
        QStringList second;
        CScopeApp again(install.options(&second));
        EXPECT_EQ(again.InitInstance(), StartResult::Exit);
        EXPECT_TRUE(second.isEmpty());
        EXPECT_EQ(again.mainFrame(), nullptr);
    }

    // Closing the frame with no documents simply works.
    EXPECT_TRUE(frame->close());
    app->ExitInstance();
    EXPECT_FALSE(QDir(temp).exists());
    EXPECT_FALSE(tesvik_state().initialised);
    app.reset();
    EXPECT_EQ(MainFrame, nullptr);
}

TEST_F(StartupRoad, AstronomyEditionHasNoCountPaneAndNoSingleInstance)
{
    Installation install;
    install.writeOem("ascom=\"TRUE\" varnest=\"true\"",
                     UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    EXPECT_TRUE(app.oem().astronomy);
    EXPECT_FALSE(app.oem().varnest); // forced off in this edition
    EXPECT_FALSE(app.singleInstanceHeld());
    // No target file yet: the ten default names.
    EXPECT_EQ(app.targetList().size(), 10);
    EXPECT_EQ(app.targetList().front(), QStringLiteral("Sun"));
    CMainFrame* frame = app.mainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->pane(PaneId::ObjectCount), nullptr);
    EXPECT_NE(frame->pane(PaneId::Histogram), nullptr);
    EXPECT_EQ(frame->menuBar()->actions().size(), 11);
    EXPECT_TRUE(frame->close());
    app.ExitInstance();
}

TEST_F(StartupRoad, MissingCommandLineFileIsReportedAndStartContinues)
{
    Installation install;
    install.writeOem({}, UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    QStringList shown;
    StartOptions options = install.options(&shown);
    options.arguments = {install.bin + QStringLiteral("/none.tif")};
    CScopeApp app(std::move(options));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    EXPECT_EQ(shown, QStringList{QStringLiteral("The file was not found.\n") + install.bin +
                                 QStringLiteral("/none.tif")});
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
}

TEST_F(StartupRoad, HiddenModeSkipsTheSingleInstance)
{
    Installation install;
    install.writeOem({}, UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    install.addSystemValue("\"Magic\"=dword:005a3c91");
    QStringList shown;
    CScopeApp first(install.options(&shown));
    ASSERT_EQ(first.InitInstance(), StartResult::Running);
    EXPECT_FALSE(first.singleInstanceHeld());
    EXPECT_TRUE(first.settings().hiddenMode);
    EXPECT_TRUE(first.mainFrame()->close());
    first.ExitInstance();
}
