// The start-up road: fatal texts before any window, and a full start up to the main frame.
#include "analysis/widgets/LevelDialogs.h"
#include "app/AppHooks.h"
#include "app/AppServices.h"
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MdiTabColors.h"
#include "app/MdiTabGroups.h"
#include "app/MessageIds.h"
#include "app/ProgramPaths.h"
#include "app/ScopeApp.h"
#include "app/SingleInstance.h"
#include "app/TargetFile.h"
#include "browser/files/FitsFile.h"
#include "browser/files/MetadataList.h"
#include "camerapane/wnd/CameraPane.h"
#include "count/wnd/CountResultPane.h"
#include "imageops/ImageOpsKey.h"
#include "imageops/wnd/AdjustDlgs.h"
#include "multiimage/edf/EdfEngine.h"
#include "platform/i18n/I18n.h"
#include "platform/pixolan/Pixolan.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "tests/FileSizeLimit.h"
#include "tools/oemtool/OemCipher.h"
#include "ui/ThemeColors.h"
#include "ui/widgets/DockablePaneEx.h"
#include "ui/widgets/MiscPage.h"
#include "ui/widgets/PreferencesSheet.h"
#include "ui/widgets/SmallDialogs.h"
#include "ui/widgets/ToolBarEx.h"
#include "ui/widgets/TreeOptionsCtrl.h"
#include "video/LiveServices.h"
#include "view/GridLines.h"
#include "view/UndoHistory.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeRuler.h"
#include "view/wnd/ScopeView.h"
#include "view/wnd/VideoOverlaySheet.h"

#include "ProgramInstallation.h"
#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QMdiSubWindow>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include <sys/stat.h>
#include <string>
#include <thread>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <unistd.h>

namespace {

// Registered during static initialisation, so googletest sets the environment up before the first
// test and tears it down after the last. Googletest owns the object and must be the one to delete
// it; the constant exists only so that the call runs.
const auto* const kStartupRoadApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// The fixture keeps no state: each test builds its own Installation and CScopeApp as locals. They
// are destroyed when the test body ends, which is before TearDown, so Drain() also covers what
// their destruction left queued and the next test starts from a quiet event queue.
class StartupRoad : public ::testing::Test {
protected:
    void TearDown() override { Drain(); }
};

// Pages standing in for the subsystems' preferences pages: each keeps the context the sheet
// made it with and, on Apply, runs what the test gives for its class.
class FakePreferencePages {
public:
    // Registers a factory for the page classes of both editions, so one object serves tests that
    // start either. A class that stands in both tables is registered twice and listed twice in
    // names, both times under the same text.
    FakePreferencePages()
    {
        for (bool astro : {false, true})
            for (const PreferencesPageSlot& slot : PreferencesPageSlots(astro)) {
                const std::string name = slot.pageClass;
                // The factory stores the context before it makes the page, so a Page can count on
                // finding its entry in contexts. It captures this, so the object must outlive
                // every sheet; the tests declare it before the application for that reason. A page
                // made again replaces the earlier context.
                RegisterPreferencesPage(slot.pageClass,
                                        [this, name](const PreferencesContext& context) {
                                            contexts[name] = context;
                                            return new Page(this, name);
                                        });
                names.push_back(name);
            }
    }
    // The registered factories point back to this object, so they have to go before it does. If
    // they stayed, a preferences sheet opened by a later test would call into a destroyed object.
    ~FakePreferencePages()
    {
        for (const std::string& name : names)
            UnregisterPreferencesPage(name.c_str());
    }

    // Keyed by page class. An entry appears only once the sheet has made that page, so a missing
    // key means that the page was never made.
    std::map<std::string, PreferencesContext> contexts;
    // Filled by the test, keyed by page class. A class without an entry applies successfully and
    // does nothing.
    std::map<std::string, std::function<void(const PreferencesContext&)>> apply;

private:
    class Page : public CPreferencesPage {
    public:
        Page(FakePreferencePages* owner, std::string name) : m_owner(owner), m_name(std::move(name))
        {
        }
        // The action is looked up when Apply happens, not when the page is made, so a test may set
        // or change it while the sheet is open. It gets the context stored for the class, whose
        // callbacks, such as setNaming, lead back into the program.
        bool OnApply() override
        {
            if (const auto it = m_owner->apply.find(m_name); it != m_owner->apply.end())
                it->second(m_owner->contexts.at(m_name));
            return true;
        }

    private:
        // Not owned. The page uses it on Apply, so the owner has to be alive as long as the sheet
        // is.
        FakePreferencePages* m_owner;
        std::string m_name;
    };
    // Copies of the class names, kept so that the destructor can unregister them without asking
    // for the slot tables again.
    std::vector<std::string> names;
};

// Runs a command of the frame that opens a modal dialog; inspect gets the dialog inside its
// modal loop and must close it.
void RunModalCommand(CMainFrame* frame, uint32_t command,
                     const std::function<void(CPreferencesSheet*)>& inspect)
{
    bool reached = false;
    // The timer has to be set before the command is triggered, because trigger() does not return
    // until the dialog closes. With a delay of 0 it fires once the dialog's own event loop runs,
    // when the sheet is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* sheet = dynamic_cast<CPreferencesSheet*>(QApplication::activeModalWidget());
        // With no preferences sheet on top, inspect is not called and reached stays false, which
        // the last check reports together with the command's number.
        if (!sheet)
            return;
        reached = true;
        inspect(sheet);
        // Closes a sheet that inspect left open; otherwise the modal loop would go on and
        // trigger() would not return. It also covers a fatal assertion inside inspect, which
        // returns from inspect only and not from this function.
        if (sheet->isVisible())
            sheet->reject();
    });
    QAction* a = frame->command(command);
    ASSERT_NE(a, nullptr) << command;
    // A disabled QAction ignores trigger(), so this check tells a command that was greyed out from
    // one that ran and opened something else.
    EXPECT_TRUE(a->isEnabled()) << command;
    a->trigger();
    EXPECT_TRUE(reached) << "no preferences sheet for " << command;
}

// Counts the paint events a widget gets while it lives.
class PaintCounter : public QObject {
public:
    // The count is held by reference and must outlive the counter. Qt drops the event filter by
    // itself when either of the two objects is destroyed, so nothing has to be removed by hand.
    PaintCounter(QWidget* widget, int& count) : m_count(count) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        // Returning false lets the event go on to the widget, which therefore paints as usual
        // while it is being counted.
        return false;
    }

private:
    int& m_count;
};

// Gives the position of a page class in the sheet's slot table, the same number that
// setCurrentPage() and page() take, or -1 if this edition's sheet has no such page. The
// std::string makes the comparison go by text and not by pointer.
int PageIndex(const CPreferencesSheet* sheet, const char* pageClass)
{
    const auto& table = sheet->pageSlots();
    for (size_t i = 0; i < table.size(); ++i)
        if (std::string(table[i].pageClass) == pageClass)
            return int(i);
    return -1;
}

} // namespace

// Runs one start per fault, each in an installation of its own, and expects exactly one message,
// the Exit result and no frame. ExitInstance() is not called after a start that gave up, so the
// clean-up has to come from InitInstance() or the destructor.
TEST_F(StartupRoad, FatalTextsEndTheStartBeforeAnyWindow)
{
    const QByteArray libs = "pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"";
    struct Case {
        const char* what;
        std::function<void(Installation&)> prepare;
        QString text;
    };
    // Ordered from no OEM file, through files that cannot be read, to readable ones that name a
    // missing library. The file name in the text is built from the attribute: "NoSuchSdk" gives
    // "libNoSuchSdk.so". The last case names a camera SDK that is there, so that the start gets as
    // far as the network library.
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
    // Counts the cases that got as far as having a temporary folder. Without it the check that the
    // folder is gone could pass simply because no case ever made one.
    int tempFolders = 0;
    for (const Case& c : cases) {
        Installation install;
        c.prepare(install);
        QStringList shown;
        QString tempFolder;
        {
            // The inner block destroys the application before the folder is looked for, so removal
            // in the destructor counts as well. The path is copied out first because the object is
            // gone by then.
            CScopeApp app(install.options(&shown));
            EXPECT_EQ(app.InitInstance(), StartResult::Exit) << c.what;
            EXPECT_EQ(shown, QStringList{c.text}) << c.what;
            EXPECT_EQ(app.mainFrame(), nullptr) << c.what;
            EXPECT_EQ(MainFrame, nullptr) << c.what;
            // Hidden top-level widgets may exist, since Qt or the program can make them early;
            // what counts is that none is visible.
            for (QWidget* w : QApplication::topLevelWidgets())
                EXPECT_FALSE(w->isVisible()) << c.what << ": " << w->metaObject()->className();
            tempFolder = app.tempFolder();
        }
        // A start that gave up leaves no temporary folder behind.
        if (!tempFolder.isEmpty()) {
            ++tempFolders;
            EXPECT_FALSE(QFileInfo::exists(tempFolder)) << c.what;
        }
    }
    EXPECT_GT(tempFolders, 0) << "the library checks come after the temporary folder is made";
}

