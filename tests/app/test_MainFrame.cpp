// The main frame's own parts: toolbar customise button, profile switches, status-bar panes,
// MDI tabs and the frame services the views use.
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "camerapane/wnd/CameraPane.h"
#include "app/MdiTabColors.h"
#include "app/MdiTabGroups.h"
#include "app/MessageIds.h"
#include "app/OemConfig.h"
#include "app/StatusPane.h"

#include <QStatusBar>
#include "app/ToolbarCustomizeDlg.h"
#include "browser/wnd/CompareView.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "measure/layers/MeasurementTypes.h"
#include "measure/propgrid/PropertyPane.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikInitParams.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/WindowMessages.h"
#include "ui/ToolBarResources.h"
#include "ui/UiStyle.h"
#include "ui/widgets/AutoHidePanes.h"
#include "ui/widgets/ToolBarEx.h"
#include "ui/widgets/UiStyleSwitch.h"
#include "view/GridLines.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

const auto* const kMainFrameApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

void DrainMainFrameEvents()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Reset Toolbar asks first: OK to the next question.
void AcceptNextQuestion()
{
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
}

class MainFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    std::unique_ptr<CMainFrame> make(bool astronomy, RegistryProfile* profile = nullptr)
    {
        MainFrameConfig config;
        config.astronomy = astronomy;
        config.watchDevices = false;
        config.profile = profile;
        config.messages = [this](MessageIcon, const QString& text) { shown << text; };
        config.appUpdateCommand = [this](uint32_t id) -> std::optional<bool> {
            if (takes.count(id))
                return true;
            return std::nullopt;
        };
        return std::make_unique<CMainFrame>(std::move(config));
    }
    void TearDown() override { DrainMainFrameEvents(); }
    QStringList shown;
    std::set<uint32_t> takes; // commands a window stands ready to take
};

} // namespace

TEST_F(MainFrameTest, CustomizeButtonShowsAndHidesToolbarButtons)
{
    for (const bool astronomy : {false, true}) {
        auto frame = make(astronomy);
        QToolButton* button = frame->customizeButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), QStringLiteral("Customize"));
        // It closes the toolbar.
        QToolBar* bar = frame->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->widgetForAction(bar->actions().back()), button);

        QMenu* menu = button->menu();
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0]->text(), QStringLiteral("Add or Remove Buttons"));
        EXPECT_TRUE(items[1]->isSeparator());
        EXPECT_EQ(items[2], frame->command(Cmd::CustomizeToolbar));
        EXPECT_EQ(items[2]->text(), QStringLiteral("Customize..."));

        // One checked item per button of the bar, then the reset item.
        QMenu* buttons = items[0]->menu();
        const QList<QAction*> entries = buttons->actions();
        const int perButton = entries.size() - 2;
        int onBar = 0;
        for (QAction* a : bar->actions())
            onBar += a->isSeparator() ? 0 : 1;
        EXPECT_EQ(perButton, onBar - 1); // all but the customise button itself
        QAction* open = entries[0];
        EXPECT_TRUE(open->isChecked());
        QAction* openOnBar = frame->command(Cmd::FileOpen);
        open->setChecked(false);
        EXPECT_FALSE(openOnBar->isVisible());
        AcceptNextQuestion();
        entries.back()->trigger(); // Reset Toolbar
        EXPECT_TRUE(openOnBar->isVisible());
        if (astronomy) {
            const auto target = std::find_if(entries.begin(), entries.end(), [](QAction* a) {
                return a->text() == QStringLiteral("Target");
            });
            EXPECT_NE(target, entries.end());
        }
    }
}

TEST_F(MainFrameTest, CountResultObjectRowsSwitch)
{
    const QString product = QStringLiteral("FrameTest%1").arg(getpid());
    RegistryStore store(QStringLiteral("FrameCo"), product);
    RegistryProfile profile(store,
                            RegistryProfile::profileKeyPath(QStringLiteral("FrameCo"), product));
    EXPECT_TRUE(make(false, &profile)->objectRows()); // default 1
    profile.writeInt(QStringLiteral("CountResult"), QStringLiteral("Object"), 0);
    EXPECT_FALSE(make(false, &profile)->objectRows());
    profile.writeInt(QStringLiteral("CountResult"), QStringLiteral("Object"), 7);
    EXPECT_TRUE(make(false, &profile)->objectRows());
}

TEST_F(MainFrameTest, AutoHiddenPanesStayOnTheirStripAcrossARestart)
{
    const QString product = QStringLiteral("FrameAutoHide%1").arg(getpid());
    RegistryStore store(QStringLiteral("FrameCo"), product);
    RegistryProfile profile(store,
                            RegistryProfile::profileKeyPath(QStringLiteral("FrameCo"), product));
    {
        auto frame = make(false, &profile);
        frame->show();
        DrainMainFrameEvents();
        QDockWidget* folders = frame->pane(PaneId::Folders);
        ASSERT_NE(folders, nullptr);
        ASSERT_TRUE(frame->autoHidePanes()->AutoHide(folders));
        // The pane command slides an auto-hidden pane out instead of docking it.
        frame->command(Cmd::PaneFolders)->trigger();
        DrainMainFrameEvents();
        EXPECT_EQ(frame->autoHidePanes()->shownPane(), folders);
        EXPECT_TRUE(frame->close());
    }
    auto again = make(false, &profile);
    ASSERT_TRUE(again->ShowWorkspace());
    DrainMainFrameEvents();
    QDockWidget* folders = again->pane(PaneId::Folders);
    EXPECT_TRUE(again->autoHidePanes()->IsAutoHidden(folders));
    EXPECT_FALSE(again->autoHidePanes()->IsAutoHidden(again->pane(PaneId::Camera)));
    EXPECT_TRUE(again->autoHidePanes()->strip(Qt::LeftDockWidgetArea)->isVisible());
}

TEST_F(MainFrameTest, SerFrameIndexInItsPane)
{
    auto frame = make(true);
    frame->OpenChildFrame(new QLabel(QStringLiteral("ser")), Msg::KindImage, true);
    DrainMainFrameEvents();
    PostMessage(frame->handle(), Msg::SerFrameIndex, 2, 10);
    DrainMainFrameEvents();
    EXPECT_EQ(frame->paneText(159), QStringLiteral("3/10"));
    // Without the pane (microscope image layout) the message changes nothing.
    auto micro = make(false);
    micro->OpenChildFrame(new QLabel(QStringLiteral("img")), Msg::KindImage, true);
    DrainMainFrameEvents();
    PostMessage(micro->handle(), Msg::SerFrameIndex, 2, 10);
    DrainMainFrameEvents();
    EXPECT_FALSE(micro->SetPaneText(159, QStringLiteral("x")));
}

