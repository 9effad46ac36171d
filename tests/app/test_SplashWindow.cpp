// The splash window: shown from a picture, dismissed by the first click or key anywhere.
#include "app/SplashWnd.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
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

void Drain()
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
    Drain();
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
    Drain();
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
    Drain();
    EXPECT_FALSE(splash);
}
