// The workspace across a restart: the layout a user leaves at exit is the one the next start
// shows, for every window size and pane arrangement, and a saved layout that cannot be shown
// again costs the user nothing but the layout.
#include "app/MainFrame.h"
#include "app/MdiTabGroups.h"
#include "app/ScopeApp.h"
#include "ui/widgets/AutoHidePanes.h"
#include "view/wnd/ScopeFrame.h"

#include "tests/app/ProgramInstallation.h"
#include "tests/app/QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <QDockWidget>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include <functional>
#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The program's windows on a screen of a desktop's size (1920 x 1080, no window frames), set up
// before the application is made.
class DesktopScreen : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != QStringLiteral("offscreen"))
            return;
        const QString config = m_dir.filePath(QStringLiteral("screen.json"));
        Write(config, R"({"windowFrameMargins": false, "screens": [{"name": "Desktop", "x": 0,
            "y": 0, "width": 1920, "height": 1080, "logicalDpiX": 96, "logicalDpiY": 96}]})");
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    }

private:
    QTemporaryDir m_dir;
};

const auto* const kRestartRoadScreen = ::testing::AddGlobalTestEnvironment(new DesktopScreen);
const auto* const kRestartRoadApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

enum class PaneArrangement { AsStarted, CountPaneAutoHidden, FoldersPaneFloating, TwoTabGroups };

struct RestartCase {
    const char* name;
    QSize size; // empty: maximised
    PaneArrangement panes;
};

// A start of the microscope edition in the installation, up to the running main frame.
class ProgramRun {
public:
    ProgramRun(Installation& install, const QByteArray& product)
    {
        install.writeOem("", "app=\"" + product +
                                 "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
        app = std::make_unique<CScopeApp>(install.options(&shown));
        started = app->InitInstance() == StartResult::Running;
        Drain();
    }
    ~ProgramRun()
    {
        if (started) {
            if (frame())
                frame()->close();
            app->ExitInstance();
        }
        app.reset();
        Drain();
    }
    CMainFrame* frame() const { return app->mainFrame(); }
    // File ▸ Exit: the frame closes and the application ends.
    bool exit()
    {
        const bool closed = frame()->close();
        app->ExitInstance();
        started = false;
        Drain();
        return closed;
    }

    QStringList shown;
    std::unique_ptr<CScopeApp> app;
    bool started = false;
};

QString WriteImage(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    cv::Mat picture(120, 160, CV_8UC3, cv::Scalar(40, 90, 160));
    EXPECT_TRUE(cv::imwrite(path.toStdString(), picture));
    return path;
}

// The image's window is there, is the one shown and fills its group.
void ExpectImageShown(CMainFrame* frame, CScopeFrame* opened)
{
    ASSERT_NE(opened, nullptr);
    Drain();
    QMdiSubWindow* window = frame->mdiArea()->activeSubWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMaximized());
    QMdiArea* group = window->mdiArea();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(window->size(), group->viewport()->size());
}

void Arrange(CMainFrame* frame, const RestartCase& c, CScopeApp& app, const QTemporaryDir& dir)
{
    if (c.size.isEmpty())
        frame->showMaximized();
    else {
        frame->showNormal();
        frame->resize(c.size);
    }
    Drain();
    switch (c.panes) {
    case PaneArrangement::AsStarted:
        break;
    case PaneArrangement::CountPaneAutoHidden: {
        QDockWidget* count = frame->pane(PaneId::ObjectCount);
        count->show();
        Drain();
        ASSERT_TRUE(frame->autoHidePanes()->AutoHide(count));
        break;
    }
    case PaneArrangement::FoldersPaneFloating:
        frame->pane(PaneId::Folders)->setFloating(true);
        break;
    case PaneArrangement::TwoTabGroups:
        ASSERT_NE(app.OpenDocumentFile(WriteImage(dir, QStringLiteral("second.png"))), nullptr);
        Drain();
        ASSERT_TRUE(frame->mdiArea()->CreateGroup(CMdiTabGroups::Place::Beside));
        break;
    }
    Drain();
}

