// Focus arithmetic: millimetre texts, positions against micrometres, zoom text, what the
// value dialogs accept, motor steps and the repeat period.
#include "camerapane/FocusValues.h"

#include <gtest/gtest.h>

// Checks the conversions between motor positions, micrometres and the texts shown or typed for
// them. A range maps its two end positions linearly to two micrometre ends, in both directions,
// and clamps what lies beyond. Typed values become whole micrometres, tenths of a zoom factor or
// steps before the limits are applied, and a refusal carries the key of its message.
TEST(FocusValues, MillimetreTextInterpolatesAndRoundsSmallValuesToZero)
{
    // Position 500 lies halfway: -3 + 5000 / 2 = 2497 µm, shown as 2.50mm. Without the rule for
    // small values, -3 µm could appear as "-0.00mm".
    const FocusRange r{0, 1000, 500, -3, 4997};
    EXPECT_EQ(FocusMillimetreText(r, 0), QStringLiteral("0.00mm")); // -3 µm is under 5
    EXPECT_EQ(FocusMillimetreText(r, 1000), QStringLiteral("5.00mm"));
    EXPECT_EQ(FocusMillimetreText(r, 500), QStringLiteral("2.50mm"));
    const FocusRange negative{0, 100, 0, -2000, 0};
    EXPECT_EQ(FocusMillimetreText(negative, 0), QStringLiteral("-2.00mm"));
    EXPECT_TRUE(FocusMillimetreText(FocusRange{}, 0).isEmpty());
}

TEST(FocusValues, PositionsAndMicronsMeetAtTheEnds)
{
    // 1000 steps span 5000 µm, so one step is 5 µm and position 101 gives 5. Positions 50 and 1200
    // lie outside and take the value of the nearer end.
    const FocusRange r{100, 1100, 600, 0, 5000};
    const struct {
        int32_t position, microns;
    } cases[] = {{100, 0}, {50, 0}, {1100, 5000}, {1200, 5000}, {600, 2500}, {101, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(MicronsOfPosition(r, c.position), c.microns) << c.position;
    EXPECT_EQ(PositionOfMicrons(r, 0), 100);
    EXPECT_EQ(PositionOfMicrons(r, -7), 100);
    EXPECT_EQ(PositionOfMicrons(r, 5000), 1100);
    EXPECT_EQ(PositionOfMicrons(r, 2500), 600);
    EXPECT_EQ(PositionOfMicrons(r, 2), 100); // 0.4 of a step rounds down
    EXPECT_EQ(PositionOfMicrons(r, 3), 101); // 0.6 rounds up
    // A zero divisor is answered with -1 instead of being divided by.
    EXPECT_EQ(MulDivRound(7, 3, 0), -1);
    EXPECT_EQ(MulDivRound(-5, 1, 2), -3); // halves away from zero
}

TEST(FocusValues, ZoomAndMillimetreTexts)
{
    EXPECT_EQ(ZoomText(25), QStringLiteral("2.5X"));
    EXPECT_EQ(ZoomText(10), QStringLiteral("1.0X"));
    EXPECT_EQ(ZoomText(7), QStringLiteral("0.7X"));
    EXPECT_EQ(MillimetreText(2500), QStringLiteral("2.50mm"));
}

TEST(FocusValues, ValueDialogInput)
{
    // Both limits are inclusive, so "5" passes as 5000, while "5.0011" is 5001.1 µm and too large.
    // A comma or a typed unit makes the text unreadable, which has a different key from a number
    // out of range.
    const struct {
        const char* text;
        bool ok;
        int32_t value;
        const char* error;
    } mm[] = {{"2.5", true, 2500, ""},
              {" 1.001 ", true, 1001, ""},
              {"5.0011", false, 0, "ids_outofrange"},
              {"5", true, 5000, ""},
              {"2,5", false, 0, "ids_inputv"},
              {"2.5mm", false, 0, "ids_inputv"},
              {"-0.1", false, 0, "ids_outofrange"}};
    for (const auto& c : mm) {
        const FocusInput in = ParseMillimetres(QString::fromLatin1(c.text), 0, 5000);
        EXPECT_EQ(in.ok, c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(in.value, c.value) << c.text;
        else
            EXPECT_EQ(in.errorKey, QString::fromLatin1(c.error)) << c.text;
    }
    // 3.04 is 30.4 tenths and becomes 30; 0.5 is 5 tenths, below the lower limit of 10.
    EXPECT_EQ(ParseZoom(QStringLiteral("3.04"), 10, 100).value, 30);
    EXPECT_EQ(ParseZoom(QStringLiteral("0.5"), 10, 100).errorKey, QStringLiteral("ids_outofrange"));
    EXPECT_EQ(ParseFocusSteps(QStringLiteral("12"), 0, 100).value, 12);
    // A fraction gets its own key here, since steps are whole numbers.
    EXPECT_EQ(ParseFocusSteps(QStringLiteral("1.5"), 0, 100).errorKey,
              QStringLiteral("ids_integerinvalid"));
    EXPECT_EQ(ParseFocusSteps(QStringLiteral("101"), 0, 100).errorKey,
              QStringLiteral("ids_outofrange"));
}

TEST(FocusValues, MotorStepsStayInsideTheRange)
{
    EXPECT_EQ(MotorStepTarget(995, 10, 0, 1000), 1000); // coarse "-" five below the top
    EXPECT_EQ(MotorStepTarget(4, -10, 0, 1000), 0);
    EXPECT_EQ(MotorStepTarget(500, -3, 0, 1000), 497);
}

TEST(FocusValues, RepeatPeriodFollowsTheKeyboardSpeed)
{
    // A higher speed setting means a shorter period: 400 ms is 2.5 repeats a second, 29 ms about
    // 34. The setting -1 falls back to 250 ms.
    EXPECT_EQ(RepeatPeriodMs(0), 400);
    EXPECT_EQ(RepeatPeriodMs(31), 29);
    EXPECT_EQ(RepeatPeriodMs(-1), 250);
}