// The magnification table is a command of the Measure menu, and a double-click on the live
// window's magnification pane runs the same command.
TEST_F(MainFrameTest, MagnificationTableFromTheMenuAndTheLivePane)
{
    MainFrameConfig config;
    config.astronomy = false;
    config.watchDevices = false;
    config.messages = [this](MessageIcon, const QString& text) { shown << text; };
    std::vector<uint32_t> ran;
    config.appCommand = [&ran](uint32_t id) {
        ran.push_back(id);
        return id == Cmd::Magnification;
    };
    config.appUpdateCommand = [](uint32_t id) -> std::optional<bool> {
        if (id == Cmd::Magnification)
            return true;
        return std::nullopt;
    };
    auto frame = std::make_unique<CMainFrame>(std::move(config));
    QAction* item = frame->command(Cmd::Magnification);
    ASSERT_NE(item, nullptr) << "on a menu";
    bool inMeasureMenu = false;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && top->menu()->actions().contains(item))
            inMeasureMenu = top->text().remove(u'&') == QStringLiteral("Measure");
    EXPECT_TRUE(inMeasureMenu);

    frame->OpenChildFrame(new QLabel(QStringLiteral("live")), Msg::KindVideo, true);
    DrainMainFrameEvents();
    CStatusPane* pane = frame->statusPane(31262);
    ASSERT_NE(pane, nullptr);
    frame->RequestCommandUpdate();
    DrainMainFrameEvents();
    QTest::mouseDClick(pane, Qt::LeftButton);
    DrainMainFrameEvents();
    EXPECT_EQ(std::count(ran.begin(), ran.end(), Cmd::Magnification), 1);
}

TEST_F(MainFrameTest, PaneIconsDoubleClicksAndStitchStates)
{
    auto frame = make(false);
    // The one-pane layout shows the application's icon.
    ASSERT_NE(frame->statusPane(122), nullptr);
    EXPECT_TRUE(frame->statusPane(122)->hasIcon());

    frame->OpenChildFrame(new QLabel(QStringLiteral("img")), Msg::KindImage, true);
    DrainMainFrameEvents();
    // Panes with icons: zoom (348) and resolution (222).
    EXPECT_TRUE(frame->statusPane(152)->hasIcon());
    EXPECT_TRUE(frame->statusPane(158)->hasIcon());
    EXPECT_FALSE(frame->statusPane(154)->hasIcon());
    // An icon keeps its own size; a null one removes the icon.
    QPixmap big(20, 20);
    big.fill(Qt::red);
    frame->SetPaneIconSized(1, big);
    EXPECT_EQ(frame->statusPane(154)->iconSize(), QSize(20, 20));
    frame->SetPaneIconSized(1, QPixmap());
    EXPECT_FALSE(frame->statusPane(154)->hasIcon());
    frame->SetPaneIconSized(99, big); // no such pane: nothing

    // A double-click on the zoom pane runs Actual Size, as its key does: only while a window
    // takes it (here the application, for the label that stands in for an image).
    QAction* actualSize = frame->command(30780);
    ASSERT_NE(actualSize, nullptr);
    takes = {30780};
    int ran = 0;
    QObject::connect(actualSize, &QAction::triggered, [&ran] { ++ran; });
    QTest::mouseDClick(frame->statusPane(152), Qt::LeftButton);
    DrainMainFrameEvents();
    EXPECT_EQ(ran, 1);
    QTest::mouseDClick(frame->statusPane(179), Qt::LeftButton); // no command
    DrainMainFrameEvents();
    EXPECT_EQ(ran, 1);

    // Stitch states only count while the stitch kind is active.
    frame->ShowStitchStateIcon(1);
    frame->OpenChildFrame(new QLabel(QStringLiteral("stitch")), Msg::KindStitch, true);
    DrainMainFrameEvents();
    CStatusPane* quality = frame->statusPane(151);
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(quality->text(), QStringLiteral("Quality"));
    EXPECT_FALSE(quality->hasIcon());
    frame->ShowStitchStateIcon(1);
    EXPECT_TRUE(quality->hasIcon());
    frame->ShowStitchStateIcon(0);
    EXPECT_FALSE(quality->hasIcon());
    EXPECT_EQ(quality->text(), QString());
    frame->ShowStitchStateIcon(1);
    EXPECT_TRUE(quality->hasIcon());
    const QImage green = quality->findChild<QLabel*>(QStringLiteral("icon"))->pixmap().toImage();
    frame->ShowStitchStateIcon(3);
    const QImage red = quality->findChild<QLabel*>(QStringLiteral("icon"))->pixmap().toImage();
    EXPECT_NE(green, red);
    frame->ShowStitchStateIcon(7);
    EXPECT_FALSE(quality->hasIcon());
}

TEST_F(MainFrameTest, ProgressPaneKeepsItsTextReadable)
{
    CStatusPane pane(169);
    pane.resize(200, 24);
    pane.setText(QStringLiteral("Saving"));
    pane.setProgress(100, 40);
    EXPECT_FALSE(pane.findChild<QLabel*>(QStringLiteral("text"))->isVisible());
    const QImage withText = pane.grab().toImage();
    pane.setText(QString());
    const QImage without = pane.grab().toImage();
    // The text is drawn over the bar, in the middle of the pane.
    int differing = 0, left = 200, right = 0;
    for (int y = 0; y < withText.height(); ++y)
        for (int x = 0; x < withText.width(); ++x)
            if (withText.pixel(x, y) != without.pixel(x, y)) {
                ++differing;
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GT(differing, 20);
    EXPECT_NEAR((left + right) / 2, 100, 8);
    pane.setProgress(0, 0);
    EXPECT_FALSE(pane.findChild<QLabel*>(QStringLiteral("text"))->isHidden());
}

// A recording's status in the live window's first pane is read whole: the panes beside it give
// way on a window as wide as a small screen (it was cut after "Record: Time=00:(").
TEST_F(MainFrameTest, TheLiveStatusPaneShowsARecordingsWholeText)
{
    auto frame = make(false);
    frame->resize(1380, 800);
    frame->show();
    frame->OpenChildFrame(new QLabel(QStringLiteral("live")), Msg::KindVideo, true);
    DrainMainFrameEvents();
    const QString text = QStringLiteral(
        "Record: Time=00:00:05/00:00:10; Frame=46/1000; File=12.3M; Free=123.4G");
    ASSERT_TRUE(frame->SetPaneText(140, text));
    DrainMainFrameEvents();
    CStatusPane* pane = frame->statusPane(140);
    ASSERT_NE(pane, nullptr);
    const auto* label = pane->findChild<QLabel*>(QStringLiteral("text"));
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(text));
    EXPECT_LE(pane->geometry().right(), frame->statusBar()->width()) << "inside the bar";
    // The other panes are still there, narrower.
    CStatusPane* last = frame->statusPane(31261);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    EXPECT_LE(last->geometry().right(), frame->statusBar()->width());
}