class WorkspaceRestartRoad : public ::testing::TestWithParam<RestartCase> {};

TEST_P(WorkspaceRestartRoad, LayoutLeftAtExitIsShownAtTheNextStart)
{
    const RestartCase& c = GetParam();
    Installation install;
    const QByteArray product = UniqueProductName();
    QTemporaryDir images;
    const QString first = WriteImage(images, QStringLiteral("first.png"));
    QSize sizeAtExit;
    {
        ProgramRun run(install, product);
        ASSERT_TRUE(run.started);
        ExpectImageShown(run.frame(), run.app->OpenDocumentFile(first));
        Arrange(run.frame(), c, *run.app, images);
        sizeAtExit = run.frame()->size();
        ASSERT_TRUE(run.exit());
    }
    {
        Profile saved(QString::fromLatin1(product));
        ASSERT_TRUE(saved.profile.getBinary(QStringLiteral("Workspace"), QStringLiteral("FrameState")));
    }
    // Twice: the layout saved by a restored workspace must restore as well.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        ProgramRun run(install, product);
        ASSERT_TRUE(run.started);
        CMainFrame* frame = run.frame();
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(run.shown.isEmpty()) << run.shown.join(QLatin1Char('|')).toStdString();
        if (c.size.isEmpty())
            EXPECT_TRUE(frame->isMaximized());
        else
            EXPECT_EQ(frame->size(), sizeAtExit);
        ExpectImageShown(frame, run.app->OpenDocumentFile(first));
        switch (c.panes) {
        case PaneArrangement::AsStarted:
            EXPECT_FALSE(frame->pane(PaneId::Camera)->isHidden());
            break;
        case PaneArrangement::CountPaneAutoHidden:
            EXPECT_TRUE(frame->autoHidePanes()->IsAutoHidden(frame->pane(PaneId::ObjectCount)));
            break;
        case PaneArrangement::FoldersPaneFloating:
            EXPECT_TRUE(frame->pane(PaneId::Folders)->isFloating());
            break;
        case PaneArrangement::TwoTabGroups:
            // Windows are not kept over a restart: one group holds the image opened now.
            EXPECT_EQ(frame->mdiArea()->groupCount(), 1);
            break;
        }
        ASSERT_TRUE(run.exit());
    }
}

