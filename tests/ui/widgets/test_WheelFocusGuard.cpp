// The wheel guard of scrolled panes: a wheel turn over a box or slider without the focus scrolls
// the pane and leaves the value; with the focus the control takes it.
#include "WidgetTestApp.h"
#include "ui/widgets/WheelFocusGuard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace {

const auto* const kWheelFocusGuardApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// One notch of the wheel, turned towards the user (down the pane), over the widget's centre.
void TurnWheelDown(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &wheel);
}

struct Pane {
    QScrollArea area;
    QWidget* content = new QWidget;
    QVBoxLayout* layout = new QVBoxLayout(content);
    QLineEdit* elsewhere = new QLineEdit; // where the user typed last
    Pane()
    {
        area.setWidgetResizable(true);
        area.resize(200, 150);
        layout->addWidget(elsewhere);
        for (int i = 0; i < 12; ++i) {
            auto* filler = new QWidget;
            filler->setFixedHeight(60);
            layout->addWidget(filler);
        }
        area.setWidget(content);
    }
};

TEST(WheelFocusGuard, UnfocusedControlsScrollThePaneFocusedOnesTakeTheWheel)
{
    struct Case {
        const char* what;
        std::function<QWidget*()> make;
        std::function<int(QWidget*)> value;
        bool addedLater; // built after the guard was installed, as panels are
    };
    const Case cases[] = {
        {"format box",
         [] {
             auto* box = new QComboBox;
             box->addItems({"RGB24", "RAW8", "RAW16"});
             return box;
         },
         [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); }, false},
        {"spin box",
         [] {
             auto* spin = new QSpinBox;
             spin->setRange(0, 100);
             spin->setValue(50);
             return spin;
         },
         [](QWidget* w) { return static_cast<QSpinBox*>(w)->value(); }, true},
        {"slider",
         [] {
             auto* slider = new QSlider(Qt::Horizontal);
             slider->setRange(0, 100);
             slider->setValue(50);
             return slider;
         },
         [](QWidget* w) { return static_cast<QSlider*>(w)->value(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pane pane;
        QWidget* control = nullptr;
        if (!c.addedLater) {
            control = c.make();
            pane.layout->insertWidget(1, control);
        }
        WheelFocusGuard::Install(&pane.area);
        if (c.addedLater) {
            control = c.make();
            pane.layout->insertWidget(1, control);
        }
        pane.area.show();
        QApplication::setActiveWindow(&pane.area);
        pane.elsewhere->setFocus();
        QApplication::processEvents();
        ASSERT_FALSE(control->hasFocus());
        EXPECT_EQ(control->focusPolicy(), Qt::StrongFocus);

        const int before = c.value(control);
        const int scrolled = pane.area.verticalScrollBar()->value();
        TurnWheelDown(control);
        EXPECT_EQ(c.value(control), before);
        EXPECT_GT(pane.area.verticalScrollBar()->value(), scrolled);
        EXPECT_FALSE(control->hasFocus());

        // Clicked into, the control has the focus and the wheel is its own.
        control->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(control->hasFocus());
        const int position = pane.area.verticalScrollBar()->value();
        TurnWheelDown(control);
        EXPECT_NE(c.value(control), before);
        EXPECT_EQ(pane.area.verticalScrollBar()->value(), position);
    }
}

} // namespace
