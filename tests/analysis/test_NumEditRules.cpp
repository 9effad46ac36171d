// Numeric edit rules: validation codes, decimals, formats, steps and the spin's position.
#include "analysis/NumEditRules.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"

#include <gtest/gtest.h>

#include <cfloat>

TEST(NumEditRules, ValidationCodes)
{
    struct Case {
        const char* text;
        int32_t code;
    };
    // Each text is checked against the range 0 to 10. A space on either side is accepted, "--"
    // does not count as a lone sign, and "nan" is refused although common float parsers read it.
    const Case cases[] = {
        {"1.25", NUM_VALID},       {" 3", NUM_VALID},        {"3 ", NUM_VALID},
        {"-", NUM_LONE_SIGN},      {"+", NUM_LONE_SIGN},     {"5x", NUM_NOT_A_NUMBER},
        {"", NUM_NOT_A_NUMBER},    {"x", NUM_NOT_A_NUMBER},  {"--", NUM_NOT_A_NUMBER},
        {"nan", NUM_NOT_A_NUMBER}, {"11", NUM_OUT_OF_RANGE}, {"-0.5", NUM_OUT_OF_RANGE},
    };
    // The text is streamed into the message because all cases share one check.
    for (const Case& c : cases)
        EXPECT_EQ(ValidateNumberText(c.text, 0, 10), c.code) << c.text;
    float v = 0;
    EXPECT_EQ(ValidateNumberText("7.5", 0, 10, &v), NUM_VALID);
    EXPECT_FLOAT_EQ(v, 7.5f);
    EXPECT_EQ(NumValidationMessage(NUM_NOT_A_NUMBER), "Characters must be a number.\n");
    EXPECT_EQ(NumValidationMessage(NUM_OUT_OF_RANGE), "Given value is out of range.\n");
    // A lone sign is invalid but has no message, unlike the other two codes.
    EXPECT_EQ(NumValidationMessage(NUM_LONE_SIGN), "");
}

TEST(NumEditRules, CommaNotationTypedBothWays)
{
    // The comma stays the decimal separator for the checks that follow, so it must be set before
    // them.
    const ScopedDecimalSeparator german(u',');
    float v = 0;
    EXPECT_EQ(ValidateNumberText("7,5", 0, 10, &v), NUM_VALID);
    EXPECT_FLOAT_EQ(v, 7.5f);
    EXPECT_EQ(ValidateNumberText("7.5", 0, 10, &v), NUM_VALID);
    EXPECT_FLOAT_EQ(v, 7.5f);
    // Never a thousand and never 1.234 to a reader who groups with points.
    EXPECT_EQ(ValidateNumberText("1.234", 0, 2000), NUM_NOT_A_NUMBER);
    EXPECT_EQ(FormatNumber(3, 2), "3,00");
    EXPECT_EQ(GrowDecimals(0, 1.25f), 2);
}

TEST(NumEditRules, DecimalsOnlyGrow)
{
    EXPECT_EQ(GrowDecimals(0, 1.25f), 2);
    // The first argument is a floor: 3.0 needs no decimals, yet the 2 already shown stay.
    EXPECT_EQ(GrowDecimals(2, 3.0f), 2);
    EXPECT_EQ(GrowDecimals(0, 0.0999f), 4);
    EXPECT_EQ(GrowDecimals(1, 1e-7f), 1); // "%G" writes an exponent, no point
    EXPECT_EQ(NumFormatString(2), "%.2f");
    EXPECT_EQ(FormatNumber(3, 2), "3.00");
}

TEST(NumEditRules, StepsStayInRange)
{
    // 0.095 + 0.01 = 0.105 passes the upper bound and stops at 0.0999; 0.005 - 0.01 falls below
    // zero and stops at 0. The second argument counts steps: 1 + 3 × 0.5 = 2.5.
    EXPECT_FLOAT_EQ(NumChangeBy(0.095f, 1, 0.01f, 0, 0.0999f), 0.0999f);
    EXPECT_FLOAT_EQ(NumChangeBy(0.005f, -1, 0.01f, 0, 0.0999f), 0.0f);
    EXPECT_FLOAT_EQ(NumChangeBy(1, 3, 0.5f, -FLT_MAX, FLT_MAX), 2.5f);
    // At either end the position goes back to 50, which leaves room to step both ways; 50 and 500
    // are kept.
    EXPECT_EQ(NumSpinPosition(50, 1), 50);
    EXPECT_EQ(NumSpinPosition(1, 1), 50);   // at the bottom end
    EXPECT_EQ(NumSpinPosition(999, 1), 50); // at the top end
    EXPECT_EQ(NumSpinPosition(500, 1), 500);
}
