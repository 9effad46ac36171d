// Exposure-time texts and the number parsing of the value dialogs.
#include "camerapane/ExposureTimeText.h"

#include <gtest/gtest.h>

// Checks how microsecond counts become text and how typed numbers are read back. The display form
// drops parts that are zero, while the fixed form keeps three decimals and pads the fields after
// an hour. The two parsers differ on empty input: the 16-bit one takes it as 0, the decimal one
// reports it as a state of its own.
TEST(ExposureTimeText, DisplayTexts)
{
    // Exactly one minute is still written in milliseconds; 90 s is split. The largest uint32_t
    // splits into 3600 s, 11 * 60 s, 34 s and a rest of 967295 µs, shown as 967.295ms.
    const struct {
        uint32_t us;
        const char* text;
    } cases[] = {
        {0, "0ms"},
        {350, "0.35ms"},
        {12345, "12.345ms"},
        {20000, "20ms"},
        {60000000, "60000ms"},
        {90000000, "1m30s"},
        {90500000, "1m30s500ms"},
        {90000500, "1m30s0.5ms"},
        {3600000000u, "1h"},
        {4294967295u, "1h11m34s967.295ms"},
        {120000000, "2m"},
        {3600001000u, "1h1ms"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatExposureTime(c.us), QString::fromLatin1(c.text)) << c.us;
}

TEST(ExposureTimeText, FixedFieldTexts)
{
    const struct {
        uint32_t us;
        const char* text;
    } cases[] = {
        {350, "0.350ms"},
        {90500000, "1m30s500.000ms"},
        {3600000000u, "1h00m00s000.000ms"},
        {60000000, "60000.000ms"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatExposureTimeFixed(c.us), QString::fromLatin1(c.text)) << c.us;
}

TEST(ExposureTimeText, SixteenBitFieldsRefuseWhatDoesNotFit)
{
    UShortParse p = ParseUShortText(QStringLiteral(" 1600 "), 10);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.value, 1600);
    p = ParseUShortText(QString(), 10);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.value, 0);
    // 70000 does not become its low 16 bits (4464): it is refused as too large.
    p = ParseUShortText(QStringLiteral("70000"), 10);
    EXPECT_FALSE(p.ok);
    EXPECT_TRUE(p.outOfRange);
    // Both flags false means the text is no number, which lets a caller choose another message
    // than for a number that is too large.
    p = ParseUShortText(QStringLiteral("12x"), 10);
    EXPECT_FALSE(p.ok);
    EXPECT_FALSE(p.outOfRange);
    p = ParseUShortText(QStringLiteral("-5"), 10);
    EXPECT_FALSE(p.ok);
}

TEST(ExposureTimeText, DecimalFieldsTellEmptyFromInvalid)
{
    // One variable serves all calls, so its value is checked only right after the call that
    // reports Ok.
    double v = 0;
    EXPECT_EQ(ParseDoubleText(QStringLiteral("  "), v), NumberTextState::Empty);
    EXPECT_EQ(ParseDoubleText(QStringLiteral("0.1"), v), NumberTextState::Ok);
    EXPECT_DOUBLE_EQ(v, 0.1);
    EXPECT_EQ(ParseDoubleText(QStringLiteral("1,5"), v), NumberTextState::Invalid);
    EXPECT_EQ(ParseDoubleText(QStringLiteral("abc"), v), NumberTextState::Invalid);
}