TEST_F(MainFrameTest, ActiveTabAndSidePanes)
{
    auto frame = make(false);
    frame->show();
    auto* viewA = new QLabel(QStringLiteral("a"));
    auto* viewB = new QLabel(QStringLiteral("b"));
    frame->OpenChildFrame(viewA, Msg::KindImage, true);
    frame->OpenChildFrame(viewB, Msg::KindImage, true);
    DrainMainFrameEvents();
    EXPECT_TRUE(IsViewFrameActiveTab(viewB));
    EXPECT_FALSE(IsViewFrameActiveTab(viewA));
    QLabel outside;
    EXPECT_FALSE(IsViewFrameActiveTab(&outside));
    EXPECT_FALSE(IsViewFrameActiveTab(nullptr));

    QToolBar* bar = frame->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
    frame->ShowSidePanes(true);
    EXPECT_FALSE(frame->menuBar()->isVisible());
    EXPECT_FALSE(bar->isVisible());
    frame->ShowSidePanes(false);
    EXPECT_TRUE(frame->menuBar()->isVisible());
    EXPECT_TRUE(bar->isVisible());
}

// The theme switch sets the style of the whole process, which later tests of a suite would
// inherit: a suite of its own runs it in a process of its own.
class MainFrameThemeTest : public MainFrameTest {};

TEST_F(MainFrameThemeTest, TabColoursFollowTheTheme)
{
    struct Case {
        const char* what;
        std::vector<QColor> current;
        bool dark;
        std::vector<QColor> after;
    };
    const std::vector<QColor> greys = {QColor(0x10, 0x10, 0x10), QColor(0x80, 0x80, 0x80)};
    const std::vector<QColor> mixed = {QColor(0x10, 0x10, 0x10), QColor(0x80, 0x20, 0x80)};
    const Case cases[] = {
        {"dark, a colour among greys", mixed, true, DarkTabColors()},
        {"dark, greys only", greys, true, greys},
        {"light, greys only", greys, false, DefaultTabColors()},
        {"light, colours", mixed, false, mixed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextTabColors(c.current, c.dark), c.after) << c.what;
    EXPECT_EQ(DarkTabColors(), (std::vector<QColor>{QColor(0x303030), QColor(0x505050),
                                                    QColor(0x404040), QColor(0x606060)}));

    // A frame made in the dark UI style starts with dark tabs, an MDI background and tab
    // text of that style; every style switch recolours every frame.
    ApplyUiStyle(UiStyleObsidianBlack, nullptr, nullptr);
    auto dark = make(false);
    EXPECT_TRUE(dark->darkTheme());
    EXPECT_EQ(dark->tabColors(), DarkTabColors());
    EXPECT_EQ(dark->mdiArea()->background().color(), QColor(45, 45, 45));
    ApplyUiStyle(0, nullptr, nullptr);
    EXPECT_FALSE(dark->darkTheme());
    EXPECT_EQ(dark->tabColors(), DefaultTabColors());
    EXPECT_EQ(dark->mdiArea()->background().color(), QColor(171, 171, 171));
    auto light = make(false);
    EXPECT_EQ(light->tabColors(), DefaultTabColors());
    ApplyUiStyle(UiStyleObsidianBlack, nullptr, nullptr);
    EXPECT_EQ(light->tabColors(), DarkTabColors());
    EXPECT_EQ(dark->tabColors(), DarkTabColors());
    ApplyUiStyle(0, nullptr, nullptr);
}

TEST_F(MainFrameTest, TabButtonsMenusAndDoubleClick)
{
    auto frame = make(false);
    frame->resize(400, 300);
    frame->show();
    QMdiSubWindow* image =
        frame->OpenChildFrame(new QLabel(QStringLiteral("i")), Msg::KindImage, true);
    QMdiSubWindow* browse = nullptr;
    for (int i = 0; i < 12; ++i) // enough tabs to need the scroll buttons
        browse =
            frame->OpenChildFrame(new QLabel(QStringLiteral("b%1").arg(i)), Msg::KindBrowse, true);
    DrainMainFrameEvents();
    QTabBar* bar = frame->mdiArea()->findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < bar->count(); ++i) {
        QWidget* close = bar->tabButton(i, QTabBar::RightSide);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->toolTip(), QStringLiteral("Close")) << i;
    }
    int scrollButtons = 0;
    for (QToolButton* b : bar->findChildren<QToolButton*>()) {
        if (b->objectName() == QLatin1String("ScrollLeftButton")) {
            EXPECT_EQ(b->toolTip(), QStringLiteral("Scroll Left"));
            ++scrollButtons;
        } else if (b->objectName() == QLatin1String("ScrollRightButton")) {
            EXPECT_EQ(b->toolTip(), QStringLiteral("Scroll Right"));
            ++scrollButtons;
        }
    }
    EXPECT_EQ(scrollButtons, 2);

    // Menu 314 for an image frame, 315 for others. All windows share one tab group, so a new
    // group may be made but there is no other group to move to.
    auto ids = [](QMenu* menu) {
        std::vector<uint32_t> out;
        for (QAction* a : menu->actions())
            out.push_back(a->isSeparator() ? 0 : a->data().toUInt());
        return out;
    };
    std::unique_ptr<QMenu> imageMenu(frame->CreateTabMenu(image));
    EXPECT_EQ(ids(imageMenu.get()), (std::vector<uint32_t>{31101, 31097, 30432, 31477, 31190, 31662,
                                                           31098, 31099, 31100, 0, 31435, 31436}));
    std::unique_ptr<QMenu> browseMenu(frame->CreateTabMenu(browse));
    EXPECT_EQ(ids(browseMenu.get()), (std::vector<uint32_t>{31101, 31097, 31477, 0, 31435, 31436}));
    EXPECT_EQ(browseMenu->actions()[2]->text(), QStringLiteral("Activate &Video Window"));
    const int before = int(frame->mdiArea()->subWindowList().size());
    browseMenu->actions().front()->trigger(); // Close
    DrainMainFrameEvents();
    EXPECT_EQ(int(frame->mdiArea()->subWindowList().size()), before - 1);

    // A double-click on the tab bar closes the active document window and the bar still
    // handles the click.
    int barDoubleClicks = 0;
    QObject::connect(bar, &QTabBar::tabBarDoubleClicked, [&](int) { ++barDoubleClicks; });
    QMdiSubWindow* active = frame->mdiArea()->activeSubWindow();
    ASSERT_NE(active, nullptr);
    const QPointer<QMdiSubWindow> watch = active;
    QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(bar->currentIndex()).center());
    DrainMainFrameEvents();
    EXPECT_EQ(barDoubleClicks, 1);
    EXPECT_TRUE(watch.isNull());
}