// Follows one run from start to end: InitInstance(), the state of frame, panes and services, a
// second start of the same product, closing the frame, ExitInstance(), and at last the destructor.
// The order matters, because each later stage takes down something the earlier checks look at.
TEST_F(StartupRoad, MicroscopeEditionUpToTheMainFrameAndClosed)
{
    Installation install;
    install.writeOem("varnest=\"true\"",
                     UniqueProduct() +
                         " company=\"TestCo\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    QStringList shown;
    // Held by pointer so that the test can destroy the application before its own end and then see
    // that the global MainFrame is null again.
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
    // No image window is open yet, so the status bar has this one pane and none that describe an
    // image.
    EXPECT_EQ(frame->statusPaneIds(), (std::vector<uint32_t>{122}));
    // Thirteen popups; with no help document the last is the single About item.
    EXPECT_EQ(frame->menuBar()->actions().size(), 13);
    EXPECT_EQ(frame->menuBar()->actions().back()->text(), QStringLiteral("&About"));
    EXPECT_TRUE(frame->command(Cmd::PaneCamera)->isEnabled());
    EXPECT_TRUE(frame->command(Cmd::FileOpen)->isEnabled()); // the application opens images
    // The views can calibrate and the live window reads the active magnification: the services
    // survive the start-up steps that set the view and live services up afresh.
    EXPECT_TRUE(TheViewServices().createCalibrationDialog);
    EXPECT_TRUE(TheLiveServices().activeCalibration);
    // The live window's recording and time-lapse states reach the camera pane's state bits.
    ASSERT_TRUE(TheLiveServices().setCameraStateFlags);
    ASSERT_NE(frame->cameraPane(), nullptr);
    // The bit is set and then cleared through the service, and only that bit is compared, so other
    // state bits of the pane may have any value.
    TheLiveServices().setCameraStateFlags(0x8, true);
    EXPECT_EQ(frame->cameraPane()->state().stateFlags & 0x8u, 0x8u);
    TheLiveServices().setCameraStateFlags(0x8, false);
    EXPECT_EQ(frame->cameraPane()->state().stateFlags & 0x8u, 0u);

    // The capture library was started with the frame and lists the SDK's cameras; it counts
    // down its waits in the program's wait dialog.
    EXPECT_TRUE(tesvik_state().initialised);
    EXPECT_EQ(tesvik_state().notifyWindow, frame->handle().id);
    EXPECT_EQ(tesvik_state().waitDialog, &ShowWaitDialog);
    QListWidget* cameras = frame->pane(PaneId::Camera)->findChild<QListWidget*>();
    ASSERT_NE(cameras, nullptr);
    // The count is a fatal assertion because the next line reads item 1, which would be null in a
    // shorter list.
    ASSERT_EQ(cameras->count(), 2);
    EXPECT_EQ(cameras->item(1)->text(), QStringLiteral("Fake Camera 2"));

    // Copied now, since the folder has to be looked for again after ExitInstance() has removed it.
    const QString temp = app->tempFolder();
    EXPECT_TRUE(QDir(temp).exists());
    // The image operations' settings key is there for their commands.
    ASSERT_TRUE(ImageOpsKey());
    EXPECT_EQ(ImageOpsKey()->path(),
              ImageOpsKeyPath(app->identity().company, app->identity().product));
    // Only for a person who wants to see the window: with ORB_SCREENSHOT unset or empty nothing is
    // saved, and the outcome of the test does not depend on it.
    if (const QString shot = qEnvironmentVariable("ORB_SCREENSHOT"); !shot.isEmpty())
        frame->grab().save(shot);

    // A second start of the same product hands over and ends without a message.
    {
        QStringList second;
        // Uses the same Installation and therefore the same product name, which is what makes it a
        // second start. The first application still holds the single instance, and it has to stay
        // usable after this object is destroyed, as the steps below show.
        CScopeApp again(install.options(&second));
        EXPECT_EQ(again.InitInstance(), StartResult::Exit);
        EXPECT_TRUE(second.isEmpty());
        EXPECT_EQ(again.mainFrame(), nullptr);
    }

    // Closing the frame with no documents simply works.
    EXPECT_TRUE(frame->close());
    // Worked out before ExitInstance(), while the application is certain to have its paths and
    // identity. The file itself is looked at only afterwards, because the exit writes it.
    const QString unitFile = GetUserDataPath(app->paths(), app->identity().company,
                                             app->identity().product, QStringLiteral(".unit"));
    app->ExitInstance();
    EXPECT_FALSE(QDir(temp).exists());
    // The measurement module wrote its unit file and its settings.
    EXPECT_EQ(QFile(unitFile).size(), 5262);
    // A separate store opened on the same company and product reads what reached the disk, not
    // what the running program holds in memory.
    RegistryStore store(app->identity().company, app->identity().product);
    EXPECT_TRUE(store.queryValue(QStringLiteral("SOFTWARE\\TestCo\\") + app->identity().product +
                                     QStringLiteral("\\layerdll"),
                                 QStringLiteral("Decimal")));
    EXPECT_FALSE(tesvik_state().initialised);
    // ExitInstance() has already stopped the capture library; destroying the object is the step
    // after which the global MainFrame must no longer point to a frame.
    app.reset();
    EXPECT_EQ(MainFrame, nullptr);
}

// The ascom attribute selects the astronomy edition. The OEM data also asks for varnest, so that
// the check below shows the edition overruling the file and not just a default value.
TEST_F(StartupRoad, AstronomyEditionHasNoCountPaneAndNoSingleInstance)
{
    Installation install;
    const QByteArray product = UniqueProductName();
    install.writeOem("ascom=\"TRUE\" varnest=\"true\"",
                     "app=\"" + product +
                         "\" ver=\"7.3\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    // FITS files this run writes name this edition and its OEM version.
    const std::string software = FormatFitsSoftwareText(CurrentFitsSoftwareInfo());
    // rfind with position 0 is a starts-with test. The text must begin with the product name and "
    // V7.3."; what follows the second dot is left open.
    EXPECT_EQ(software.rfind(product.toStdString() + " V7.3.", 0), 0u) << software;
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
    // No measurement module in this edition: no unit file.
    EXPECT_FALSE(QFile::exists(GetUserDataPath(app.paths(), app.identity().company,
                                               app.identity().product, QStringLiteral(".unit"))));
}

// Plants a settings file that the store refuses and expects the start to go on with defaults, one
// message, and the damaged bytes kept under another name.
TEST_F(StartupRoad, DamagedSettingsAreSetAsideAndTheUserIsTold)
{
    Installation install;
    const QByteArray product = UniqueProductName();
    install.writeOem("ascom=\"TRUE\"",
                     "app=\"" + product + "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    // A key nested 30,000 levels deep in a 60 kB file.
    const QString folder =
        RegistryStore::productFolder(QStringLiteral("Corvane"), QString::fromLatin1(product));
    QDir().mkpath(folder);
    // Builds one section name "[a\a\a...]": the first "a" plus 29,999 times "\a" gives 30,000
    // levels. In bytes that is 17 for the header line, 2 for "[a", 59,998 for the rest and 2 for
    // the end, 60,019 in all.
    QByteArray deep = "REGISTRY-STORE 1\n[a";
    for (int i = 1; i < 30000; ++i)
        deep += "\\a";
    deep += "]\n";
    const QString registry = folder + QStringLiteral("/registry.txt");
    Write(registry, deep);

    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(shown.front(),
              QStringLiteral("The settings file %1 could not be read and was set aside as %2. The "
                             "program starts with its default settings.")
                  .arg(registry, registry + QStringLiteral(".corrupt-1")));
    // No earlier set-aside file exists, so the first number, 1, is used. Comparing all the bytes
    // shows that the file was moved as it was and not rewritten.
    QFile aside(registry + QStringLiteral(".corrupt-1"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), deep);
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
    // The settings of this run were written in a fresh file, and nothing was left locked.
    EXPECT_EQ(shown.size(), 1);
    // Opened after the exit, so it reads the fresh file. Having sub-keys shows that the run saved
    // its settings, and an empty problem() shows that the new file can be read.
    RegistryStore store(QStringLiteral("Corvane"), QString::fromLatin1(product));
    EXPECT_FALSE(store.subKeyNames(QString()).isEmpty());
    EXPECT_TRUE(store.problem().isEmpty()) << store.problem().toStdString();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/registry.lock")));
}

// A profile or data folder whose name is not UTF-8 cannot be kept as a path: the user is told
// once, naming the variable, and the files go to the default folder under the home folder, not
// to a folder whose odd bytes were replaced.
TEST_F(StartupRoad, FolderNamesThatAreNotTextAreToldAndTheDefaultFolderIsUsed)
{
    Installation install;
    const QByteArray product = UniqueProductName();
    install.writeOem("", "app=\"" + product + "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    const QByteArray root = QFile::encodeName(install.root.path());
    // The bytes FF and FE never occur in valid UTF-8, so this name cannot be decoded without loss.
    const QByteArray odd = root + "/odd\xFF\xFE";
    // Made with the system call on raw bytes, because a QString path would carry replacement
    // characters and make a different folder.
    ASSERT_EQ(::mkdir(odd.constData(), 0700), 0) << std::strerror(errno);
    // The variables are set before the application is built, so its start sees them. The old HOME
    // is kept and put back only after ExitInstance(), since the exit still writes settings below
    // it.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", root + "/home");
    qputenv("XDG_CONFIG_HOME", odd + "/config");
    qputenv("XDG_DATA_HOME", odd + "/data");

    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    // Each of the two undecodable bytes turns into one U+FFFD, hence two of them. This is the name
    // the user is shown, and also the folder that must not come into being.
    const QString replaced = install.root.path() + QStringLiteral("/odd\uFFFD\uFFFD");
    const QString defaults = install.root.path() + QStringLiteral("/home");
    // One message per variable, configuration first and data second; comparing the whole list also
    // rules out a repeated or additional notice.
    EXPECT_EQ(shown,
              (QStringList{
                  QStringLiteral("The folder %1/config named by XDG_CONFIG_HOME cannot be used: its "
                                 "name holds bytes that are not UTF-8 text, and this program keeps "
                                 "every path as text. The program keeps its files in %2/.config "
                                 "instead.")
                      .arg(replaced, defaults),
                  QStringLiteral("The folder %1/data named by XDG_DATA_HOME cannot be used: its "
                                 "name holds bytes that are not UTF-8 text, and this program keeps "
                                 "every path as text. The program keeps its files in "
                                 "%2/.local/share instead.")
                      .arg(replaced, defaults)}));
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
    qputenv("HOME", home);
    // The settings are where the notice said; nothing went to the folder with the bytes replaced.
    EXPECT_TRUE(QFileInfo::exists(defaults + QStringLiteral("/.config/Corvane/") +
                                  QString::fromLatin1(product) + QStringLiteral("/registry.txt")));
    EXPECT_FALSE(QFileInfo::exists(replaced));
    // A name the temporary folder cannot remove by itself.
    EXPECT_EQ(::rmdir(odd.constData()), 0) << std::strerror(errno);
}

// A damaged side file whose every ".corrupt-<n>" name is taken cannot be moved aside: the user is
// told, and the session writes nothing over it, neither on an edit nor at exit.
TEST_F(StartupRoad, DamagedSideFilesThatCannotBeMovedAsideAreNotWrittenOver)
{
    struct Case {
        const char* extension;
        bool astronomy;
        const char* told;
    };
    const Case cases[] = {
        {".unit", false, "The length-unit file %1 could not be read, and could not be moved "
                         "aside. It is left as it is, and changes to the units are not kept in "
                         "this session."},
        {".tgt", true, "The list of observation targets %1 could not be read, and could not be "
                       "moved aside. It is left as it is, and changes to the targets are not kept "
                       "in this session."},
        {".grid", false, "The grid presets file %1 could not be read, and could not be moved "
                         "aside. It is left as it is, and changes to the grid presets are not "
                         "kept in this session."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        Installation install;
        const QByteArray product = UniqueProductName();
        install.writeOem(c.astronomy ? "ascom=\"TRUE\"" : "",
                         "app=\"" + product +
                             "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
        // The data folder and the file must exist before the start, which is when the program
        // reads them and tells the user.
        const QString folder = install.root.path() + QStringLiteral("/data/Corvane/") +
                               QString::fromLatin1(product);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/orbelund") + QLatin1String(c.extension);
        const QByteArray damaged("not a side file of this program");
        Write(path, damaged);
        // Takes the numbers 1 to 9999 with empty files. With no free name left, the program has to
        // leave the damaged file where it is, which is the road this test is after.
        for (int n = 1; n < 10000; ++n)
            Write(path + QStringLiteral(".corrupt-%1").arg(n), QByteArray());

        QStringList shown;
        CScopeApp app(install.options(&shown));
        ASSERT_EQ(app.InitInstance(), StartResult::Running);
        EXPECT_EQ(shown, QStringList{QString::fromLatin1(c.told).arg(path)});
        // The edits that would write the file.
        if (c.astronomy)
            app.SetTargetList({QStringLiteral("M42 Orion")});
        TheGridPresets() = {GridPreset{QStringLiteral("Quarter"), {GridLine{1, 25, 0}}}};
        SaveGridPresets();
        EXPECT_TRUE(app.mainFrame()->close());
        app.ExitInstance();
        // Read after the exit, so one comparison covers both the save on the edit and the one at
        // exit.
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);
    }
}

// Saves once with a limit too small for the picture and once without. The first save must leave
// the old file, the modified state and the folder as they were; the second must succeed with no
// further message.
TEST_F(StartupRoad, SavePastTheFileSizeLimitIsReportedAndTheProgramGoesOn)
{
    Installation install;
    install.writeOem("ascom=\"TRUE\"",
                     UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    CMainFrame* frame = app.mainFrame();
    ASSERT_NE(frame, nullptr);

    // A 30 kB bitmap, edited, saved again under a 16 kB limit on the files this process writes.
    const QString folder = install.root.path() + QStringLiteral("/pictures");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/noise.bmp");
    // 100 x 100 pixels of 3 bytes are 30,000 bytes before the bitmap header, well over the limit
    // of 16 x 1024 = 16,384, so the write fails part of the way through and not at its first byte.
    cv::Mat noise(100, 100, CV_8UC3);
    cv::randu(noise, 0, 255);
    ASSERT_TRUE(cv::imwrite(path.toStdString(), noise));
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // The bytes on disk before the failing save, kept for comparison. A save that cut the file
    // short or replaced it with a partial one would differ from them.
    const QByteArray before = original.readAll();
    original.close();
    CScopeFrame* opened = frame->OnOpenPath(path);
    ASSERT_NE(opened, nullptr);
    // Marks the picture as edited without changing a pixel. UpdateCommandUi() then has to run,
    // because the Save command must be enabled before trigger() does anything.
    opened->view()->OnPixelsEdited(false);
    frame->UpdateCommandUi();
    {
        // The limit holds for the life of this object. The block ends it before the second save,
        // which would otherwise fail in the same way.
        const FileSizeLimit full(16 * 1024);
        ASSERT_TRUE(full.active());
        frame->command(Cmd::FileSave)->trigger();
    }

    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    // "File too large" is the system's text for EFBIG, so the user sees the real reason; the text
    // before it is not compared here.
    EXPECT_TRUE(shown.front().endsWith(QStringLiteral("\r\nFile too large")))
        << shown.front().toStdString();
    // A failed save must not clear the modified state, or closing the window would lose the edit
    // without a question.
    EXPECT_TRUE(opened->view()->NeedsSaving());
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), before);
    // Hidden entries are listed too, so a temporary file left beside the picture by the failed
    // save would show up here.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("noise.bmp")});
    // Without the limit the same save works.
    frame->UpdateCommandUi();
    frame->command(Cmd::FileSave)->trigger();
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(opened->view()->NeedsSaving());
    EXPECT_TRUE(frame->close());
    app.ExitInstance();
}

// A full disk at exit: the frame's layout and the exit's values cannot be written. The user is
// told once which file and why; the old file stays whole.
TEST_F(StartupRoad, SettingsThatCannotBeWrittenAreToldOnceWithTheReason)
{
    Installation install;
    const QByteArray product = UniqueProductName();
    install.writeOem({},
                     "app=\"" + product + "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    CMainFrame* frame = app.mainFrame();
    ASSERT_NE(frame, nullptr);
    Drain();
    const QString registry =
        RegistryStore::productFolder(QStringLiteral("Corvane"), QString::fromLatin1(product)) +
        QStringLiteral("/registry.txt");
    QFile file(registry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read while the program runs, after the start has written it. The check that it is not empty
    // matters: two empty files would compare equal at the end and prove nothing.
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_FALSE(before.isEmpty());
    // Changes the window size so that the layout to be saved differs from the stored one and the
    // exit has something to write.
    frame->resize(frame->width() + 37, frame->height() + 23);
    {
        // No file of this process may grow past 8 bytes: not even the lock file is written.
        const FileSizeLimit full(8);
        ASSERT_TRUE(full.active());
        EXPECT_TRUE(frame->close());
        Drain();
        app.ExitInstance();
    }
    // The reason is taken from strerror(EFBIG), so the expected text follows the system's own
    // wording instead of a fixed string.
    const QString text =
        QStringLiteral("The settings could not be saved to %1: %2.\nThe file keeps "
                       "the settings it held before; changes made since hold until "
                       "the program ends but are not kept.")
            .arg(registry, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(shown, QStringList{text});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    const QStringList left = QDir(QFileInfo(registry).path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{QStringLiteral("registry.txt")});
}

// The length-unit pane of an image window: the first unit alone without a calibration; once
// calibrated, the active unit with the power of ten of the ruler's step, following the unit
// and the zoom. The ruler spans 180 screen pixels at 96 dpi.
TEST_F(StartupRoad, LengthUnitPaneShowsTheScaleOfTheActiveWindow)
{
    Installation install;
    install.writeOem({}, UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    CMainFrame* frame = app.mainFrame();
    const QString path = install.root.path() + QStringLiteral("/cells.png");
    ASSERT_TRUE(
        cv::imwrite(path.toStdString(), cv::Mat(480, 640, CV_8UC3, cv::Scalar(90, 60, 30))));
    CScopeFrame* opened = frame->OnOpenPath(path);
    ASSERT_NE(opened, nullptr);
    Drain();
    // The figures below rest on a ruler of 180 screen pixels, which holds at 96 dpi only; on
    // another screen the test stops here instead of failing with puzzling texts.
    ASSERT_EQ(opened->logicalDpiY(), 96);
    // What the pane shows once the program has handled the change, as the user sees it.
    auto pane = [frame] {
        Drain();
        return frame->paneText(31259);
    };
    // The unit picked in the main toolbar's unit box.
    auto* unitBox = frame->findChild<QComboBox*>(QStringLiteral("UnitBox"));
    ASSERT_NE(unitBox, nullptr);
    // setCurrentIndex() does not send activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand to reach the program's handler.
    auto unit = [unitBox](int index) {
        unitBox->setCurrentIndex(index);
        emit unitBox->activated(index);
    };
    EXPECT_EQ(pane(), QStringLiteral("px"));
    // The choice is made before there is a calibration. It shows nothing yet but is remembered:
    // the pane turns to micrometres as soon as a scale is set below.
    unit(4); // micrometres
    EXPECT_EQ(pane(), QStringLiteral("px")) << "not calibrated yet";

    // 2 um a pixel: at 1:1 the ruler spans 360 um, a step of 10^2.
    opened->view()->SetPixelScale(5e5);
    EXPECT_EQ(pane(), QStringLiteral("µm x100"));
    // At 1:4 it spans 1440 um.
    opened->view()->SetZoom({1, 4});
    // Compared as a ratio, so the view may keep the zoom in any terms that equal one to four.
    ASSERT_EQ(opened->view()->zoom().numerator * 4, opened->view()->zoom().denominator);
    EXPECT_EQ(pane(), QStringLiteral("µm x1000"));
    // In millimetres: 1.44 mm, then 0.36 mm at 1:1. The rulers are drawn again in the new
    // unit as well.
    std::vector<CScopeRuler*> rulers;
    for (QWidget* child : opened->findChildren<QWidget*>())
        if (auto* ruler = dynamic_cast<CScopeRuler*>(child))
            rulers.push_back(ruler);
    ASSERT_EQ(rulers.size(), 2u);
    int rulerPaints = 0;
    // Made only now, after the earlier changes have been drained, so it counts the paints that
    // follow the change of unit. Watching one of the two rulers is enough.
    PaintCounter counter(rulers.front(), rulerPaints);
    // 1440 µm is 1.44 mm, with the power 1, shown as "1/1". Back at 1:1 the ruler covers 0.36 mm,
    // with the power 0.1, shown as "1/10".
    unit(3);
    EXPECT_EQ(pane(), QStringLiteral("mm 1/1"));
    EXPECT_GT(rulerPaints, 0);
    opened->view()->SetZoom({1, 1});
    EXPECT_EQ(pane(), QStringLiteral("mm 1/10"));
    // The pixel unit measures nothing.
    unit(0);
    EXPECT_EQ(pane(), QStringLiteral("px"));
    // Clears the modified state, so that closing the frame has nothing to save and asks no
    // question.
    opened->view()->SetFlag(ViewFlag::ImageModified, false);
    EXPECT_TRUE(frame->close());
    app.ExitInstance();
}

// The missing file is named as a full path in the arguments. The start reports it and still ends
// in Running, and the path appears unchanged in the message.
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

// Both editions refuse the file for different reasons, so only the first line and the path at the
// end of the message are compared and the part between them is left open.
TEST_F(StartupRoad, DamagedFitsFileOnTheCommandLineIsReported)
{
    // The damaged FITS file the fuzz target found: the astronomy edition's reader refuses it,
    // the microscope edition does not read FITS files; either way the user is told.
    const QString source = qEnvironmentVariable("ORB_TEST_DATA") +
                           QStringLiteral("/browser/fits/damaged_table_header.fits");
    for (const bool astro : {false, true}) {
        SCOPED_TRACE(astro ? "astronomy" : "microscope");
        Installation install;
        install.writeOem(astro ? "ascom=\"TRUE\"" : "",
                         UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
        const QString file = install.bin + QStringLiteral("/broken.fits");
        // The file is copied into the installation, so the program gets a path of its own and the
        // shared test data is not what it opens.
        ASSERT_TRUE(QFile::copy(source, file));
        QStringList shown;
        StartOptions options = install.options(&shown);
        options.arguments = {file};
        CScopeApp app(std::move(options));
        ASSERT_EQ(app.InitInstance(), StartResult::Running);
        ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(shown.front().startsWith(QStringLiteral("The file cannot be opened\n")))
            << shown.front().toStdString();
        EXPECT_TRUE(shown.front().endsWith(QStringLiteral("\n") + file))
            << shown.front().toStdString();
        // Nothing stays open for it.
        QApplication::processEvents();
        // processEvents() does not carry out deleteLater() requests made at this level of the
        // event loop, so they are sent explicitly. Without this a window already given up could
        // still count as the active one.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(app.mainFrame()->activeScopeFrame(), nullptr);
        EXPECT_TRUE(app.mainFrame()->close());
        app.ExitInstance();
    }
}

// The titles of the image windows the frame shows, in their order.
QStringList ImageWindowTitles(CMainFrame* frame)
{
    QStringList titles;
    for (QMdiSubWindow* sub : frame->mdiArea()->subWindowList())
        if (!sub->isHidden())
            titles << QFileInfo(sub->windowTitle()).fileName();
    return titles;
}

// Files handed over while the running program's "cannot be opened" message waits for its
// answer wait with it and open, each once, when it is answered; a later start with two files
// hands both over.
TEST_F(StartupRoad, FilesHandedOverWhileAMessageIsUpOpenOnceItIsAnswered)
{
    Installation install;
    install.writeOem({}, UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    const QString damaged = install.bin + QStringLiteral("/damaged.bmp");
    QFile bad(damaged);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The first two bytes are a bitmap's signature but no usable header follows, so the file looks
    // like a picture and cannot be opened as one.
    bad.write("BM not really a bitmap");
    bad.close();
    QStringList good;
    for (const char* name : {"first.png", "second.jpg", "third.png", "fourth.jpg"}) {
        good << install.bin + QStringLiteral("/") + QString::fromLatin1(name);
        ASSERT_TRUE(cv::imwrite(good.back().toStdString(), cv::Mat(30, 40, CV_8UC3, cv::Scalar(9, 99, 199))));
    }

    // The handler needs the application, but it goes into the options before the application
    // exists. The pointer is null until the object is built, and the handler does nothing but note
    // the text as long as it is.
    CScopeApp* running = nullptr;
    QStringList shown;
    QStringList openWhileUp;
    StartOptions options = install.options(&shown);
    options.arguments = {damaged};
    // Takes the place of the recorder that install.options() would give, so it has to note each
    // text itself. Only the first message starts a hand-over; a later one is noted and answered at
    // once.
    options.messages = [&](MessageIcon, const QString& text) {
        shown << text;
        if (!running || shown.size() > 1)
            return;
        // While the message is up, a later start hands over two files.
        const QString name = SingleInstanceName(running->identity().product);
        std::atomic<int> taken{0};
        // Must be a thread of its own: the hand-over waits up to 5000 ms for the running instance,
        // which answers only while this thread handles events. Called from here it would wait for
        // itself.
        std::thread later([&] {
            for (const QString& path : {good[0], good[1]})
                taken += HandOverToRunningInstance(name, path, 5000) ? 1 : 0;
        });
        const QDeadlineTimer deadline(10000);
        // Handles events in turns of up to 20 ms until both files are taken. The 10 second limit
        // equals two hand-overs that each use their full 5 seconds, so a failure ends the loop
        // instead of hanging the test.
        while (taken < 2 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Joined before the handler returns, because the thread uses taken and name, which live on
        // this stack frame.
        later.join();
        EXPECT_EQ(taken.load(), 2);
        // Gives the program one more chance to open the files too early, so that the list of
        // windows taken next would show it.
        QCoreApplication::processEvents();
        openWhileUp = ImageWindowTitles(running->mainFrame());
    };
    CScopeApp app(std::move(options));
    running = &app;
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown.front().startsWith(QStringLiteral("The file cannot be opened\n")));
    // Nothing opened over the message; once it was answered, both did.
    EXPECT_TRUE(openWhileUp.size() <= 1 &&
                !openWhileUp.contains(QStringLiteral("first.png")) &&
                !openWhileUp.contains(QStringLiteral("second.jpg")))
        << openWhileUp.join(QLatin1Char('|')).toStdString();
    const QStringList firstTwo = {QStringLiteral("first.png"), QStringLiteral("second.jpg")};
    QDeadlineTimer deadline(10000);
    // The files open from the event loop some time after the message is answered, so the test
    // polls for the exact list. A time-out leaves the decision to the comparison below, which
    // prints both lists.
    while (ImageWindowTitles(app.mainFrame()) != firstTwo && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(ImageWindowTitles(app.mainFrame()), firstTwo);

    // A later start naming two files, with no message up: both open.
    {
        // Records into the same list as the first application, so the final check that there is
        // still one message covers this start too.
        StartOptions second = install.options(&shown);
        second.arguments = {good[2], good[3]};
        CScopeApp again(std::move(second));
        EXPECT_EQ(again.InitInstance(), StartResult::Exit);
    }
    // The whole list is compared, so a file opened twice, left out or opened in another order
    // fails the test.
    const QStringList all = firstTwo + QStringList{QStringLiteral("third.png"), QStringLiteral("fourth.jpg")};
    deadline = QDeadlineTimer(10000);
    while (ImageWindowTitles(app.mainFrame()) != all && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(ImageWindowTitles(app.mainFrame()), all);
    EXPECT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
}

// Binary and Brightness/Contrast cancelled after their previews: the picture comes back byte
// for byte and the window is as it was, not modified (no "*", nothing to save, no question at
// exit), with "Open" the only step.
TEST_F(StartupRoad, CancelledImageDialogsLeaveTheWindowUnmodified)
{
    Installation install;
    install.writeOem({}, UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    CMainFrame* frame = app.mainFrame();
    const QString path = install.bin + QStringLiteral("/cells.png");
    cv::Mat cells(60, 80, CV_8UC3);
    cv::randu(cells, 0, 255);
    ASSERT_TRUE(cv::imwrite(path.toStdString(), cells));
    // Each entry drives its own dialog from inside the modal loop: set a value that differs from
    // the start, wait for the preview, cancel.
    const struct {
        const char* what;
        uint32_t command;
        std::function<void()> previewAndCancel;
    } cases[] = {
        {"Binary", ViewCmd::Binary,
         [] {
             auto* d = dynamic_cast<CThresholdDlg*>(QApplication::activeModalWidget());
             ASSERT_NE(d, nullptr);
             d->edit()->setText(QStringLiteral("90"));
             // qWait keeps handling events for 200 ms, so a delayed preview does run. Cancelling
             // straight away could miss it and the test would then prove nothing.
             QTest::qWait(200); // the preview shows meanwhile
             d->reject();
         }},
        {"Brightness/Contrast", ViewCmd::BrightnessContrast,
         [] {
             auto* d = dynamic_cast<CAdjustBCDlg*>(QApplication::activeModalWidget());
             ASSERT_NE(d, nullptr);
             d->slider(1)->setValue(40);
             QTest::qWait(200);
             d->reject();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CScopeFrame* opened = frame->OnOpenPath(path);
        ASSERT_NE(opened, nullptr);
        CScopeView* view = opened->view();
        // A copy is needed because the view's own image is what the preview may change; a pointer
        // to it would compare the image with itself.
        const PackedDibPtr before = CopyDib(view->image());
        const QString title = opened->windowTitle();
        // Set before the command, because OnCommand() returns only when the dialog has closed.
        QTimer::singleShot(0, c.previewAndCancel);
        view->OnCommand(c.command);
        Drain();
        // A fatal check, since memcmp below reads the size of the old image from both blocks and
        // must not run past a smaller new one.
        ASSERT_EQ(DibTotalSize(view->image()), DibTotalSize(before.get()));
        EXPECT_EQ(std::memcmp(view->image(), before.get(), size_t(DibTotalSize(before.get()))), 0);
        EXPECT_EQ(FindUndoHistory(view).count(), 1);
        EXPECT_FALSE(view->hasFlag(ViewFlag::ImageModified));
        EXPECT_FALSE(view->NeedsSaving());
        EXPECT_EQ(opened->windowTitle(), title);
        // Should the checks above fail, the close still asks nothing.
        view->SetModified(false, false);
        // Closes the window so that the next case opens the same file afresh, with only "Open" in
        // its history.
        opened->close();
        Drain();
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(frame->close());
    app.ExitInstance();
}

// The "Magic" system value has to be in place before the start. It shows in settings().hiddenMode,
// and the application then runs without holding the single instance, like the astronomy edition
// does.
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

// Checks the whole round: values in the profile, the running browser's settings, and the profile
// again after exit. A first run must end with the defaults written out, not with missing values.
TEST_F(StartupRoad, BrowserValuesSurviveARun)
{
    struct Case {
        const char* what;
        std::optional<std::array<int32_t, 3>> stored; // sortby, sortmode, bLargemode
        std::array<int32_t, 3> afterExit;
    };
    const Case cases[] = {
        {"values of an earlier run", std::array<int32_t, 3>{3, 1, 0}, {3, 1, 0}},
        {"first run: the defaults", std::nullopt, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        Installation install;
        const QByteArray product = UniqueProductName();
        install.writeOem({}, "app=\"" + product +
                                 "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
        if (c.stored) {
            // Lives only in this block, so the prepared profile is closed before the application
            // opens the same settings.
            Profile before(QString::fromLatin1(product));
            before.profile.writeInt("browse", "sortby", (*c.stored)[0]);
            before.profile.writeInt("browse", "sortmode", (*c.stored)[1]);
            before.profile.writeInt("browse", "bLargemode", (*c.stored)[2]);
        }
        QStringList shown;
        CScopeApp app(install.options(&shown));
        ASSERT_EQ(app.InitInstance(), StartResult::Running) << c.what;
        EXPECT_EQ(app.thumbnails().Settings().largeIcons, c.afterExit[2]) << c.what;
        EXPECT_TRUE(app.mainFrame()->close());
        app.ExitInstance();

        Profile after(QString::fromLatin1(product));
        // The fallback -1 is not among the expected values, so a value that was never written
        // cannot pass for a stored 0.
        EXPECT_EQ(after.profile.getInt("browse", "sortby", -1), c.afterExit[0]) << c.what;
        EXPECT_EQ(after.profile.getInt("browse", "sortmode", -1), c.afterExit[1]) << c.what;
        EXPECT_EQ(after.profile.getInt("browse", "bLargemode", -1), c.afterExit[2]) << c.what;
    }
}

// The count result pane takes the counting settings of the last run: its headers name the
// columns the rows of that approximation shape and mode fill.
TEST_F(StartupRoad, CountPaneHeadersFollowTheStoredCountSettings)
{
    struct Case {
        const char* what;
        int32_t shape, objects;
        QStringList headers;
    };
    const Case cases[] = {
        {"circle, object rows",
         1,
         1,
         {"Index", "Category", "Center", "Radius", "Perimeter", "Area", "Percentage",
          "Mean Intensity"}},
        {"ellipse, object rows",
         2,
         1,
         {"Index", "Category", "Center", "Axes", "Perimeter", "Area", "Percentage",
          "Mean Intensity"}},
        {"no shape, object rows",
         0,
         1,
         {"Index", "Category", "Center", "Perimeter", "Area", "Percentage", "Mean Intensity"}},
        {"category rows",
         1,
         0,
         {"Category", "Count", "Count (Percentage)", "Intensity (Mean)", "Intensity (Std. dev.)",
          "Area (Mean)", "Area (Std. dev.)", "Area (Percentage)", "Perimeter (Mean)",
          "Perimeter (Std. dev.)"}},
    };
    for (const Case& c : cases) {
        Installation install;
        const QByteArray product = UniqueProductName();
        install.writeOem({}, "app=\"" + product +
                                 "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
        {
            Profile before(QString::fromLatin1(product));
            before.profile.writeInt("CountGlobal", "shape", c.shape);
            before.profile.writeInt("CountResult", "Object", c.objects);
        }
        QStringList shown;
        CScopeApp app(install.options(&shown));
        ASSERT_EQ(app.InitInstance(), StartResult::Running) << c.what;
        // The pane is reached through its static accessor, so the test checks the pane of the
        // application just started and not one it made itself.
        CCountResultPane* pane = CCountResultPane::Instance();
        ASSERT_NE(pane, nullptr) << c.what;
        EXPECT_EQ(pane->showObjects(), c.objects != 0) << c.what;
        QStringList headers;
        const QTreeWidgetItem* header = pane->list()->headerItem();
        // Reads the columns the list really has, so a surplus or missing column fails the
        // comparison along with a wrong name.
        for (int i = 0; i < pane->list()->columnCount(); ++i)
            headers << header->text(i);
        EXPECT_EQ(headers, c.headers) << c.what;
        EXPECT_TRUE(app.mainFrame()->close());
        app.ExitInstance();
    }
}

// Clearing removes the files in the cache's sub-folders but keeps the folders themselves, and a
// folder nested inside one is left alone.
TEST_F(StartupRoad, ClearCacheEmptiesEveryCacheFolder)
{
    Installation install;
    install.writeOem({}, UniqueProduct() + " company=\"CacheCo\" pelmora=\"FakeSdkCameras\" "
                                           "varnest=\"FakeVarnest\"");
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    // The cache lies in the OEM company's folder of the user's cache directory.
    const QString cache = install.root.path() + QStringLiteral("/cache/CacheCo/cache");
    EXPECT_EQ(QString::fromStdU16String(app.thumbnailCacheFolder().u16string()), cache);
    // Covers the first sub-folder, the last and one in between, so a loop that stops too early or
    // starts too late is noticed.
    for (const char* file : {"00/0123456789abcdef0123456789abcd", "7f/x", "ff/y"}) {
        const QString path = cache + QLatin1Char('/') + QLatin1String(file);
        QDir().mkpath(QFileInfo(path).path());
        Write(path, "thumbnail");
    }
    QDir().mkpath(cache + QStringLiteral("/ff/inner"));

    // The folders are looked at straight after trigger(), so the command has to finish its work
    // before it returns.
    app.mainFrame()->command(Cmd::ClearThumbnailCache)->trigger();
    for (const char* folder : {"00", "7f", "ff"}) {
        const QDir dir(cache + QLatin1Char('/') + QLatin1String(folder));
        EXPECT_TRUE(dir.exists()) << folder;
        EXPECT_TRUE(dir.entryList(QDir::Files | QDir::Hidden).isEmpty()) << folder;
    }
    EXPECT_TRUE(QDir(cache + QStringLiteral("/ff/inner")).exists());
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
}

// The table is built at the start from the edition and the stored "filefmt" flags, the browser
// filters with it, and the exit writes the flags back. "png" is switched off beforehand to follow
// one flag all the way.
TEST_F(StartupRoad, BrowseFormatRowsFollowTheEditionAndTheImageFileLibrary)
{
    for (const bool astro : {false, true}) {
        Installation install;
        const QByteArray product = UniqueProductName();
        install.writeOem(astro ? "ascom=\"TRUE\"" : "",
                         "app=\"" + product +
                             "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
        {
            Profile before(QString::fromLatin1(product));
            before.profile.writeInt("filefmt", "png", 0);
        }
        QStringList shown;
        CScopeApp app(install.options(&shown));
        ASSERT_EQ(app.InitInstance(), StartResult::Running);
        const BrowseFormatTable& table = app.browseFormats();
        ASSERT_FALSE(table.rows.empty());
        // The astronomy edition's own rows come first.
        EXPECT_EQ(table.rows.front().ext, astro ? QStringLiteral("ser") : QStringLiteral("bmp"));
        EXPECT_EQ(table.find(QStringLiteral("fits")) != nullptr, astro);
        ASSERT_NE(table.find(QStringLiteral("jpeg")), nullptr);
        EXPECT_EQ(table.find(QStringLiteral("jpeg"))->name, QStringLiteral("JPEG"));
        ASSERT_NE(table.find(QStringLiteral("png")), nullptr);
        EXPECT_FALSE(table.find(QStringLiteral("png"))->enabled);
        EXPECT_TRUE(table.find(QStringLiteral("tif"))->enabled);
        // The browser takes its extension filter from the table.
        std::u16string target;
        // Upper-case "TIF" must match the row "tif". A switched-off row gives 0 just as an unknown
        // extension does, which is why "png" and, in the microscope edition, "ser" have the same
        // result.
        EXPECT_EQ(app.thumbnails().ClassifyBrowseFile(u"a.TIF", target), 1);
        EXPECT_EQ(app.thumbnails().ClassifyBrowseFile(u"a.png", target), 0);
        EXPECT_EQ(app.thumbnails().ClassifyBrowseFile(u"a.ser", target), astro ? 1 : 0);
        EXPECT_TRUE(app.mainFrame()->close());
        app.ExitInstance();

        // Every row's flag is written back.
        Profile after(QString::fromLatin1(product));
        EXPECT_EQ(after.profile.getInt("filefmt", "png", -1), 0);
        EXPECT_EQ(after.profile.getInt("filefmt", "webp", -1), 1);
        // The microscope edition has no "fit" row, so nothing is written and the fallback -1 comes
        // back; the astronomy edition writes 1.
        EXPECT_EQ(after.profile.getInt("filefmt", "fit", -1), astro ? 1 : -1);
    }
}

namespace {

// Gives the byte form the metadata values have in the profile: two bytes per UTF-16 unit, low byte
// first, without a closing zero. For example "A", 0x0041, becomes 41 00.
QByteArray Utf16Le(const char16_t* text)
{
    QByteArray bytes;
    for (const char16_t* c = text; *c; ++c) {
        bytes += char(*c & 0xFF);
        bytes += char(*c >> 8);
    }
    return bytes;
}

} // namespace

// Stores two lists, known fields under "save" and the user's own under "save2", and follows them
// through loading, an edit and the exit. An unknown keyword is dropped on loading and must not
// come back in the saved text.
TEST_F(StartupRoad, MetadataListIsLoadedAtStartAndSavedAtExit)
{
    Installation install;
    const QByteArray product = UniqueProductName();
    install.writeOem("ascom=\"TRUE\"",
                     "app=\"" + product + "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    {
        Profile before(QString::fromLatin1(product));
        // In a stored value "$2" stands for ";" and "$3" for "=", because those two characters
        // separate entries and parts. So "Ann$2Bo" loads as "Ann;Bo" and "Hill$3top" as
        // "Hill=top".
        before.profile.writeBinary("Metadata", "save",
                                   Utf16Le(u"observer=val=Ann$2Bo;observer=en=0;nosuchkey=en=1;"));
        before.profile.writeBinary("Metadata", "save2", Utf16Le(u"SITE=1=str=Hill$3top;"));
    }
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    {
        // A snapshot is a copy, so the test can read it without holding the lock; the edit below
        // is made on the shared list instead.
        const MetadataList list = MetadataListSnapshot();
        const MetadataField& observer = list.Find(u"observer");
        EXPECT_EQ(observer.value, u"Ann;Bo");
        EXPECT_FALSE(observer.enabled);
        ASSERT_EQ(list.userFields.size(), 1u);
        EXPECT_EQ(list.userFields[0].keyword, u"SITE");
        EXPECT_EQ(list.userFields[0].value, u"Hill=top");
    }
    {
        // An edit made while the program runs is what the profile keeps.
        std::lock_guard<std::mutex> guard(MetadataListLock());
        TheMetadataList().userFields[0].value = u"Vale";
    }
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();

    Profile after(QString::fromLatin1(product));
    const QByteArray saved = after.profile.getBinary("Metadata", "save").value_or(QByteArray());
    // The program writes "en" before "val", the reverse of the text planted above, and other
    // fields may stand around them, so this looks for a part of the text. The user list is small
    // enough to compare as a whole.
    EXPECT_TRUE(saved.contains(Utf16Le(u"observer=en=0;observer=val=Ann$2Bo;")));
    EXPECT_FALSE(saved.contains(Utf16Le(u"nosuchkey")));
    EXPECT_EQ(after.profile.getBinary("Metadata", "save2").value_or(QByteArray()),
              Utf16Le(u"SITE=1=str=Vale;"));
}

// Files are sorted into the two lists by extension, "docx" to Word and "xlsx" to Excel;
// "notes.txt" belongs to neither. They have to be in the product's data folder before the start,
// and the folder follows the company named in the OEM text.
TEST_F(StartupRoad, ReportTemplatesOfTheMicroscopeEdition)
{
    Installation install;
    const QByteArray product = UniqueProductName();
    install.writeOem({},
                     "app=\"" + product +
                         "\" company=\"RepCo\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    const QString folder =
        install.root.path() + QStringLiteral("/data/RepCo/") + QString::fromLatin1(product);
    QDir().mkpath(folder);
    for (const char* name : {"cells.docx", "area.xlsx", "b.xlsx", "notes.txt"})
        Write(folder + QLatin1Char('/') + QLatin1String(name), "x");
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    EXPECT_EQ(app.wordTemplates(), QStringList{QStringLiteral("cells.docx")});
    EXPECT_EQ(app.excelTemplates(),
              (QStringList{QStringLiteral("area.xlsx"), QStringLiteral("b.xlsx")}));
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
}

// Tests the rule twice: first as a plain function over many extensions, then through a real start
// with one of them. "tft" belongs to the microscope edition, "ser" and "fits" to the astronomy
// edition.
TEST_F(StartupRoad, CommandLineFileKindsPerEdition)
{
    struct Case {
        const char* file;
        bool astro;
        bool opened; // a missing file that is opened is reported; one that is not, is not
    };
    const Case cases[] = {
        {"none.tft", false, true},  {"none.tft", true, false},  {"none.TFT", true, false},
        {"none.ser", true, true},   {"none.ser", false, false}, {"none.fits", true, true},
        {"none.fit", false, false}, {"none.png", true, true},   {"none.jpeg", false, true},
        {"none.txt", false, false}, {"none", true, false},
    };
    for (const Case& c : cases) {
        const QString what =
            QStringLiteral("%1 in the %2 edition")
                .arg(QLatin1String(c.file),
                     c.astro ? QStringLiteral("astronomy") : QStringLiteral("microscope"));
        EXPECT_EQ(IsCommandLineDocument(QStringLiteral("/x/") + QLatin1String(c.file), c.astro),
                  c.opened)
            << what.toStdString();
    }
    // The same rule on the start-up road.
    for (const bool astro : {false, true}) {
        Installation install;
        install.writeOem(astro ? "ascom=\"TRUE\"" : "",
                         UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
        QStringList shown;
        StartOptions options = install.options(&shown);
        options.arguments = {install.bin + QStringLiteral("/none.tft")};
        CScopeApp app(std::move(options));
        ASSERT_EQ(app.InitInstance(), StartResult::Running);
        // The file does not exist, so a message proves that the program tried to open it. The
        // astronomy edition passes over a ".tft" argument without a word.
        EXPECT_EQ(shown.size(), astro ? 0 : 1);
        EXPECT_TRUE(app.mainFrame()->close());
        app.ExitInstance();
    }
}

// Follows the target list through its three homes, the box in the frame, the ".tgt" file and the
// profile, and then through a second start that has to find the last state of each.
TEST_F(StartupRoad, TargetBoxAndTargetList)
{
    Installation install;
    const QByteArray product = UniqueProductName();
    install.writeOem("ascom=\"TRUE\"",
                     "app=\"" + product + "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    const QString tgt = install.root.path() + QStringLiteral("/data/Corvane/") +
                        QString::fromLatin1(product) + QLatin1Char('/') +
                        QStringLiteral("orbelund.tgt");
    // The texts of all entries in order, including the "N/A" that the box adds after the targets.
    auto items = [](QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    {
        QStringList shown;
        CScopeApp app(install.options(&shown));
        ASSERT_EQ(app.InitInstance(), StartResult::Running);
        QComboBox* box = app.mainFrame()->targetBox();
        ASSERT_NE(box, nullptr);
        // No file: the ten default names, then "N/A", which shows the current target "NA".
        EXPECT_EQ(box->count(), 11);
        EXPECT_EQ(box->itemText(0), QStringLiteral("Sun"));
        EXPECT_EQ(box->currentText(), QStringLiteral("N/A"));
        EXPECT_FALSE(QFile::exists(tgt)); // the defaults are not written

        app.SetTargetList({QStringLiteral("M31"), QStringLiteral("M42")});
        EXPECT_EQ(items(box), (QStringList{"M31", "M42", "N/A"}));
        ASSERT_TRUE(QFile::exists(tgt));
        QStringList stored;
        EXPECT_TRUE(ReadTargetFile(tgt, stored));
        EXPECT_EQ(stored, (QStringList{"M31", "M42"}));

        // The same list again does not write the file.
        ASSERT_TRUE(QFile::remove(tgt));
        app.SetTargetList({QStringLiteral("M31"), QStringLiteral("M42")});
        EXPECT_FALSE(QFile::exists(tgt));
        app.SetTargetList({QStringLiteral("M42"), QStringLiteral("M31")});
        EXPECT_TRUE(QFile::exists(tgt));

        // Choosing in the box makes the current target and the profile value.
        box->setCurrentIndex(1);
        emit box->activated(1);
        EXPECT_EQ(app.currentTarget(), QStringLiteral("M31"));
        // Read through a profile of its own while the program runs, so the choice must have been
        // stored at once and not only at exit.
        EXPECT_EQ(Profile(QString::fromLatin1(product)).profile.getString("Settings", "Target", ""),
                  QStringLiteral("M31"));
        // A current target that leaves the list shows "N/A"; the empty list only "N/A".
        app.SetTargetList({QStringLiteral("Moon")});
        EXPECT_EQ(box->currentText(), QStringLiteral("N/A"));
        // With "Moon" as the only target, index 1 is the "N/A" entry. Choosing it sets the current
        // target to "NA", spelled without the slash.
        box->setCurrentIndex(1);
        emit box->activated(1);
        EXPECT_EQ(app.currentTarget(), QStringLiteral("NA"));
        app.SetTargetList({});
        EXPECT_EQ(items(box), QStringList{"N/A"});
        // The last list of this run; the second start below reads it from the file in this order.
        app.SetTargetList({QStringLiteral("Jupiter"), QStringLiteral("M31")});
        EXPECT_TRUE(app.mainFrame()->close());
        app.ExitInstance();
    }
    // The next start reads the file and the target chosen last.
    Profile(QString::fromLatin1(product)).profile.writeString("Settings", "Target", "M31");
    QStringList shown;
    CScopeApp again(install.options(&shown));
    ASSERT_EQ(again.InitInstance(), StartResult::Running);
    EXPECT_EQ(again.targetList(), (QStringList{"Jupiter", "M31"}));
    EXPECT_EQ(again.mainFrame()->targetBox()->currentText(), QStringLiteral("M31"));
    EXPECT_TRUE(again.mainFrame()->close());
    again.ExitInstance();
}

// Stored naming values are cleaned when they are loaded, used for a capture path, changed while
// the program runs, and written back at exit.
TEST_F(StartupRoad, NamingStateOfTheApplication)
{
    Installation install;
    const QByteArray product = UniqueProductName();
    install.writeOem({},
                     "app=\"" + product + "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    {
        Profile before(QString::fromLatin1(product));
        // Planted to be corrected: " cell<s> " loses its blanks and angle brackets and becomes
        // "cells", "JPG extra" becomes "jpg", and the style 9 comes back as 6.
        before.profile.writeString("titleext", "title", " cell<s> ");
        before.profile.writeString("titleext", "ext", "JPG extra");
        before.profile.writeInt("Auto", "filenameFormat", 9);
        before.profile.writeInt("Auto", "Subdir", 1);
    }
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    // A reference to the application's own state, not a copy. The changes made through it further
    // down are what the exit writes to the profile.
    AutoSaveNaming& naming = app.naming();
    EXPECT_EQ(naming.prefix, QStringLiteral("cells"));
    EXPECT_EQ(naming.extension, QStringLiteral("jpg"));
    EXPECT_EQ(naming.nameStyle, 6);
    EXPECT_EQ(naming.dateSubfolder, 1);

    // A capture path: date folder, prefix, running number, and the image-file library's
    // format of the extension (JPEG is its format 1).
    QTemporaryDir captures;
    AutoSaveRequest request;
    request.folder = captures.path();
    SaveFormatChoice format;
    const QString first = BuildAutoSavePath(naming, request, &format);
    // The running number is padded to four digits and starts at 0001. Building the path used up
    // that number, which is why the next one asked for is 2.
    EXPECT_EQ(first, captures.path() + QLatin1Char('/') +
                         QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                         QStringLiteral("/cells0001.jpg"));
    EXPECT_EQ(format.formatId, 1u);
    EXPECT_EQ(naming.NextRunningNumber(), 2u); // one sequence with new image windows

    naming.prefix = QStringLiteral("obs");
    naming.nameStyle = 3;
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
    Profile after(QString::fromLatin1(product));
    EXPECT_EQ(after.profile.getString("titleext", "title", "?"), QStringLiteral("obs"));
    EXPECT_EQ(after.profile.getString("titleext", "ext", "?"), QStringLiteral("jpg"));
    EXPECT_EQ(after.profile.getInt("Auto", "filenameFormat", -1), 3);
}

// The capture library gets a demosaic callback only if the system value has the right type and the
// right number. A different number or the same digits as a string leave the pointer null.
TEST_F(StartupRoad, OpencvDemosaicSwitchInstallsTheDemosaicCallback)
{
    struct Case {
        const char* what;
        QByteArray line; // the system setting, empty for none
        bool installed;
    };
    const Case cases[] = {
        {"absent", {}, false},
        {"the hidden-switch value", "\"OpencvDemosaic\"=dword:005a3c91", true},
        {"another value", "\"OpencvDemosaic\"=dword:00000001", false},
        {"another type", "\"OpencvDemosaic\"=\"5a3c91\"", false},
    };
    for (const Case& c : cases) {
        Installation install;
        install.writeOem({},
                         UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
        if (!c.line.isEmpty())
            install.addSystemValue(c.line);
        QStringList shown;
        CScopeApp app(install.options(&shown));
        ASSERT_EQ(app.InitInstance(), StartResult::Running) << c.what;
        const auto demosaic = tesvik_state().demosaic;
        EXPECT_EQ(demosaic != nullptr, c.installed) << c.what;
        if (demosaic) {
            // The callback the capture library got demosaics a frame: a 4 x 4 RGGB frame of
            // red 200, green 100, blue 50 sites gives those colours at its centre.
            uint8_t raw[16];
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    raw[4 * y + x] = (x % 2 == 0 && y % 2 == 0)   ? 200
                                     : (x % 2 == 1 && y % 2 == 1) ? 50
                                                                  : 100;
            uint8_t out[4 * 12] = {};
            // The layout code packs four letters with the first in the lowest byte. The output has
            // 4 rows of 4 pixels at 3 bytes, hence the 4 * 12 buffer above.
            demosaic(int32_t('R' | 'G' << 8 | 'G' << 16 | 'B' << 24), 4, 4, raw, out, 8);
            // Row 1, column 1 starts at 12 + 3 and holds blue, green, red in that order. It is a
            // blue site, so 50 is its own value; green comes from four neighbours of 100 and red
            // from four diagonal ones of 200.
            EXPECT_EQ(out[12 + 3], 50);
            EXPECT_EQ(out[12 + 4], 100);
            EXPECT_EQ(out[12 + 5], 200);
        }
        EXPECT_TRUE(app.mainFrame()->close());
        app.ExitInstance();
    }
}

// Five paths are stored in each case, and the limit decides how many are offered and how many are
// written back. With two, "File3" to "File5" must be gone or empty after the exit.
TEST_F(StartupRoad, RecentFilesKeepTheVisibleCount)
{
    struct Case {
        const char* what;
        int32_t maxRecent;
        bool clearAtExit;
        QStringList menu;      // texts of the recent-file popup
        QStringList keptAfter; // File1.. in the profile after exit
    };
    const Case cases[] = {
        {"two of five", 2, false, {"&1 /d/a.tif", "&2 /d/b.tif"}, {"/d/a.tif", "/d/b.tif"}},
        {"none kept", 0, false, {"Recent File"}, {}},
        {"emptied at exit",
         4,
         true,
         {"&1 /d/a.tif", "&2 /d/b.tif", "&3 /d/c.tif", "&4 /d/d.tif"},
         {}},
    };
    for (const Case& c : cases) {
        Installation install;
        const QByteArray product = UniqueProductName();
        install.writeOem({}, "app=\"" + product +
                                 "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
        {
            Profile before(QString::fromLatin1(product));
            int n = 0;
            for (const char* path : {"/d/a.tif", "/d/b.tif", "/d/c.tif", "/d/d.tif", "/d/e.tif"})
                before.profile.writeString("Recent File List", QStringLiteral("File%1").arg(++n),
                                           QString::fromLatin1(path));
            before.profile.writeInt("Settings", "MaxRecentFiles", c.maxRecent);
            before.profile.writeInt("Settings", "ClearRecentFiles", c.clearAtExit ? 1 : 0);
        }
        QStringList shown;
        CScopeApp app(install.options(&shown));
        ASSERT_EQ(app.InitInstance(), StartResult::Running) << c.what;
        QMenu* menu = app.mainFrame()->recentFileMenu();
        ASSERT_NE(menu, nullptr) << c.what;
        // The popup is not opened on screen, so the signal that Qt sends just before showing it is
        // sent by hand to bring its entries up to date. Hidden entries are then skipped.
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction* a : menu->actions())
            if (a->isVisible())
                texts << a->text();
        EXPECT_EQ(texts, c.menu) << c.what;
        // With nothing to list, the popup shows one "Recent File" entry, which is greyed out
        // because it leads nowhere.
        if (c.maxRecent == 0) {
            EXPECT_FALSE(menu->actions().front()->isEnabled()) << c.what;
        }
        EXPECT_TRUE(app.mainFrame()->close());
        app.ExitInstance();

        Profile after(QString::fromLatin1(product));
        QStringList kept;
        // Looks beyond the five stored names, so entries left over or added at higher numbers
        // would show up as well.
        for (int i = 1; i <= 8; ++i)
            if (const QString p = after.profile.getString("Recent File List",
                                                          QStringLiteral("File%1").arg(i), "");
                !p.isEmpty())
                kept << p;
        EXPECT_EQ(kept, c.keptAfter) << c.what;
    }
}

// The tool-event hook is set by the start in the microscope edition only, and the exit clears it,
// so no call can reach an application that has ended.
TEST_F(StartupRoad, HooksAndTheProcessingLibrary)
{
    for (const bool astro : {false, true}) {
        Installation install;
        install.writeOem(astro ? "ascom=\"TRUE\"" : "",
                         UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
        QStringList shown;
        CScopeApp app(install.options(&shown));
        ASSERT_EQ(app.InitInstance(), StartResult::Running);
        EXPECT_EQ(ziva_allocator(), &ProcessingLibAlloc);
        const auto hook = TheAppHooks().onMeasureToolEvent;
        EXPECT_EQ(bool(hook), !astro); // the tool-event hook of the microscope edition
        if (hook) {
            // Unit-list events reach every window inside the frame.
            auto* inPane = new MessageWindow(app.mainFrame()->pane(PaneId::Undo));
            std::vector<uintptr_t> got;
            inPane->onMessage(Msg::UnitListChanged, [&got](WindowMessage& m) -> intptr_t {
                got.push_back(m.wParam);
                return 0;
            });
            // Events 17 and 18 are passed on as UnitListChanged with the event number as wParam,
            // while 3 is not. The list is compared with no event handling in between, so delivery
            // has to happen within the call.
            hook(17, nullptr);
            hook(18, nullptr);
            hook(3, nullptr);
            EXPECT_EQ(got, (std::vector<uintptr_t>{17, 18}));
        }
        EXPECT_TRUE(app.mainFrame()->close());
        app.ExitInstance();
        EXPECT_FALSE(bool(TheAppHooks().onMeasureToolEvent));
    }
}

// The EDF engine's worker runs while the program does, in both editions, and is gone after exit.
TEST_F(StartupRoad, EdfEngineRunsWithTheProgram)
{
    for (const bool astro : {false, true}) {
        Installation install;
        install.writeOem(astro ? "ascom=\"TRUE\"" : "",
                         UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
        QStringList shown;
        CScopeApp app(install.options(&shown));
        // Building the application must not start the engine; InitInstance() does. In the second
        // round this also shows that the exit of the first left no worker running.
        ASSERT_FALSE(EdfEngineRunning());
        ASSERT_EQ(app.InitInstance(), StartResult::Running);
        EXPECT_TRUE(EdfEngineRunning());
        EXPECT_TRUE(app.mainFrame()->close());
        app.ExitInstance();
        EXPECT_FALSE(EdfEngineRunning());
    }
}

// The style is settled in the order stored value, OEM attribute, edition default, then forced into
// range. The same number must appear in the settings, the active style, the profile, the palette
// and the frame, both after the start and after a change.
TEST_F(StartupRoad, UiStyleIsAppliedAtStartAndWhenTheUserPicksAnother)
{
    struct Case {
        const char* what;
        bool astro;
        QByteArray oemAttributes;
        std::optional<int32_t> stored; // Settings\UIStyle before the start
        int32_t applied;
    };
    // The values outside the range are pulled to its nearer end: 11 becomes 10 and -3 becomes 0.
    // In the last case the stored style wins over the OEM file's "silver".
    const Case cases[] = {
        {"microscope without a stored style", false, {}, std::nullopt, 0},
        {"astronomy without a stored style", true, {}, std::nullopt, UiStyleObsidianBlack},
        {"the OEM file's style", false, "uistyle=\"aqua\"", std::nullopt, 5},
        {"a stored 11 is applied as 10", false, {}, 11, 10},
        {"a stored -3 is applied as 0", true, {}, -3, 0},
        {"the stored dark style", false, "uistyle=\"silver\"", UiStyleObsidianBlack,
         UiStyleObsidianBlack},
    };
    for (const Case& c : cases) {
        Installation install;
        const QByteArray product = UniqueProductName();
        install.writeOem(c.astro ? "ascom=\"TRUE\"" : "",
                         "app=\"" + product +
                             "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\" " +
                             c.oemAttributes);
        if (c.stored)
            Profile(QString::fromLatin1(product))
                .profile.writeInt("Settings", "UIStyle", *c.stored);
        QStringList shown;
        CScopeApp app(install.options(&shown));
        ASSERT_EQ(app.InitInstance(), StartResult::Running) << c.what;
        CMainFrame* frame = app.mainFrame();
        const ThemeColorTable theme = ThemeColorsFor(c.applied);
        EXPECT_EQ(app.settings().uiStyle, c.applied) << c.what;
        EXPECT_EQ(ActiveUiStyle(), c.applied) << c.what;
        // The value actually applied is written back during the start, so a stored 11 reads as 10
        // from here on, while the program is still running.
        EXPECT_EQ(Profile(QString::fromLatin1(product)).profile.getInt("Settings", "UIStyle", -1),
                  c.applied)
            << c.what;
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), ToQColor(theme.face)) << c.what;
        EXPECT_EQ(frame->darkTheme(), c.applied == UiStyleObsidianBlack) << c.what;
        EXPECT_EQ(frame->mdiArea()->background().color(), ToQColor(theme.mainClientArea)) << c.what;
        EXPECT_NE(dynamic_cast<CDockablePaneEx*>(frame->pane(PaneId::Camera)), nullptr) << c.what;

        // The user's choice: applied at once to the running frame, kept and written.
        app.ApplyUiStyle(c.applied == UiStyleObsidianBlack ? 3 : UiStyleObsidianBlack);
        const int32_t now = app.settings().uiStyle;
        EXPECT_EQ(ActiveUiStyle(), now) << c.what;
        EXPECT_EQ(Profile(QString::fromLatin1(product)).profile.getInt("Settings", "UIStyle", -1),
                  now)
            << c.what;
        EXPECT_EQ(frame->darkTheme(), now == UiStyleObsidianBlack) << c.what;
        EXPECT_EQ(frame->tabColors(),
                  now == UiStyleObsidianBlack ? DarkTabColors() : DefaultTabColors())
            << c.what;
        EXPECT_EQ(frame->mdiArea()->background().color(),
                  ToQColor(ThemeColorsFor(now).mainClientArea))
            << c.what;
        EXPECT_TRUE(frame->close());
        app.ExitInstance();
    }
}

// Each command opens the same sheet but at its own page; which page plain Preferences starts with,
// and how many pages there are, depends on the edition.
TEST_F(StartupRoad, PreferencesCommandsOpenTheSheetAtTheirPage)
{
    // Declared before the loop and so before both applications, because the sheets of either run
    // make their pages through it.
    FakePreferencePages pages;
    for (const bool astro : {false, true}) {
        Installation install;
        install.writeOem(astro ? "ascom=\"TRUE\"" : "",
                         UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
        QStringList shown;
        CScopeApp app(install.options(&shown));
        ASSERT_EQ(app.InitInstance(), StartResult::Running);
        CMainFrame* frame = app.mainFrame();
        struct Case {
            uint32_t command;
            const char* pageClass;
        };
        const Case cases[] = {
            {PrefCmd::Preferences, astro ? "CRecordPage" : "CQuickSavePage"},
            {PrefCmd::GridSettings, "CGridPage"},
            {PrefCmd::CameraPaneMisc, "CMiscPage"},
        };
        for (const Case& c : cases) {
            RunModalCommand(frame, c.command, [&](CPreferencesSheet* sheet) {
                EXPECT_EQ(sheet->parentWidget(), frame);
                EXPECT_EQ(sheet->pageCount(), astro ? 9 : 8);
                // Must hold before the next line, where a negative page would turn into a huge
                // index when converted to size_t.
                ASSERT_GE(sheet->currentPage(), 0);
                EXPECT_STREQ(sheet->pageSlots()[size_t(sheet->currentPage())].pageClass,
                             c.pageClass)
                    << c.command;
            });
        }
        // Preferences is in the Setup menu and on Ctrl+P; the camera pane's menu ends with
        // the settings item.
        EXPECT_EQ(frame->command(PrefCmd::Preferences)->shortcut(),
                  QKeySequence(Qt::CTRL | Qt::Key_P));
        auto* camera = dynamic_cast<CDockablePaneEx*>(frame->pane(PaneId::Camera));
        ASSERT_NE(camera, nullptr);
        // Made without a parent, so the test owns the menu and deletes it. Its last entry is the
        // frame's own action, which is why the pointers can be compared.
        std::unique_ptr<QMenu> menu(camera->CreatePaneMenu(nullptr));
        EXPECT_EQ(menu->actions().back(), frame->command(PrefCmd::CameraPaneMisc));
        EXPECT_EQ(menu->actions().back()->text(), QStringLiteral("Settings..."));
        EXPECT_TRUE(frame->close());
        app.ExitInstance();
    }
}

// Uses the program's real pages, not the fakes, and goes as far as the overlay settings: a choice
// on the page must reach them through Apply.
TEST_F(StartupRoad, AstronomyPreferencesHaveTheVideoPageBetweenGridsAndMetadata)
{
    // The program's own pages, as a user of the astronomy edition meets them.
    Installation install;
    install.writeOem("ascom=\"TRUE\"",
                     UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    CMainFrame* frame = app.mainFrame();
    RunModalCommand(frame, PrefCmd::Preferences, [&](CPreferencesSheet* sheet) {
        ASSERT_EQ(sheet->pageCount(), 9);
        const int video = PageIndex(sheet, "CMarkerTxtPage");
        ASSERT_EQ(video, 6);
        EXPECT_EQ(PageIndex(sheet, "CGridPage"), 5);
        EXPECT_EQ(PageIndex(sheet, "CMetadataPage"), 7);
        EXPECT_EQ(sheet->navigation()->item(video)->text(),
                  i18n_string(QStringLiteral("ids_video")));
        // The page is shown before it is asked for, so that the sheet has made it by the time
        // page() is called.
        sheet->setCurrentPage(video);
        auto* page = dynamic_cast<CMarkerTxtPage*>(sheet->page(video));
        ASSERT_NE(page, nullptr);
        // The text goes to the right top corner: the overlay's position 2 (list row + 1).
        page->positionList()->setCurrentIndex(1);
        EXPECT_TRUE(sheet->applyButton()->isEnabled());
        // Applies without closing the sheet, so the overlay can be read back inside the dialog;
        // RunModalCommand closes the sheet afterwards.
        ASSERT_TRUE(sheet->ApplyPages());
        MarkerTextSettings written{};
        marker_get_txt(&written);
        EXPECT_EQ(written.position, 2);
    });
    EXPECT_TRUE(frame->close());
    app.ExitInstance();
}

// Checks both directions: the context the pages are given holds the program's values, already put
// in order, and what the pages hand back on OK arrives in the settings, the frame and the profile.
TEST_F(StartupRoad, PreferencesPagesHandTheProgramTheirValues)
{
    FakePreferencePages pages;
    Installation install;
    const QByteArray product = UniqueProductName();
    install.writeOem("ascom=\"TRUE\"",
                     "app=\"" + product + "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    {
        Profile before(QString::fromLatin1(product));
        // Both values are out of range on purpose; the page is to be given 2 and 36000 for them.
        before.profile.writeInt("BatchRecord", "Number", 1);
        before.profile.writeInt("BatchRecord", "Inteval", -5);
        before.profile.writeString("titleext", "title", "moon");
    }
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    CMainFrame* frame = app.mainFrame();
    // Taken before the sheet opens. The context is compared with this copy later, when the
    // program's own list has already been replaced.
    const QStringList defaults = app.targetList();

    pages.apply["CTargetPage"] = [](const PreferencesContext& c) {
        c.setTargetList({QStringLiteral("M31"), QStringLiteral("M42")});
    };
    pages.apply["CAutoastroPage"] = [](const PreferencesContext& c) {
        // The naming is handed over as a whole, so the page starts from the values it was given
        // and changes two of them; the others go back unchanged.
        PreferencesNaming naming = c.naming;
        naming.prefix = QStringLiteral("jupiter");
        naming.nameStyle = 3;
        c.setNaming(naming);
    };
    RunModalCommand(frame, PrefCmd::Preferences, [&](CPreferencesSheet* sheet) {
        // Each of these pages is shown once so that it exists and takes part when the sheet is
        // accepted.
        for (const char* page : {"CTargetPage", "CAutoastroPage", "CMiscPage"})
            sheet->setCurrentPage(PageIndex(sheet, page));
        // The program's own Misc page: its style group is the road to the UI style.
        auto* misc = dynamic_cast<CMiscPage*>(sheet->page(PageIndex(sheet, "CMiscPage")));
        ASSERT_NE(misc, nullptr);
        // The radio index is the style number itself, so 2 here is the uiStyle 2 expected below.
        // It also differs from the dark style this edition starts with.
        misc->tree()->SetRadioIndex(misc->item("ids_miscuistyle"), 2);
        // Accepting applies the pages and closes the sheet, so RunModalCommand finds it hidden and
        // does not reject it as well.
        sheet->accept();
        EXPECT_FALSE(sheet->isVisible());
    });

    // What the pages were given.
    ASSERT_EQ(pages.contexts.count("CTargetPage"), 1u);
    // Holds the values from when the page was made. Applying changes the program and not this
    // copy, so the old targets and the old prefix "moon" can still be checked afterwards.
    const PreferencesContext& given = pages.contexts.at("CTargetPage");
    EXPECT_TRUE(given.astro);
    EXPECT_EQ(given.targets, defaults);
    EXPECT_EQ(given.batchRecord.number, 2u);
    EXPECT_EQ(given.batchRecord.interval, 36000u);
    EXPECT_EQ(given.gridColor, RGB(255, 0, 0));
    EXPECT_EQ(given.uiStyle, UiStyleObsidianBlack);
    EXPECT_EQ(given.naming.prefix, QStringLiteral("moon"));
    EXPECT_EQ(given.naming.extension, QStringLiteral("png"));

    // What the program took.
    EXPECT_EQ(app.targetList(), (QStringList{"M31", "M42"}));
    EXPECT_EQ(frame->targetBox()->itemText(1), QStringLiteral("M42"));
    EXPECT_EQ(app.settings().uiStyle, 2);
    EXPECT_EQ(ActiveUiStyle(), 2);
    EXPECT_FALSE(frame->darkTheme());
    EXPECT_EQ(app.naming().prefix, QStringLiteral("jupiter"));
    EXPECT_EQ(app.naming().nameStyle, 3);
    EXPECT_TRUE(frame->close());
    app.ExitInstance();
    Profile after(QString::fromLatin1(product));
    EXPECT_EQ(after.profile.getInt("Settings", "UIStyle", -1), 2);
    EXPECT_EQ(after.profile.getString("titleext", "title", "?"), QStringLiteral("jupiter"));
}
