// The main frame's own parts: toolbar customise button, profile switches, status-bar panes,
// MDI tabs and the frame services the views use.
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/WindowMessages.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <unistd.h>

namespace {

const auto* const QtApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

void Drain()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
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
        return std::make_unique<CMainFrame>(std::move(config));
    }
    void TearDown() override { Drain(); }
    QStringList shown;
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

TEST_F(MainFrameTest, SerFrameIndexInItsPane)
{
    auto frame = make(true);
    frame->OpenChildFrame(new QLabel(QStringLiteral("ser")), Msg::KindImage, true);
    Drain();
    PostMessage(frame->handle(), Msg::SerFrameIndex, 2, 10);
    Drain();
    EXPECT_EQ(frame->paneText(159), QStringLiteral("3/10"));
    // Without the pane (microscope image layout) the message changes nothing.
    auto micro = make(false);
    micro->OpenChildFrame(new QLabel(QStringLiteral("img")), Msg::KindImage, true);
    Drain();
    PostMessage(micro->handle(), Msg::SerFrameIndex, 2, 10);
    Drain();
    EXPECT_FALSE(micro->SetPaneText(159, QStringLiteral("x")));
}