TEST_F(MainFrameTest, TabGroupsAreMadeAndLeftFromTheTabMenu)
{
    auto frame = make(false);
    frame->resize(800, 600);
    frame->show();
    std::vector<QMdiSubWindow*> frames;
    for (const char* text : {"a", "b", "c"})
        frames.push_back(frame->OpenChildFrame(new QLabel(QString::fromLatin1(text)),
                                               Msg::KindBrowse, true));
    DrainMainFrameEvents();
    CMdiTabGroups* groups = frame->mdiArea();
    auto trigger = [&](QMdiSubWindow* tab, uint32_t id) {
        std::unique_ptr<QMenu> menu(frame->CreateTabMenu(tab));
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->data().toUInt() == id) {
                a->trigger();
                DrainMainFrameEvents();
                return true;
            }
        return false;
    };
    auto offers = [&](QMdiSubWindow* tab) {
        std::vector<uint32_t> out;
        std::unique_ptr<QMenu> menu(frame->CreateTabMenu(tab));
        for (QAction* a : menu->actions())
            if (Cmd::IsTabGroupCommand(a->data().toUInt()))
                out.push_back(a->data().toUInt());
        return out;
    };

    // A vertical group takes the active window (c) beside the others.
    ASSERT_EQ(groups->activeSubWindow(), frames[2]);
    ASSERT_TRUE(trigger(frames[2], Cmd::NewVertTabGroup));
    ASSERT_EQ(groups->groupCount(), 2);
    EXPECT_EQ(groups->orientation(), Qt::Horizontal);
    EXPECT_EQ(groups->groupIndexOf(frames[2]), 1);
    EXPECT_EQ(groups->groupIndexOf(frames[0]), 0);
    EXPECT_EQ(groups->activeSubWindow(), frames[2]);
    EXPECT_EQ(groups->subWindowList().size(), 3);
    // Each group has a current tab that fills it, the first group too.
    for (int i = 0; i < 2; ++i) {
        QMdiSubWindow* current = groups->group(i)->currentSubWindow();
        ASSERT_NE(current, nullptr) << i;
        EXPECT_TRUE(current->isMaximized()) << i;
    }
    // Side by side, both current tabs are visible.
    EXPECT_GT(groups->group(0)->width(), 100);
    EXPECT_GT(groups->group(1)->width(), 100);
    EXPECT_TRUE(IsViewFrameActiveTab(frames[2]->widget()));
    // One of the two left behind is the current tab of the first group.
    EXPECT_NE(IsViewFrameActiveTab(frames[0]->widget()),
              IsViewFrameActiveTab(frames[1]->widget()));
    // The new group's bar is hooked and localised like the first one.
    QTabBar* second = groups->group(1)->findChild<QTabBar*>();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->findChild<QObject*>(QStringLiteral("MdiTabStyle")), nullptr);
    ASSERT_NE(second->tabButton(0, QTabBar::RightSide), nullptr);
    EXPECT_EQ(second->tabButton(0, QTabBar::RightSide)->toolTip(), QStringLiteral("Close"));

    // c is alone in its group: only the move back is offered; b, in the first group, can go
    // on to the next group, or split its group again in the same direction only.
    EXPECT_EQ(offers(frames[2]), (std::vector<uint32_t>{Cmd::MoveToPrevTabGroup}));
    groups->setActiveSubWindow(frames[1]);
    EXPECT_EQ(groups->activeSubWindow(), frames[1]);
    EXPECT_EQ(offers(frames[1]),
              (std::vector<uint32_t>{Cmd::NewVertTabGroup, Cmd::MoveToNextTabGroup}));
    ASSERT_TRUE(trigger(frames[1], Cmd::MoveToNextTabGroup));
    EXPECT_EQ(groups->groupIndexOf(frames[1]), 1);
    EXPECT_EQ(groups->groupCount(), 2);

    // Moving the last window out of a group, or closing it, removes the group.
    groups->setActiveSubWindow(frames[0]);
    ASSERT_TRUE(trigger(frames[0], Cmd::MoveToNextTabGroup));
    EXPECT_EQ(groups->groupCount(), 1);
    EXPECT_EQ(groups->subWindowList().size(), 3);
    EXPECT_EQ(groups->activeSubWindow(), frames[0]);
    ASSERT_TRUE(trigger(frames[0], Cmd::NewHorzTabGroup));
    EXPECT_EQ(groups->orientation(), Qt::Vertical);
    const QPointer<QMdiSubWindow> moved = frames[0];
    frames[0]->close();
    DrainMainFrameEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DrainMainFrameEvents();
    EXPECT_TRUE(moved.isNull());
    EXPECT_EQ(groups->groupCount(), 1);
    EXPECT_EQ(groups->subWindowList().size(), 2);
    EXPECT_NE(groups->activeSubWindow(), nullptr);
}

// Every group is a row of tabs whose current window fills it; no window of a group is shown
// as a frame of its own, and picking a tab shows that tab's window.
void ExpectTabbedGroups(CMdiTabGroups* groups)
{
    for (int g = 0; g < groups->groupCount(); ++g) {
        SCOPED_TRACE(g);
        QMdiArea* area = groups->group(g);
        ASSERT_EQ(area->viewMode(), QMdiArea::TabbedView);
        const QList<QMdiSubWindow*> windows = area->subWindowList();
        QTabBar* bar = area->findChild<QTabBar*>();
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->count(), windows.size());
        for (int i = 0; i < windows.size(); ++i) {
            bar->setCurrentIndex(i);
            DrainMainFrameEvents();
            QMdiSubWindow* picked = area->currentSubWindow();
            ASSERT_NE(picked, nullptr) << i;
            EXPECT_TRUE(picked->isMaximized()) << i;
            EXPECT_EQ(picked->geometry(), area->viewport()->rect()) << i;
            for (QMdiSubWindow* w : windows)
                EXPECT_FALSE(w->isMinimized()) << i;
            // The window on top in the middle of the group is the picked one.
            QWidget* shown = area->viewport()->childAt(area->viewport()->rect().center());
            while (shown && !qobject_cast<QMdiSubWindow*>(shown))
                shown = shown->parentWidget();
            EXPECT_EQ(shown, picked) << i;
        }
    }
}

