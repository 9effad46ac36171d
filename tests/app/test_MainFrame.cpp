// The main frame's own parts: toolbar customise button, profile switches, status-bar panes,
// MDI tabs and the frame services the views use.
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "app/StatusPane.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/WindowMessages.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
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

TEST_F(MainFrameTest, PaneIconsDoubleClicksAndStitchStates)
{
    auto frame = make(false);
    // The one-pane layout shows the application's icon.
    ASSERT_NE(frame->statusPane(122), nullptr);
    EXPECT_TRUE(frame->statusPane(122)->hasIcon());

    frame->OpenChildFrame(new QLabel(QStringLiteral("img")), Msg::KindImage, true);
    Drain();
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

    // A double-click on the zoom pane runs Actual Size.
    QAction* actualSize = frame->command(30780);
    ASSERT_NE(actualSize, nullptr);
    actualSize->setEnabled(true);
    int ran = 0;
    QObject::connect(actualSize, &QAction::triggered, [&ran] { ++ran; });
    QTest::mouseDClick(frame->statusPane(152), Qt::LeftButton);
    Drain();
    EXPECT_EQ(ran, 1);
    QTest::mouseDClick(frame->statusPane(179), Qt::LeftButton); // no command
    Drain();
    EXPECT_EQ(ran, 1);

    // Stitch states only count while the stitch kind is active.
    frame->ShowStitchStateIcon(1);
    frame->OpenChildFrame(new QLabel(QStringLiteral("stitch")), Msg::KindStitch, true);
    Drain();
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
