// The style switch and the themed dialog base: palette, profile, listeners, wrappers on each
// kind of control, and the black style's own painting.
#include "WidgetTestApp.h"
#include "platform/win/RegistryProfile.h"
#include "ui/ThemeColors.h"
#include "ui/widgets/ThemedControls.h"
#include "ui/widgets/UiStyleSwitch.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Switches the program's style with ApplyUiStyle and checks what follows from it: the stored
// number, the application palette, the listeners, and the wrappers, palettes and pixels of the
// controls in a Panel. The active style is shared by the whole process, so each test sets the
// style it needs and leaves style 0 behind. Painting is checked by grabbing a widget into an image
// and comparing exact colours with the active theme table.
const auto* const kStyleAndThemedDialogApp =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// One control of each kind the tests ask about, including a slider and a label, which get no
// wrapper. The layout and the parent own the usual way: the pointers stay valid as long as the
// panel lives.
struct Panel : CVisualManagerDialog {
    Panel()
    {
        auto* layout = new QVBoxLayout(this);
        push = new QPushButton("Push", this);
        check = new QCheckBox("Check", this);
        radio = new QRadioButton("Radio", this);
        group = new QGroupBox(this);
        spin = new QSpinBox(this);
        slider = new QSlider(Qt::Horizontal, this);
        label = new QLabel("Label", this);
        for (QWidget* w :
             std::initializer_list<QWidget*>{push, check, radio, group, spin, slider, label})
            layout->addWidget(w);
        // Has to come last, because controls must exist before they can be wrapped.
        ThemeChildControls(false);
    }
    QPushButton* push;
    QCheckBox* check;
    QRadioButton* radio;
    QGroupBox* group;
    QSpinBox* spin;
    QSlider* slider;
    QLabel* label;
};

// Looks for one pixel of exactly this colour. Blended edge pixels do not match, so a hit means
// that something was painted in the plain colour.
bool HasColour(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

} // namespace

TEST(UiStyleSwitch, AppliesClampsStoresAndTellsListeners)
{
    QTemporaryDir dir;
    RegistryStore store(dir.filePath("profile"));
    RegistryProfile profile(store, RegistryProfile::profileKeyPath("Corvane", "Orbelund"));
    QWidget frame;
    int heard = 0;
    {
        // Registration is tied to this object, and the inner block ends its life before the last
        // style change.
        QObject listener;
        AddThemeListener(&listener, [&] { ++heard; });
        // The highest style is 10, and it is the clamped number that gets returned, stored and
        // made active, not the 11 asked for.
        EXPECT_EQ(ApplyUiStyle(11, &profile, &frame), 10);
        EXPECT_EQ(profile.getInt("Settings", "UIStyle", -1), 10);
        EXPECT_EQ(ActiveUiStyle(), 10);
        // Numbers below the range become 0, and the frame may be left out.
        EXPECT_EQ(ApplyUiStyle(-3, &profile, nullptr), 0);
        EXPECT_EQ(ApplyUiStyle(4, &profile, &frame), 4);
        // One call for each of the three changes above, clamped or not.
        EXPECT_EQ(heard, 3);
        // Painting of the frame must be switched on again after a change, or the window would stay
        // frozen.
        EXPECT_TRUE(frame.updatesEnabled());
        EXPECT_EQ(QApplication::palette().color(QPalette::Window),
                  ToQColor(ActiveThemeColors().face));
        // Style 4 is the black one; lightness runs from 0 to 255, so below 80 is clearly dark.
        EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
    }
    ApplyUiStyle(0, nullptr, nullptr); // the listener is gone with its owner
    EXPECT_EQ(heard, 3);
}