TEST_F(MainFrameTest, TabGroupMovesKeepEveryGroupTabbed)
{
    struct Move {
        const char* name;
        // Moves after c went into a new vertical group: gets the three windows.
        std::function<void(CMdiTabGroups*, std::vector<QMdiSubWindow*>&)> run;
        int groupsAfter;
    };
    const Move moves[] = {
        {"c back to the previous group",
         [](CMdiTabGroups* g, std::vector<QMdiSubWindow*>& w) {
             g->setActiveSubWindow(w[2]);
             ASSERT_TRUE(g->MoveToGroup(-1));
         },
         1},
        {"b on to the next group",
         [](CMdiTabGroups* g, std::vector<QMdiSubWindow*>& w) {
             g->setActiveSubWindow(w[1]);
             ASSERT_TRUE(g->MoveToGroup(+1));
         },
         2},
        {"a and b on to the next group, then a back",
         [](CMdiTabGroups* g, std::vector<QMdiSubWindow*>& w) {
             g->setActiveSubWindow(w[0]);
             ASSERT_TRUE(g->MoveToGroup(+1));
             g->setActiveSubWindow(w[1]);
             ASSERT_TRUE(g->MoveToGroup(+1));
             DrainMainFrameEvents();
             g->setActiveSubWindow(w[0]);
             ASSERT_TRUE(g->CreateGroup(CMdiTabGroups::Place::Beside));
             DrainMainFrameEvents();
             ASSERT_TRUE(g->MoveToGroup(-1));
         },
         1},
        {"c closed, the last window of its group",
         [](CMdiTabGroups*, std::vector<QMdiSubWindow*>& w) {
             w[2]->close();
             w.pop_back();
         },
         1},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        auto frame = make(false);
        frame->resize(900, 600);
        frame->show();
        std::vector<QMdiSubWindow*> windows;
        for (const char* text : {"a", "b", "c"})
            windows.push_back(frame->OpenChildFrame(new QLabel(QString::fromLatin1(text)),
                                                    Msg::KindBrowse, true));
        DrainMainFrameEvents();
        CMdiTabGroups* groups = frame->mdiArea();
        ASSERT_TRUE(groups->CreateGroup(CMdiTabGroups::Place::Beside));
        DrainMainFrameEvents();
        move.run(groups, windows);
        DrainMainFrameEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DrainMainFrameEvents();
        EXPECT_EQ(groups->groupCount(), move.groupsAfter);
        ExpectTabbedGroups(groups);
        // A window opened now joins the tabs of the current group and fills it.
        QMdiSubWindow* fresh =
            frame->OpenChildFrame(new QLabel(QStringLiteral("d")), Msg::KindBrowse, true);
        DrainMainFrameEvents();
        EXPECT_TRUE(fresh->isMaximized());
        EXPECT_EQ(groups->activeSubWindow(), fresh);
        ExpectTabbedGroups(groups);
    }
}

// A compare window moved into a new tab group has half the room: its images are fitted into
// the panes it has now instead of keeping the zoom of the wider window, cut at the pane's edge.
TEST_F(MainFrameTest, CompareWindowMovedIntoANewGroupFitsItsImagesAgain)
{
    auto frame = make(false);
    frame->resize(1400, 800);
    frame->show();
    QTemporaryDir dir;
    std::vector<CScopeView*> views;
    for (const char* name : {"left.png", "right.png"}) {
        const QString path = dir.filePath(QLatin1String(name));
        QImage picture(600, 400, QImage::Format_RGB888);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(path));
        auto* scope = new CScopeFrame(ViewStill);
        ASSERT_NE(frame->OpenChildFrame(scope, Msg::KindImage, true), nullptr);
        DrainMainFrameEvents();
        ASSERT_EQ(scope->view()->LoadFile(path), 1);
        views.push_back(scope->view());
    }
    CCompareView* compare = frame->OpenCompareWindow(views);
    ASSERT_NE(compare, nullptr);
    DrainMainFrameEvents();
    // Both images, every one of their pixels, inside their panes.
    auto fits = [compare] {
        const int paneWidth = (compare->viewport()->width() - compare->gap()) / 2;
        const ZoomRatioValue z = compare->zoom();
        return int64_t(600) * z.num <= int64_t(paneWidth) * z.den &&
               int64_t(400) * z.num <= int64_t(compare->viewport()->height()) * z.den;
    };
    ASSERT_TRUE(fits());
    const ZoomRatioValue wide = compare->zoom();

    ASSERT_TRUE(frame->mdiArea()->CreateGroup(CMdiTabGroups::Place::Beside));
    DrainMainFrameEvents();
    EXPECT_TRUE(fits());
    EXPECT_LT(int64_t(compare->zoom().num) * wide.den, int64_t(wide.num) * compare->zoom().den);
}

TEST_F(MainFrameTest, MainToolbarIsLoadedFromItsResourceWithTheTooltipTable)
{
    for (const bool astronomy : {false, true}) {
        auto frame = make(astronomy);
        auto* bar = frame->findChild<CMFCToolBarEx*>(QStringLiteral("MainToolbar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_FALSE(bar->IsLocked());
        // The resource's buttons in order, then the customise button.
        const ToolBarResource* resource = FindToolBarResource(astronomy ? 129 : 128);
        ASSERT_NE(resource, nullptr);
        std::vector<uint32_t> expected, onBar;
        for (uint32_t id : resource->buttons)
            if (id != 0)
                expected.push_back(id);
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->objectName() != QLatin1String("CustomizeButtonPlace"))
                onBar.push_back(CMFCToolBarEx::CommandId(a));
        EXPECT_EQ(onBar, expected) << astronomy;

        // Tooltips come from the program-wide table, not from the menu texts.
        EXPECT_EQ(bar->OnUserToolTip(frame->command(Cmd::FileOpen)), QStringLiteral("Open"));
        EXPECT_EQ(bar->OnUserToolTip(frame->command(30771)), QStringLiteral("Browse"));
        if (astronomy) {
            QAction* target = frame->command(Cmd::TargetBox);
            EXPECT_EQ(bar->widgetForAction(target), frame->targetBox());
            EXPECT_EQ(bar->OnUserToolTip(target), QStringLiteral("Target"));
            auto* box = dynamic_cast<CMFCToolBarComboBoxButtonTooltip*>(frame->targetBox());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->OnGetCustomToolTipText(), QStringLiteral("Target"));
            EXPECT_EQ(bar->OnUserToolTip(frame->command(31107)), QStringLiteral("Preferences"));
        }
    }
}

