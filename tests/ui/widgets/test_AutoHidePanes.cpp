// Auto-hidden panes: to the strip at their edge, out and back over the window, docked again.
#include "WidgetTestApp.h"
#include "ui/widgets/AutoHidePanes.h"
#include "ui/widgets/DockablePaneEx.h"

#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const auto* const kAutoHidePanesApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 3000)
        QTest::qWait(10);
    return done();
}

QAction* AutoHideItem(QMenu* menu)
{
    return menu->actions().value(2); // Floating, Docking, Auto Hide, Hide
}

struct Window {
    QMainWindow main;
    CDockablePaneEx* left = nullptr;
    CDockablePaneEx* bottom = nullptr;
    CAutoHidePanes* panes = nullptr;

    Window()
    {
        main.resize(900, 700);
        main.setCentralWidget(new QLabel(QStringLiteral("document")));
        left = new CDockablePaneEx(QStringLiteral("Camera"), &main);
        left->setObjectName(QStringLiteral("PaneCamera"));
        left->setWidget(new QLabel(QStringLiteral("camera list")));
        bottom = new CDockablePaneEx(QStringLiteral("Histogram"), &main);
        bottom->setObjectName(QStringLiteral("PaneHistogram"));
        bottom->setWidget(new QLabel(QStringLiteral("histogram")));
        main.addDockWidget(Qt::LeftDockWidgetArea, left);
        main.addDockWidget(Qt::BottomDockWidgetArea, bottom);
        panes = new CAutoHidePanes(&main);
        main.show();
        main.resizeDocks({left}, {260}, Qt::Horizontal);
        QTest::qWait(50);
    }
};

} // namespace

TEST(AutoHidePanes, APaneGoesToItsStripSlidesOutAndBackAndDocksAgain)
{
    const auto lang = UseTestLanguage("en", {{"en", {}}});
    Window w;
    ASSERT_EQ(CAutoHidePanes::Of(w.left), w.panes);
    const int dockedWidth = w.left->width();
    const int centralBefore = w.main.centralWidget()->width();

    // From the pane menu: Auto Hide is offered to a docked pane, unchecked.
    {
        std::unique_ptr<QMenu> menu(w.left->CreatePaneMenu(nullptr));
        QAction* item = AutoHideItem(menu.get());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QStringLiteral("&Auto Hide"));
        EXPECT_TRUE(item->isEnabled());
        EXPECT_FALSE(item->isChecked());
        item->trigger();
    }
    QTest::qWait(50);
    ASSERT_TRUE(w.panes->IsAutoHidden(w.left));
    EXPECT_FALSE(w.left->isVisible());
    EXPECT_GT(w.main.centralWidget()->width(), centralBefore); // the room goes to the document
    QToolBar* strip = w.panes->strip(Qt::LeftDockWidgetArea);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_FALSE(w.panes->strip(Qt::BottomDockWidgetArea)->isVisible());
    auto* tab = strip->findChild<QToolButton*>(QStringLiteral("AutoHideTab_PaneCamera"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->text(), QStringLiteral("Camera"));
    EXPECT_GT(tab->sizeHint().height(), tab->sizeHint().width()); // a side strip's tab stands

    // The tab slides the pane out beside the strip, over the document, as wide as it was.
    QTest::mouseClick(tab, Qt::LeftButton);
    QFrame* slider = w.panes->slider();
    ASSERT_TRUE(WaitFor([&] { return slider->isVisible() && slider->width() == dockedWidth; }))
        << slider->width() << " " << dockedWidth;
    EXPECT_EQ(w.panes->shownPane(), w.left);
    EXPECT_TRUE(w.left->isVisible());
    EXPECT_EQ(slider->geometry().left(), strip->geometry().right() + 1);
    EXPECT_EQ(slider->geometry().top(), strip->geometry().top());
    EXPECT_TRUE(slider->geometry().intersects(w.main.centralWidget()->geometry()));

    // A press on the document slides it back.
    QTest::mousePress(w.main.centralWidget(), Qt::LeftButton, {}, QPoint(600, 300));
    ASSERT_TRUE(WaitFor([&] { return !slider->isVisible(); }));
    EXPECT_EQ(w.panes->shownPane(), nullptr);
    EXPECT_TRUE(w.panes->IsAutoHidden(w.left));

    // Out again, then pinned from the menu: docked on its side with its width, strip gone.
    QTest::mouseClick(tab, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return slider->width() == dockedWidth; }));
    {
        std::unique_ptr<QMenu> menu(w.left->CreatePaneMenu(nullptr));
        QAction* item = AutoHideItem(menu.get());
        EXPECT_TRUE(item->isChecked());
        EXPECT_FALSE(menu->actions().value(0)->isEnabled()); // not Floating while auto-hidden
        item->trigger();
    }
    QTest::qWait(50);
    EXPECT_FALSE(w.panes->IsAutoHidden(w.left));
    EXPECT_FALSE(slider->isVisible());
    EXPECT_EQ(w.main.dockWidgetArea(w.left), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(w.left->isVisible());
    EXPECT_NEAR(w.left->width(), dockedWidth, 12);
    EXPECT_FALSE(strip->isVisible());
    EXPECT_TRUE(w.panes->autoHiddenNames().isEmpty());
}

TEST(AutoHidePanes, OnlyDockedPanesAutoHideAndAClosedPaneLeavesItsStrip)
{
    const auto lang = UseTestLanguage("en", {{"en", {}}});
    Window w;
    w.bottom->setFloating(true);
    EXPECT_FALSE(w.panes->AutoHide(w.bottom));
    {
        std::unique_ptr<QMenu> menu(w.bottom->CreatePaneMenu(nullptr));
        EXPECT_FALSE(AutoHideItem(menu.get())->isEnabled());
    }
    w.bottom->setFloating(false);
    QTest::qWait(50);
    ASSERT_TRUE(w.panes->AutoHide(w.bottom));
    EXPECT_FALSE(w.panes->AutoHide(w.bottom)); // once is enough
    EXPECT_TRUE(w.panes->strip(Qt::BottomDockWidgetArea)->isVisible());
    EXPECT_EQ(w.panes->autoHiddenNames(), QStringList{QStringLiteral("PaneHistogram")});

    // Hide from the menu docks it back, closed: the pane command shows it where it was.
    {
        std::unique_ptr<QMenu> menu(w.bottom->CreatePaneMenu(nullptr));
        menu->actions().value(3)->trigger();
    }
    QTest::qWait(50);
    EXPECT_FALSE(w.panes->IsAutoHidden(w.bottom));
    EXPECT_FALSE(w.bottom->isVisible());
    EXPECT_FALSE(w.panes->strip(Qt::BottomDockWidgetArea)->isVisible());
    w.bottom->show();
    QTest::qWait(50);
    EXPECT_EQ(w.main.dockWidgetArea(w.bottom), Qt::BottomDockWidgetArea);
}