// A saved layout that cannot be shown again: the start comes up maximised with the default
// layout, the saved values are gone, and the layout of that run is kept for the next one.
TEST(WorkspaceRestartRoadUnreadable, LayoutIsDroppedAndTheStartGoesOn)
{
    struct Damage {
        const char* what;
        std::function<void(const RegistryProfile&)> apply;
    };
    const Damage damages[] = {
        {"the last start ended while restoring",
         [](const RegistryProfile& p) { p.writeInt("Workspace", "RestorePending", 1); }},
        {"panes that do not read",
         [](const RegistryProfile& p) { p.writeBinary("Workspace", "FrameState", "\x01\x02junk"); }},
        {"placement that does not read",
         [](const RegistryProfile& p) { p.writeBinary("Workspace", "FrameGeometry", "junk"); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        Installation install;
        const QByteArray product = UniqueProductName();
        {
            ProgramRun run(install, product);
            ASSERT_TRUE(run.started);
            run.frame()->showNormal();
            run.frame()->resize(1300, 900);
            run.frame()->pane(PaneId::Folders)->setFloating(true);
            Drain();
            ASSERT_TRUE(run.exit());
        }
        {
            Profile saved(QString::fromLatin1(product));
            damage.apply(saved.profile);
        }
        {
            ProgramRun run(install, product);
            ASSERT_TRUE(run.started);
            CMainFrame* frame = run.frame();
            EXPECT_TRUE(frame->isMaximized());
            EXPECT_FALSE(frame->pane(PaneId::Folders)->isFloating());
            EXPECT_FALSE(frame->pane(PaneId::Camera)->isHidden());
            {
                Profile now(QString::fromLatin1(product));
                EXPECT_FALSE(now.profile.getBinary("Workspace", "FrameState"));
                EXPECT_FALSE(now.profile.getBinary("Workspace", "FrameGeometry"));
                EXPECT_EQ(now.profile.getInt("Workspace", "RestorePending", 0), 0);
            }
            frame->pane(PaneId::Folders)->setFloating(true);
            Drain();
            ASSERT_TRUE(run.exit());
        }
        ProgramRun next(install, product);
        ASSERT_TRUE(next.started);
        EXPECT_TRUE(next.frame()->pane(PaneId::Folders)->isFloating());
    }
}

// Counts the times a file in a folder is replaced (a settings write renames a new file into
// place), as the kernel reports them.
class ReplacementCounter {
public:
    ReplacementCounter(const QString& folder, QByteArray name)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_name(std::move(name))
    {
        if (m_fd >= 0)
            // Both halves of a rename: the kernel folds an event into an unread one just like
            // it, so replacements reported alone would count as one.
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                              IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~ReplacementCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    ReplacementCounter(const ReplacementCounter&) = delete;
    ReplacementCounter& operator=(const ReplacementCounter&) = delete;
    bool watching() const { return m_fd >= 0; }
    int count()
    {
        alignas(inotify_event) char buffer[16384];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((e->mask & IN_MOVED_TO) && e->len > 0 && m_name == e->name)
                    ++m_count;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        return m_count;
    }

private:
    int m_fd;
    QByteArray m_name;
    int m_count = 0;
};

// A new user's first exit writes every value the program keeps (some hundreds): they reach
// the profile in one durable write for the frame and one for the application, not one each.
TEST(WorkspaceRestartRoadExit, FirstExitWritesTheProfileInTwoWrites)
{
    Installation install;
    const QByteArray product = UniqueProductName();
    ProgramRun run(install, product);
    ASSERT_TRUE(run.started);
    const QString folder = RegistryStore::productFolder(QStringLiteral("Corvane"),
                                                        QString::fromLatin1(product));
    ReplacementCounter writes(folder, "registry.txt");
    ASSERT_TRUE(writes.watching());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(run.exit());
    const qint64 ms = clock.elapsed();
    EXPECT_LE(writes.count(), 2) << "in " << ms << " ms";
    Profile saved(QString::fromLatin1(product));
    EXPECT_GT(saved.store.valueNames(RegistryProfile::profileKeyPath(
                                         QStringLiteral("Corvane"), QString::fromLatin1(product)) +
                                     QStringLiteral("\\Workspace"))
                  .size(),
              1);
}

// The cases of one window size (empty: maximised), one for each pane arrangement.
std::vector<RestartCase> RestartCases(QSize size)
{
    struct Arrangement {
        const char* name;
        PaneArrangement panes;
    };
    static const Arrangement arrangements[] = {
        {"AsStarted", PaneArrangement::AsStarted},
        {"CountPaneAutoHidden", PaneArrangement::CountPaneAutoHidden},
        {"FoldersPaneFloating", PaneArrangement::FoldersPaneFloating},
        {"TwoTabGroups", PaneArrangement::TwoTabGroups},
    };
    std::vector<RestartCase> cases;
    for (const Arrangement& a : arrangements)
        cases.push_back({a.name, size, a.panes});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<RestartCase>& info)
{
    return info.param.name;
}

// One suite for each window size, so that the sizes run side by side.
INSTANTIATE_TEST_SUITE_P(Window1280x800, WorkspaceRestartRoad,
                         ::testing::ValuesIn(RestartCases({1280, 800})), CaseName);
INSTANTIATE_TEST_SUITE_P(Window1300x900, WorkspaceRestartRoad,
                         ::testing::ValuesIn(RestartCases({1300, 900})), CaseName);
INSTANTIATE_TEST_SUITE_P(Window1920x1080, WorkspaceRestartRoad,
                         ::testing::ValuesIn(RestartCases({1920, 1080})), CaseName);
INSTANTIATE_TEST_SUITE_P(WindowMaximised, WorkspaceRestartRoad,
                         ::testing::ValuesIn(RestartCases({})), CaseName);

} // namespace