TEST_F(MainFrameTest, ExtraProgramsStartFromTheSetupMenu)
{
    // An installation: bin/ with the program, tools/ beside it with the extra program, which
    // notes how many arguments it got.
    QTemporaryDir root;
    const QString bin = root.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/tools")));
    const QString script = root.path() + QStringLiteral("/tools/run me.sh");
    const QString marker = root.path() + QStringLiteral("/tools/ran");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho $# > \"$(dirname \"$0\")/ran\"\n");
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    OemConfig oem;
    ExtraEntry entry;
    entry.x86Path = QStringLiteral("tools\\none.sh"); // the x64 path wins when there is one
    entry.x64Path = QStringLiteral("tools\\run me.sh");
    entry.titles[QStringLiteral("en")] = QStringLiteral("Runner");
    oem.extras.push_back(entry);
    MainFrameConfig config;
    config.watchDevices = false;
    config.oem = &oem;
    config.programFolder = bin;
    CMainFrame frame(std::move(config));

    QAction* extra = frame.command(Cmd::ExtraProgramFirst);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->text(), QStringLiteral("Runner"));
    EXPECT_TRUE(extra->isEnabled());
    EXPECT_EQ(frame.command(Cmd::ExtraProgramFirst + 1), nullptr);
    extra->trigger();
    for (int i = 0; i < 100 && !QFile::exists(marker); ++i)
        QTest::qWait(50);
    QFile ran(marker);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(ran.readAll().trimmed(), QByteArray("0"));
}

TEST_F(MainFrameTest, DatabaseMenuChecksTheConnectionWhenItOpens)
{
    auto frame = make(false);
    QAction* drop = frame->command(Cmd::DbDrop);
    QAction* disconnect = frame->command(Cmd::DbDisconnect);
    ASSERT_TRUE(drop && disconnect);
    // A general command update enables the commands that exist; opening their menu without
    // a connection disables them again.
    frame->UpdateCommandUi();
    for (QObject* owner : drop->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(owner))
            emit menu->aboutToShow();
    EXPECT_FALSE(drop->isEnabled());
    EXPECT_FALSE(disconnect->isEnabled());
}

TEST_F(MainFrameTest, ToolbarCustomisationIsKeptWhileTheProgramRuns)
{
    const QString product = QStringLiteral("ToolbarTest%1").arg(getpid());
    RegistryStore store(QStringLiteral("FrameCo"), product);
    RegistryProfile profile(store,
                            RegistryProfile::profileKeyPath(QStringLiteral("FrameCo"), product));
    const auto commandsOnBar = [](QToolBar* bar) {
        std::vector<uint32_t> ids;
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->objectName() != QLatin1String("CustomizeButtonPlace"))
                ids.push_back(CMFCToolBarEx::CommandId(a));
        return ids;
    };
    {
        auto frame = make(false, &profile);
        frame->show();
        DrainMainFrameEvents();
        auto* bar = frame->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
        ASSERT_NE(bar, nullptr);
        QAction* customize = frame->command(Cmd::CustomizeToolbar);
        ASSERT_NE(customize, nullptr);
        EXPECT_TRUE(customize->isEnabled());
        customize->trigger();
        QDialog* dialog = frame->toolbarCustomizeDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(frame->ToolbarCustomising());

        // The last category holds every menu command under its cleaned menu text.
        auto* categories = dialog->findChild<QListWidget*>(QStringLiteral("Categories"));
        auto* commands = dialog->findChild<QListWidget*>(QStringLiteral("Commands"));
        ASSERT_TRUE(categories && commands);
        ASSERT_GT(categories->count(), 1);
        EXPECT_EQ(categories->item(0)->text(), QStringLiteral("File"));
        EXPECT_EQ(categories->item(categories->count() - 1)->text(),
                  QStringLiteral("All Commands"));
        categories->setCurrentRow(categories->count() - 1);
        EXPECT_FALSE(commands->findItems(QStringLiteral("Exit"), Qt::MatchExactly).isEmpty());

        // While customising, a click on a measurement-tool button leaves its menu closed.
        auto* circle = qobject_cast<QToolButton*>(bar->widgetForAction(frame->command(30927)));
        ASSERT_NE(circle, nullptr);
        bool popupSeen = false;
        QTimer::singleShot(300, [&popupSeen] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popupSeen = true;
                popup->close();
            }
        });
        QTest::mouseClick(circle, Qt::LeftButton);
        QTest::qWait(400);
        EXPECT_FALSE(popupSeen);

        // Exit dropped onto the Open button lands in front of it.
        EXPECT_TRUE(frame->DropCommandOnToolbar(Cmd::AppExit, frame->command(Cmd::FileOpen)));
        ASSERT_GE(commandsOnBar(bar).size(), 2u);
        EXPECT_EQ(commandsOnBar(bar)[0], Cmd::AppExit);
        EXPECT_EQ(commandsOnBar(bar)[1], Cmd::FileOpen);
        // The same command once more is not added twice.
        EXPECT_FALSE(frame->DropCommandOnToolbar(Cmd::AppExit, nullptr));

        frame->command(Cmd::FileOpen)->setVisible(false);
        dialog->close();
        DrainMainFrameEvents();
        EXPECT_FALSE(frame->ToolbarCustomising());
        EXPECT_TRUE(profile
                        .getString(QStringLiteral("Workspace\\MFCToolBar-1"),
                                   QStringLiteral("Buttons"), QString())
                        .startsWith(QStringLiteral("57665,!57601,57603,30248,30844,0,30771")));
    }
    {
        auto frame = make(false, &profile);
        auto* bar = frame->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
        ASSERT_NE(bar, nullptr);
        std::vector<uint32_t> ids = commandsOnBar(bar);
        ASSERT_GE(ids.size(), 2u);
        EXPECT_EQ(ids[0], Cmd::AppExit);
        EXPECT_EQ(ids[1], Cmd::FileOpen);
        EXPECT_FALSE(frame->command(Cmd::FileOpen)->isVisible());
        // The measurement-tool buttons drop their menus down again after the rebuild.
        auto* circle = qobject_cast<QToolButton*>(bar->widgetForAction(frame->command(30927)));
        ASSERT_NE(circle, nullptr);
        EXPECT_EQ(circle->popupMode(), QToolButton::InstantPopup);

        // Reset Toolbar brings back the toolbar's own buttons.
        QMenu* menu = frame->customizeButton()->menu();
        emit menu->aboutToShow();
        AcceptNextQuestion();
        menu->actions()[0]->menu()->actions().back()->trigger();
        ids = commandsOnBar(bar);
        EXPECT_EQ(ids.front(), Cmd::FileOpen);
        EXPECT_TRUE(frame->command(Cmd::FileOpen)->isVisible());
        EXPECT_EQ(std::count(ids.begin(), ids.end(), Cmd::AppExit), 0);
    }
    // A damaged entry leaves the toolbar as it is built.
    profile.writeString(QStringLiteral("Workspace\\MFCToolBar-1"), QStringLiteral("Buttons"),
                        QStringLiteral("57665,junk"));
    auto frame = make(false, &profile);
    auto* bar = frame->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
    EXPECT_EQ(commandsOnBar(bar).front(), Cmd::FileOpen);
}