TEST(VisualManagerDialog, WrapsEachKindOnceAndFollowsTheStyle)
{
    // Sets a known starting point, as an earlier test in the process may have changed the style.
    ApplyUiStyle(0, nullptr, nullptr);
    Panel panel;
    ASSERT_EQ(panel.wrappers().size(), 5u); // push, check, radio, group, spin
    EXPECT_EQ(CThemedControlWrapper::AttachedTo(panel.check)->kind(), ThemedControlKind::CheckBox);
    EXPECT_EQ(CThemedControlWrapper::AttachedTo(panel.slider), nullptr);
    EXPECT_EQ(CThemedControlWrapper::AttachedTo(panel.label), nullptr);
    // The dialog answers with the theme colours; push buttons keep the default face.
    EXPECT_EQ(panel.palette().color(QPalette::Window), ToQColor(GetThemeBkColor()));
    // Compared with the application's palette and not the theme's: outside the black style a push
    // button must not take the dialog colour.
    EXPECT_EQ(panel.push->palette().color(QPalette::Button),
              QApplication::palette().color(QPalette::Button));

    ApplyUiStyle(4, nullptr, nullptr);      // black: a refresh through the listener
    EXPECT_EQ(panel.wrappers().size(), 5u); // no wrapper twice
    EXPECT_EQ(panel.palette().color(QPalette::Window), ToQColor(GetThemeBkColor()));
    EXPECT_EQ(panel.push->palette().color(QPalette::Button), ToQColor(GetThemeBkColor()));
    EXPECT_EQ(panel.push->palette().color(QPalette::ButtonText), ToQColor(GetThemeTextColor()));
    // The spin box takes the dialog colour in the black style just as the push button does.
    EXPECT_EQ(panel.spin->palette().color(QPalette::Button), ToQColor(GetThemeBkColor()));

    ApplyUiStyle(1, nullptr, nullptr); // back to a Windows look: default push buttons again
    EXPECT_EQ(panel.push->palette().color(QPalette::Button),
              QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(panel.wrappers().size(), 5u);
    ApplyUiStyle(0, nullptr, nullptr);
}

TEST(VisualManagerDialog, BlackStylePaintsDisabledTextWithALightShadow)
{
    ApplyUiStyle(4, nullptr, nullptr);
    Panel panel;
    panel.check->setText("Disabled option");
    // Wide enough to leave plain background to the right of the text, which the corner pixel below
    // relies on.
    panel.check->resize(160, 24);
    EnableWindowThemed(panel.check, false);
    const QImage image = panel.check->grab().toImage();
    const ThemeColorTable& t = ActiveThemeColors();
    // Near the top right corner there is neither text nor indicator, so the pixel shows the fill.
    EXPECT_EQ(image.pixelColor(image.width() - 2, 1), ToQColor(GetThemeBkColor()));
    // Disabled text is drawn twice, in grey and in the highlight colour as its shadow, so both
    // colours must occur.
    EXPECT_TRUE(HasColour(image, ToQColor(t.grayText)));
    EXPECT_TRUE(HasColour(image, ToQColor(t.buttonHighlight)));
    // In another style the check box is the widget style's own: no shadow colour.
    ApplyUiStyle(0, nullptr, nullptr);
    // The grey is spelled out because ActiveThemeColors() now answers for style 0 and no longer
    // for the black style.
    EXPECT_FALSE(HasColour(panel.check->grab().toImage(), ToQColor(RGB(96, 96, 96))));
}

TEST(VisualManagerDialog, BlackComboAndGroupBoxFaces)
{
    ApplyUiStyle(4, nullptr, nullptr);
    CVisualManagerComboBox combo;
    combo.addItem("Item");
    combo.resize(18, 22); // too narrow for content: fill and frame only
    const QImage narrow = combo.grab().toImage();
    const QColor bk = ToQColor(GetThemeBkColor()), text = ToQColor(GetThemeTextColor());
    // Each pixel must be one of the two colours, which rules out an arrow or text squeezed in and
    // any blended edge.
    for (int y = 0; y < narrow.height(); ++y)
        for (int x = 0; x < narrow.width(); ++x)
            ASSERT_TRUE(narrow.pixelColor(x, y) == bk || narrow.pixelColor(x, y) == text)
                << x << "," << y;

    Panel panel;
    // An empty title leaves no caption to interrupt the top edge at the pixel tested below.
    panel.group->setTitle(QString());
    panel.group->resize(100, 60);
    const QImage group = panel.group->grab().toImage();
    // The frame starts half a text line down, where a title would be centred: a font height of 16
    // puts the edge at row 8, and row 7 must not have its colour.
    const int half = panel.group->fontMetrics().height() / 2;
    EXPECT_EQ(group.pixelColor(50, half), text);     // the frame's top edge
    EXPECT_NE(group.pixelColor(50, half - 1), text); // nothing above it
    ApplyUiStyle(0, nullptr, nullptr);
}

TEST(VisualManagerDialog, FitButtonToTextAndEnableState)
{
    ApplyUiStyle(0, nullptr, nullptr);
    Panel panel;
    panel.radio->setText("A rather long caption");
    // Starts far too narrow, so the width checked below can only come from the fitting.
    panel.radio->resize(10, 20);
    FitButtonToText(panel.radio);
    // The width is the text plus the round indicator plus 4 pixels; the height of 20 is left as it
    // was.
    EXPECT_EQ(panel.radio->width(),
              panel.radio->fontMetrics().horizontalAdvance("A rather long caption") +
                  panel.radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) + 4);
    EXPECT_EQ(panel.radio->height(), 20);
    // The return value is whether the control was disabled before the call, so a caller can
    // restore that state.
    EXPECT_FALSE(EnableWindowThemed(panel.push, false)); // was enabled
    EXPECT_TRUE(EnableWindowThemed(panel.push, true));   // was disabled
}
