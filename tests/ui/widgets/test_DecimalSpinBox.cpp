// The decimal box: shown in the program's notation and typed either way, never misread.
#include "WidgetTestApp.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"
#include "ui/widgets/DecimalSpinBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const auto* const kDecimalSpinApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// The value after the keys were typed over the box's text and Return pressed (and what that
// said).
double Typed(DecimalSpinBox& box, const char* keys)
{
    box.selectAll();
    QTest::keyClicks(&box, QString::fromLatin1(keys));
    QTest::keyClick(&box, Qt::Key_Return);
    QApplication::processEvents();
    return box.value();
}

struct AngleBox : DecimalSpinBox {
    AngleBox()
    {
        setRange(0, 359.999);
        setDecimals(3);
        setSuffix(QStringLiteral("°"));
        setValue(12.5);
    }
};

TEST(DecimalSpinBox, CommaNotationShownAndTypedBothWays)
{
    const auto language = UseTestLanguage(
        "en", {{"en",
                {{"ids_numberambiguous", "%1 could be read two ways; type %2 or %3."},
                 {"ids_inputv", "The value is not valid."}}}});
    const ScopedDecimalSeparator german(u',');
    const CaughtMessages said;
    AngleBox box;
    EXPECT_EQ(box.text(), QStringLiteral("12,500°"));
    EXPECT_DOUBLE_EQ(Typed(box, "30,25"), 30.25);
    EXPECT_DOUBLE_EQ(Typed(box, "45.5"), 45.5);
    EXPECT_EQ(box.text(), QStringLiteral("45,500°"));
    EXPECT_TRUE(said.shown.empty());
    // A thousand to a German reader: not taken, the box keeps its value, and the user is told
    // both readings, as every decimal field tells them.
    EXPECT_DOUBLE_EQ(Typed(box, "1.234"), 45.5);
    EXPECT_EQ(box.text(), QStringLiteral("45,500°"));
    ASSERT_EQ(said.shown.size(), 1u);
    EXPECT_EQ(said.shown[0].second,
              QStringLiteral("1.234 could be read two ways; type 1234 or 1,234."));
}

TEST(DecimalSpinBox, PointNotationNeverTakesACommaForAGroup)
{
    const auto language =
        UseTestLanguage("en", {{"en", {{"ids_inputv", "The value is not valid."}}}});
    const ScopedDecimalSeparator c(u'.');
    const CaughtMessages said;
    AngleBox box;
    EXPECT_EQ(box.text(), QStringLiteral("12.500°"));
    EXPECT_DOUBLE_EQ(Typed(box, "1.234"), 1.234);
    EXPECT_DOUBLE_EQ(Typed(box, "2,5"), 1.234); // neither 25 nor 2.5
    ASSERT_EQ(said.shown.size(), 1u);
    EXPECT_EQ(said.shown[0].second, QStringLiteral("The value is not valid."));
}

} // namespace