// The Custom button's menu lists the user measurement types as they are when it opens; with
// no image window the items are there but cannot be chosen.
TEST_F(MainFrameTest, CustomMenuListsTheMeasurementTypes)
{
    auto& catalogue = MeasurementTypeCatalogue();
    catalogue.clear();
    std::unique_ptr<CMainFrame> frame = make(false);
    QAction* button = frame->command(31620);
    ASSERT_NE(button, nullptr);
    QMenu* menu = button->menu();
    ASSERT_NE(menu, nullptr);
    auto open = [menu] {
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << QStringLiteral("%1:%2:%3")
                         .arg(a->data().toUInt())
                         .arg(a->text())
                         .arg(a->isEnabled() ? 1 : 0);
        return texts;
    };
    EXPECT_EQ(open(), QStringList{QStringLiteral("32000:(None):0")}) << "an empty catalogue";

    catalogue.push_back(std::make_unique<MeasurementType>(
        MeasurementType{"{a}", QStringLiteral("Cell & nucleus"), {5, 12}}));
    catalogue.push_back(
        std::make_unique<MeasurementType>(MeasurementType{"{b}", QStringLiteral("Gap"), {10}}));
    EXPECT_EQ(open(), (QStringList{QStringLiteral("32000:Cell && nucleus:0"),
                                   QStringLiteral("32001:Gap:0")}));
    catalogue.clear();
}

TEST_F(MainFrameTest, FrameCommandsOfTheFoldersAndTheGridPresets)
{
    // Open Record Folder and Open Image Folder show their folders; the go-to-folder button
    // without a live camera drops its menu of the two down instead.
    QStringList opened;
    MainFrameConfig config;
    config.astronomy = true;
    config.watchDevices = false;
    config.recordFolder = [] { return QStringLiteral("/rec"); };
    config.astroCaptureFolder = [] { return QStringLiteral("/astro"); };
    config.openFolder = [&](const QString& folder) { opened << folder; };
    auto frame = std::make_unique<CMainFrame>(std::move(config));
    frame->show();
    DrainMainFrameEvents();
    for (const uint32_t id : {Cmd::RecordFolder, Cmd::ImageFolder, Cmd::GoToFolder})
        EXPECT_TRUE(frame->CommandEnabled(id)) << id;
    frame->RouteCommand(Cmd::RecordFolder);
    frame->RouteCommand(Cmd::ImageFolder);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("/rec"), QStringLiteral("/astro")}));
    QAction* goTo = frame->command(Cmd::GoToFolder);
    ASSERT_NE(goTo, nullptr);
    ASSERT_NE(goTo->menu(), nullptr);
    EXPECT_EQ(goTo->menu()->actions(), (QList<QAction*>{frame->command(Cmd::RecordFolder),
                                                        frame->command(Cmd::ImageFolder)}));
    bool dropped = false;
    QTimer closer; // gone with the test, should the menu never show
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        dropped = goTo->menu()->isVisible();
        goTo->menu()->close();
    });
    closer.start(0);
    frame->RouteCommand(Cmd::GoToFolder);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(opened.size(), 2);

    // Open Broadcast waits for no live window; the astronomy edition has no measurement
    // property pane to toggle.
    EXPECT_TRUE(frame->CommandEnabled(Cmd::OpenBroadcast));
    EXPECT_FALSE(frame->CommandEnabled(Cmd::PaneMeasureProperties));
    auto micro = make(false);
    micro->show();
    DrainMainFrameEvents();
    QAction* properties = micro->command(Cmd::PaneMeasureProperties);
    ASSERT_NE(properties, nullptr);
    QDockWidget* pane = micro->pane(CPropertyPane::kPaneId);
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->isHidden());
    micro->UpdateCommandUi();
    EXPECT_TRUE(properties->isEnabled());
    EXPECT_FALSE(properties->isChecked());
    properties->trigger();
    micro->UpdateCommandUi();
    EXPECT_FALSE(pane->isHidden());
    EXPECT_TRUE(properties->isChecked());
    properties->trigger();
    EXPECT_TRUE(pane->isHidden());

    // A preset name's ampersand shows as itself in the presets popup.
    const std::vector<GridPreset> saved = TheGridPresets();
    TheGridPresets() = {GridPreset{QStringLiteral("R&D grid"), {}}};
    QMenu* presets = nullptr;
    for (QMenu* menu : frame->menuBar()->findChildren<QMenu*>())
        if (menu->actions().contains(frame->command(30210)))
            presets = menu;
    ASSERT_NE(presets, nullptr);
    emit presets->aboutToShow();
    ASSERT_EQ(presets->actions().size(), 1);
    EXPECT_EQ(presets->actions()[0]->text(), QStringLiteral("R&&D grid"));
    TheGridPresets() = saved;
}

TEST_F(MainFrameTest, VendorPropertyNoticeOfTheCaptureLibraryReachesTheCameraPane)
{
    std::unique_ptr<CMainFrame> frame = make(false);
    // The pane's requests, caught once the frame has set them up.
    const CameraPaneServices saved = PaneServices();
    std::vector<uint32_t> commands;
    PaneServices().sendCommand = [&](uint32_t c) { commands.push_back(c); };

    // The capture library started as the program starts it: it reports to the main frame.
    TesvikInitParams params{};
    params.msgVendorProperty = Msg::VendorProperty;
    params.notifyWindow = frame->handle().id;
    tesvik_put_poster([](uint64_t window, uint32_t message, uint64_t wParam, int64_t lParam) {
        PostMessage(WindowHandle{window}, message, uintptr_t(wParam), intptr_t(lParam));
    });
    ASSERT_EQ(tesvik_init(&params), 0);
    // A device's still button, as its source reports it from the capture thread.
    const TesvikLibraryContext ctx = TesvikContext();
    const TesvikNotify notify = TesvikProgramNotifier(ctx);
    ASSERT_TRUE(notify);
    EXPECT_EQ(ctx.messages.vendorProperty, Msg::VendorProperty);
    notify(ctx.messages.vendorProperty, TesvikVendorBits::CaptureImage, 0);
    DrainMainFrameEvents();
    // The frame hands the bits to the pane, which asks for a picture (30835).
    EXPECT_EQ(commands, std::vector<uint32_t>{30835});

    tesvik_fini();
    tesvik_put_poster(nullptr);
    PaneServices() = saved;
}

namespace {

// Every action under menu with its captions from the menu down, joined by " / ".
struct MenuEntry {
    QString path;
    QAction* action = nullptr;
};
void CollectMenu(QMenu* menu, const QString& path, std::map<uint32_t, MenuEntry>& out)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        const QString here = path.isEmpty() ? a->text() : path + QStringLiteral(" / ") + a->text();
        if (a->menu())
            CollectMenu(a->menu(), here, out);
        else
            out[a->data().toUInt()] = {here, a};
    }
}

} // namespace

