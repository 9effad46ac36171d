// The splash window: shown from a picture, dismissed by the first click or key anywhere.
#include "app/SplashWnd.h"

#include "QtAppEnvironment.h"
#include "tests/RealTimeSlack.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

const auto* const kSplashWindowApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Records the clicks that reach it.
class ClickTarget : public QWidget {
public:
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
};

void DrainSplashEvents()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void Click(QWidget* w)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

} // namespace

TEST(SplashWindow, PictureSizeAndNoPictureNoWindow)
{
    EXPECT_EQ(CSplashWnd::Create(nullptr), nullptr);
    QPointer<CSplashWnd> splash = CSplashWnd::Create(AllocateDib(120, 80, 24));
    ASSERT_TRUE(splash);
    EXPECT_EQ(CSplashWnd::Current(), splash.data());
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(120, 80));
    splash->close();
    DrainSplashEvents();
    EXPECT_FALSE(splash);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST(SplashWindow, ClickElsewhereClosesItAndStillArrives)
{
    InstallSplashInputFilter();
    ClickTarget main;
    main.show();
    QPointer<CSplashWnd> splash = CSplashWnd::Create(AllocateDib(64, 48, 32));
    ASSERT_TRUE(splash);
    Click(&main);
    DrainSplashEvents();
    EXPECT_FALSE(splash);
    EXPECT_EQ(main.clicks, 1);
    // With no splash the filter lets everything through.
    Click(&main);
    EXPECT_EQ(main.clicks, 2);
}

TEST(SplashWindow, ClickOnTheSplashClosesIt)
{
    InstallSplashInputFilter();
    QPointer<CSplashWnd> splash = CSplashWnd::Create(AllocateDib(64, 48, 24));
    ASSERT_TRUE(splash);
    Click(splash.data());
    DrainSplashEvents();
    EXPECT_FALSE(splash);
}

// Start-up shows its notices (a damaged settings file, catalogue or magnification table) in
// modal boxes while the splash is up, then times the splash. The key or click that answers a
// notice closes the splash inside the box's own loop, and its deletion is still pending when
// the box returns: the start must leave that splash alone.
TEST(SplashWindow, ClosedWhileANoticeIsOpenIsLeftAloneAfterwards)
{
    InstallSplashInputFilter();
    enum class Answer { Return, Escape, Click };
    for (const Answer answer : {Answer::Return, Answer::Escape, Answer::Click}) {
        ClickTarget main;
        main.show();
        QPointer<CSplashWnd> splash = CSplashWnd::Create(AllocateDib(64, 48, 24));
        ASSERT_TRUE(splash);
        QMessageBox notice(QMessageBox::Warning, QStringLiteral("Orbelund"),
                           QStringLiteral("The magnification table could not be read."),
                           QMessageBox::Ok);
        QTimer::singleShot(0, &notice, [&notice, answer] {
            switch (answer) {
            case Answer::Return:
                QTest::keyClick(&notice, Qt::Key_Return);
                break;
            case Answer::Escape:
                QTest::keyClick(&notice, Qt::Key_Escape);
                break;
            case Answer::Click:
                QTest::mouseClick(notice.button(QMessageBox::Ok), Qt::LeftButton);
                break;
            }
        });
        notice.exec();
        EXPECT_FALSE(CSplashWnd::Current()) << int(answer);
        // What start-up does once the notices are answered.
        if (const QPointer<CSplashWnd> current = CSplashWnd::Current())
            current->StartTimer();
        DrainSplashEvents();
        EXPECT_FALSE(splash) << int(answer);
        EXPECT_EQ(main.clicks, 0) << int(answer);
    }
}

// Made topmost after the main window is shown, the splash stays where and as it was, and its
// timer takes it away.
TEST(SplashWindow, TimerStartedAfterTheMainWindowKeepsItUpThenCloses)
{
    QPointer<CSplashWnd> splash = CSplashWnd::Create(AllocateDib(64, 48, 24));
    ASSERT_TRUE(splash);
    const QRect placed = splash->geometry();
    splash->StartTimer();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->geometry(), placed);
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(CSplashWnd::Current(), splash);
    QDeadlineTimer deadline(6000 * ORB_REAL_TIME_SLACK);
    while (splash && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(splash);
    EXPECT_FALSE(CSplashWnd::Current());
}
