// The cooling panel's values: typed targets in either unit, their display, the power read-out
// and the caption's unit.
#include "camerapane/CoolingValues.h"

#include <gtest/gtest.h>

namespace {
using State = TecTargetInput::State;
}

// Each text goes through ParseTecTarget, and the state is compared first. The limits hold for the
// value already cut to whole tenths: -22.1 °F is (-22.1 - 32) / 1.8 = -30.06 °C, cut to -300 and
// accepted, while -22.2 °F gives -301 and is refused. The 1e300 rows need the range decided before
// any conversion to int32_t, which is undefined for a double that large.
TEST(TecTarget, TypedTextBecomesTenthsOfADegreeCelsiusOrIsRefused)
{
    const struct {
        const char* text;
        bool celsius;
        State state;
        int32_t tenths;
    } cases[] = {
        // Fahrenheit: truncation toward zero keeps -22.1 inside, -22.2 and 104.2 fall out.
        {"32", false, State::Ok, 0},
        {"-22", false, State::Ok, -300},
        {"-22.1", false, State::Ok, -300},
        {"-22.2", false, State::OutOfRange, 0},
        {"104", false, State::Ok, 400},
        {"104.2", false, State::OutOfRange, 0},
        {"50", false, State::Ok, 100},
        // Celsius.
        {"12.34", true, State::Ok, 123},
        {"-30.05", true, State::Ok, -300},
        {"-30.1", true, State::OutOfRange, 0},
        {"40.1", true, State::OutOfRange, 0},
        {"40", true, State::Ok, 400},
        {"  -5 ", true, State::Ok, -50},
        {"-0.09", true, State::Ok, 0},
        // Nothing typed, not a number, or a number that names no temperature.
        {"", true, State::Empty, 0},
        {"   ", false, State::Empty, 0},
        {"12a", true, State::Invalid, 0},
        {"1,5", true, State::Invalid, 0},
        {"nan", true, State::Invalid, 0},
        {"inf", false, State::Invalid, 0},
        {"1e300", true, State::OutOfRange, 0},
        {"-1e300", false, State::OutOfRange, 0},
    };
    for (const auto& c : cases) {
        const TecTargetInput r = ParseTecTarget(QString::fromUtf8(c.text), c.celsius);
        EXPECT_EQ(r.state, c.state) << c.text << (c.celsius ? " C" : " F");
        // Tenths count for accepted texts only; the 0 in the refused rows is a filler that is not
        // compared.
        if (c.state == State::Ok) {
            EXPECT_EQ(r.tenths, c.tenths) << c.text << (c.celsius ? " C" : " F");
        }
    }
}

TEST(TecTarget, LimitsAndDisplayInTheUsersUnit)
{
    // The Celsius limits must be exact. The Fahrenheit ones may differ by a few units of rounding,
    // because 1.8 has no exact binary form.
    EXPECT_EQ(TecLimitLow(true), -30.0);
    EXPECT_EQ(TecLimitHigh(true), 40.0);
    EXPECT_DOUBLE_EQ(TecLimitLow(false), -22.0);
    EXPECT_DOUBLE_EQ(TecLimitHigh(false), 104.0);
    // The -5 row guards the sign: whole-number division makes -5 / 10 zero and would lose the
    // minus. In Fahrenheit, 250 tenths is 25.0 * 1.8 + 32 = 77.0.
    const struct {
        int32_t tenths;
        bool celsius;
        const char* text;
    } cases[] = {{-100, true, "-10.0"}, {123, true, "12.3"}, {0, false, "32.0"},
                 {-300, false, "-22.0"}, {400, false, "104.0"}, {-5, true, "-0.5"},
                 {250, false, "77.0"}};
    for (const auto& c : cases)
        EXPECT_EQ(TecTargetText(c.tenths, c.celsius), QString::fromLatin1(c.text)) << c.tenths;
}

TEST(TecPower, ShareOfTheHighestVoltageCappedAtAll)
{
    const struct {
        int32_t voltage, maximum;
        const char* text; // null: the read-out is left as it was
    } cases[] = {{30, 60, "50.0%"}, {61, 61, "100.0%"}, {80, 61, "100.0%"}, {0, 61, "0.0%"},
                 {1, 3, "33.3%"},   {10, 0, nullptr},   {10, -4, nullptr}};
    for (const auto& c : cases) {
        const std::optional<QString> text = TecPowerText(c.voltage, c.maximum);
        // A maximum of zero or less gives no share, so the result must be an empty optional, not
        // "0.0%".
        if (!c.text) {
            EXPECT_FALSE(text) << c.voltage << "/" << c.maximum;
        } else {
            // value_or turns a missing text into a failed comparison instead of reading an empty
            // optional.
            EXPECT_EQ(text.value_or(QString()), QString::fromLatin1(c.text))
                << c.voltage << "/" << c.maximum;
        }
    }
}

TEST(TecCaption, UnitGoesBeforeTheLastColon)
{
    const QString c = QStringLiteral("°C"), f = QStringLiteral("°F");
    EXPECT_EQ(CaptionWithUnit("Target Temperature:", c), QStringLiteral("Target Temperature(°C):"));
    // Two colons tell the last from the first; a search from the front would give "Ziel(°F):
    // Temperatur:". The next caption has no colon and gets no unit at all.
    EXPECT_EQ(CaptionWithUnit("Ziel: Temperatur:", f), QStringLiteral("Ziel: Temperatur(°F):"));
    EXPECT_EQ(CaptionWithUnit("Target", c), QStringLiteral("Target"));
}