// Every measurement tool command is on the Measure menu under the captions the view's commands
// are known by; the ones with no toolbar button are reached only there.
TEST_F(MainFrameTest, MeasureMenuHoldsEveryToolCommand)
{
    auto frame = make(false);
    QMenu* measure = nullptr;
    for (QAction* a : frame->menuBar()->actions())
        if (a->text() == i18n_string(QStringLiteral("ids_menu_measure")))
            measure = a->menu();
    ASSERT_NE(measure, nullptr);
    std::map<uint32_t, MenuEntry> found;
    CollectMenu(measure, QString(), found);

    const uint32_t tools[] = {30864, 30851, 30850, 30852, 31017, 31019, 31020, 30887, 31475,
                              31514, 31515, 31642, 30925, 30936, 31660, 30924, 30934, 31669,
                              31624, 31623, 31621, 31626, 31622, 30928, 30930, 30931, 31589,
                              31590, 31434, 31433, 30932, 30858, 31191, 31192, 31442, 31443,
                              31573, 31574, 31571, 31572, 31474, 31439};
    for (uint32_t id : tools) {
        ASSERT_TRUE(found.count(id)) << id;
        // One action per command: the toolbar's buttons and menus trigger the same one.
        EXPECT_EQ(found[id].action, frame->command(id)) << id;
    }
    const std::pair<uint32_t, const char*> paths[] = {
        {30852, "&Point"},
        {31019, "&Line / &Horizontal"},
        {31020, "&Line / &Vertical"},
        {30887, "&Line / &Multipoint Connection"},
        {31514, "Line (&3 Points) / &Horizontal"},
        {31515, "Line (&3 Points) / &Vertical"},
        {31573, "E&xtras / &Profile Degree"},
        {31574, "E&xtras / &Flatness Ratio"},
        {31571, "E&xtras / &Hollowness / &Circle Hollowness"},
        {31572, "E&xtras / &Hollowness / &Polygon Hollowness"},
        {31474, "Arro&w"},
        {31439, "Scale &Bar..."},
    };
    for (const auto& [id, path] : paths)
        EXPECT_EQ(found[id].path, QString::fromUtf8(path)) << id;
}

// The watermark's placement commands are on the Setup menu, and the video layout's offsets pane
// puts the watermark back (its rotation, then its position) on a double-click.
TEST_F(MainFrameTest, WatermarkPlacementCommandsAndTheOffsetsPane)
{
    auto frame = make(false);
    QMenu* setup = nullptr;
    for (QAction* a : frame->menuBar()->actions())
        if (a->text() == i18n_string(QStringLiteral("ids_menu_setup")))
            setup = a->menu();
    ASSERT_NE(setup, nullptr);
    std::map<uint32_t, MenuEntry> found;
    CollectMenu(setup, QString(), found);
    const std::pair<uint32_t, const char*> commands[] = {{31051, "&Move to..."},
                                                         {31052, "Move to &zero"},
                                                         {31049, "&Rotate to..."},
                                                         {31050, "Rotate to &zero"}};
    for (const auto& [id, text] : commands) {
        ASSERT_TRUE(found.count(id)) << id;
        EXPECT_TRUE(found[id].path.endsWith(QString::fromUtf8(text))) << found[id].path.toStdString();
        EXPECT_EQ(found[id].action, frame->command(id)) << id;
    }

    frame->OpenChildFrame(new QLabel(QStringLiteral("live")), Msg::KindVideo, true);
    DrainMainFrameEvents();
    ASSERT_NE(frame->statusPane(31261), nullptr);
    std::vector<uint32_t> ran;
    takes = {31050, 31052};
    for (uint32_t id : {31050u, 31052u}) {
        QAction* action = frame->command(id);
        ASSERT_NE(action, nullptr);
        QObject::connect(action, &QAction::triggered, [&ran, id] { ran.push_back(id); });
    }
    QTest::mouseDClick(frame->statusPane(31261), Qt::LeftButton);
    DrainMainFrameEvents();
    EXPECT_EQ(ran, (std::vector<uint32_t>{31050, 31052}));
}

// Image > Rotate reads as the user expects it, the free angle included.
TEST_F(MainFrameTest, ImageRotateMenuCaptions)
{
    auto frame = make(false);
    QMenu* image = nullptr;
    for (QAction* a : frame->menuBar()->actions())
        if (a->text() == i18n_string(QStringLiteral("ids_menu_image")))
            image = a->menu();
    ASSERT_NE(image, nullptr);
    std::map<uint32_t, MenuEntry> found;
    CollectMenu(image, QString(), found);
    const std::pair<uint32_t, const char*> paths[] = {{30896, "&Rotate / &90(CW)"},
                                                      {30897, "&Rotate / &180(CW)"},
                                                      {30898, "&Rotate / &270(CW)"},
                                                      {30899, "&Rotate / &Arbitrary..."}};
    for (const auto& [id, path] : paths)
        EXPECT_EQ(found[id].path, QString::fromUtf8(path)) << id;
}

// The Process menu's multi-image commands carry their own captions; each opens a dialog.
TEST_F(MainFrameTest, ProcessMenuCaptionsOfTheMultiImageCommands)
{
    auto frame = make(false);
    QMenu* process = nullptr;
    for (QAction* a : frame->menuBar()->actions())
        if (a->text() == i18n_string(QStringLiteral("ids_menu_process")))
            process = a->menu();
    ASSERT_NE(process, nullptr);
    std::map<uint32_t, MenuEntry> found;
    CollectMenu(process, QString(), found);
    const std::pair<uint32_t, const char*> captions[] = {
        {31078, "ED&F..."},
        {30244, "S&titch..."},
        {30261, "&High Dynamic Range (HDR)..."},
        {30920, "M&osaic..."},
    };
    for (const auto& [id, caption] : captions)
        EXPECT_EQ(found[id].path, QString::fromUtf8(caption)) << id;
}

// The camera pane opens wide enough for its panels in both editions (the microscope edition's
// layers pane shares its column): the panels are not cut at the first start.
TEST_F(MainFrameTest, CameraPaneOpensWideEnoughForItsPanels)
{
    for (const bool astronomy : {false, true}) {
        SCOPED_TRACE(astronomy ? "astronomy" : "microscope");
        auto frame = make(astronomy);
        frame->resize(1600, 900);
        frame->show();
        DrainMainFrameEvents();
        ASSERT_NE(frame->cameraPane(), nullptr);
        EXPECT_GE(frame->cameraPane()->width(), frame->cameraPane()->sizeHint().width());
        // The panels' template width, 180 dialog units of 1.5 pixels, is the least of it.
        EXPECT_GE(frame->cameraPane()->sizeHint().width(), 270);
    }
}
