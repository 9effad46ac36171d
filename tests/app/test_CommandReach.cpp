// Every command the program's tables name can be reached by a user of the running frame: it is
// an item of a real menu (the menu bar with its popups, an image tab's menu, a status-bar
// pane's menu). The commands come from the tables themselves (the frame menus, the tab and
// pane menus, the panes' double-click commands and the key tables), so a command added to any
// of them is checked here without a change to this test. Kept off the menus are only the keys
// the key tables bind for the child windows and the hidden service dialogs.
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MdiTabGroups.h"
#include "app/StatusBarLayout.h"
#include "app/StatusPane.h"
#include "platform/i18n/I18n.h"
#include "ui/AcceleratorTables.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"

#include "QtAppEnvironment.h"
#include "fixtures/AppEvents.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <set>

namespace {

const auto* const kCommandReachApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

void ReachTableIds(const std::vector<MenuItemDef>& items, std::set<uint32_t>& out)
{
    for (const MenuItemDef& item : items) {
        if (item.id != 0)
            out.insert(item.id);
        ReachTableIds(item.items, out);
    }
}

// The command ids of a real menu and its popups, each popup filled as it is when it opens.
void ReachMenuIds(QMenu* menu, std::set<uint32_t>& out)
{
    emit menu->aboutToShow();
    for (QAction* a : menu->actions()) {
        if (a->menu())
            ReachMenuIds(a->menu(), out);
        else if (!a->isSeparator() && a->data().toUInt() != 0)
            out.insert(a->data().toUInt());
    }
}

// Keys the key tables bind for the child windows' own handling (clear the thumbnail cache,
// the zoom steps of the image windows) and the hidden service dialogs (with Space held): no
// menu shows them.
const std::set<uint32_t> kReachKeysOnly = {31258, 31578, 31425, 230,   31411,
                                           31412, 31413, 31414, 31585, 31586};
// The astronomy key table still binds the measurement options, which that edition has not.
const std::set<uint32_t> kReachAstronomyKeysOfMeasurement = {30862};

class CommandReach : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
        // A help document, so that Help has its popup.
        QFile help(dir.filePath(QStringLiteral("en.pdf")));
        ASSERT_TRUE(help.open(QIODevice::WriteOnly));
        help.close();
        MainFrameConfig config;
        config.astronomy = GetParam();
        config.watchDevices = false;
        config.helpFolder = dir.path();
        config.messages = [](MessageIcon, const QString&) {};
        frame = std::make_unique<CMainFrame>(std::move(config));
        frame->resize(1400, 800);
        frame->show();
        ViewServices& s = TheViewServices();
        s = ViewServices{};
        s.astronomy = GetParam();
        s.mainFrame = frame->handle();
        s.messageBox = [](const QString&, uint32_t, QWidget*) { return MsgBox::IdOk; };
    }
    void TearDown() override
    {
        frame.reset();
        DrainAppEvents();
        TheViewServices() = ViewServices{};
    }
    CScopeFrame* OpenImage(const char* name)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        cv::imwrite(path.toStdString(), cv::Mat(40, 60, CV_8UC3, cv::Scalar(20, 40, 60)));
        CScopeFrame* f = frame->OnOpenPath(path);
        DrainAppEvents();
        return f;
    }
    // The ids of the menus a user can open now: the menu bar, the active tab's menu and the
    // menu of every status-bar pane (right-clicked as a user does).
    void Walk(std::set<uint32_t>& reached)
    {
        frame->UpdateCommandUi();
        for (QAction* top : frame->menuBar()->actions()) {
            if (top->menu())
                ReachMenuIds(top->menu(), reached);
            else if (top->data().toUInt() != 0)
                reached.insert(top->data().toUInt());
        }
        if (QMdiSubWindow* active = frame->mdiArea()->activeSubWindow()) {
            std::unique_ptr<QMenu> tab(frame->CreateTabMenu(active));
            ReachMenuIds(tab.get(), reached);
        }
        for (uint32_t paneId : frame->statusPaneIds()) {
            CStatusPane* pane = frame->statusPane(paneId);
            QTest::mouseClick(pane, Qt::RightButton, Qt::NoModifier, pane->rect().center());
            DrainAppEvents();
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                ReachMenuIds(menu, reached);
                menu->close();
                DrainAppEvents();
            }
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace

TEST_P(CommandReach, EveryCommandTheTablesNameIsOnAMenu)
{
    const bool astronomy = GetParam();
    // What the tables name.
    std::set<uint32_t> named;
    ReachTableIds(FrameMenu(astronomy), named);
    ReachTableIds(TabMenuItems(true), named);
    ReachTableIds(TabMenuItems(false), named);
    for (int32_t kind = KindNone; kind <= KindDatabase; ++kind)
        for (const StatusPaneDef& pane : StatusBarLayout(kind, astronomy)) {
            ReachTableIds(StatusPaneMenuItems(pane.id, astronomy), named);
            for (uint32_t id : PaneDoubleClickCommands(pane.id))
                if (id != pane.id) // a pane whose double-click is its own command
                    named.insert(id);
        }
    for (const AccelKey& key : FrameAccelerators(astronomy))
        named.insert(key.command);

    // What a user reaches: the menus with three image windows of one size, and again once the
    // last one has a tab group of its own (which brings the commands that move a window to
    // the previous group), and from the first group (to the next one).
    std::set<uint32_t> reached;
    ASSERT_NE(OpenImage("a.png"), nullptr);
    ASSERT_NE(OpenImage("b.png"), nullptr);
    ASSERT_NE(OpenImage("c.png"), nullptr);
    Walk(reached);
    frame->RouteCommand(Cmd::NewVertTabGroup);
    DrainAppEvents();
    Walk(reached);
    frame->mdiArea()->setActiveSubWindow(frame->mdiArea()->subWindowList().front());
    DrainAppEvents();
    Walk(reached);

    QStringList unreachable;
    for (uint32_t id : named) {
        if (reached.count(id) || kReachKeysOnly.count(id) ||
            (astronomy && kReachAstronomyKeysOfMeasurement.count(id)))
            continue;
        unreachable << QString::number(id);
    }
    EXPECT_TRUE(unreachable.isEmpty())
        << (astronomy ? "astronomy" : "microscope") << " edition: no menu holds "
        << unreachable.join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Editions, CommandReach, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Astronomy" : "Microscope";
                         });
