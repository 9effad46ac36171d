// The trigger panel's and sheet's rules: delays as text, the trigger exposure fields, the
// sequence count, the watchdog's wait and what a plan programs into the camera's sequencer.
#include "camerapane/TriggerRules.h"
#include "video/SequencerPlan.h"

#include <gtest/gtest.h>

TEST(TriggerRules, DelayTexts)
{
    const struct {
        uint32_t ms;
        const char* text;
    } cases[] = {
        {0, "0ms"},      {3600000 + 2 * 60000 + 3000 + 4, "1h2m3s4ms"},
        {3600000, "1h"}, {61000, "1m1s"},
        {999, "999ms"},  {3600000 + 5, "1h5ms"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDelay(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

TEST(TriggerRules, DelayDialogFields)
{
    EXPECT_EQ(
        ParseDelay(QStringLiteral("1.5"), QStringLiteral("2"), QStringLiteral("3")).milliseconds,
        92003u);
    EXPECT_EQ(ParseDelay(QString(), QString(), QString()).milliseconds, 0u);
    EXPECT_EQ(ParseDelay(QStringLiteral("1"), QStringLiteral("x"), QString()).invalidField, 1);
    // Milliseconds are a whole number.
    EXPECT_EQ(ParseDelay(QString(), QString(), QStringLiteral("1.5")).invalidField, 2);
}

TEST(TriggerRules, TriggerExposureFields)
{
    // 1 min 2 s 3.5 ms 4 us within a range up to two minutes.
    TriggerExposureParse r = ParseTriggerExposure(
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3.5"), QStringLiteral("4")}, 10,
        120000000);
    EXPECT_EQ(r.error, TriggerExposureParse::Error::None);
    EXPECT_EQ(r.value, 62003504u);
    // Empty fields count 0; out of range gives no value and says whether all were typed.
    r = ParseTriggerExposure({QString(), QString(), QStringLiteral("15"), QString()}, 10000, 20000);
    EXPECT_EQ(r.error, TriggerExposureParse::Error::None);
    EXPECT_EQ(r.value, 15000u);
    r = ParseTriggerExposure({QString(), QString(), QStringLiteral("5"), QString()}, 10000, 20000);
    EXPECT_EQ(r.error, TriggerExposureParse::Error::OutOfRange);
    EXPECT_FALSE(r.allDetailed); // the range message waits for all three fine fields
    r = ParseTriggerExposure(
        {QString(), QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("0")}, 10000, 20000);
    EXPECT_EQ(r.error, TriggerExposureParse::Error::OutOfRange);
    EXPECT_TRUE(r.allDetailed);
    EXPECT_EQ(r.value, 0u);
    // A field that is not a number is named; the microsecond field takes integers only.
    r = ParseTriggerExposure({QString(), QString(), QString(), QStringLiteral("1.5")}, 0, 0);
    EXPECT_EQ(r.error, TriggerExposureParse::Error::Invalid);
    EXPECT_EQ(r.invalidField, 3);
    // Without a known range any total is taken.
    r = ParseTriggerExposure({QString(), QStringLiteral("2"), QString(), QString()}, 0, 0);
    EXPECT_EQ(r.value, 2000000u);

    const TriggerExposureFields f = SplitTriggerExposure(62003504, true);
    EXPECT_EQ(f.minutes, QStringLiteral("1"));
    EXPECT_EQ(f.seconds, QStringLiteral("2"));
    EXPECT_EQ(f.milliseconds, QStringLiteral("3"));
    EXPECT_EQ(f.microseconds, QStringLiteral("504"));
    // Without the minute field the minutes fold into the seconds.
    EXPECT_TRUE(SplitTriggerExposure(62003504, false).minutes.isEmpty());
    EXPECT_EQ(SplitTriggerExposure(62003504, false).seconds, QStringLiteral("62"));
}

TEST(TriggerRules, SequenceCount)
{
    const struct {
        const char* text;
        SequenceCountParse::Error error;
        uint16_t value;
    } cases[] = {
        {"1", SequenceCountParse::Error::None, 1},
        {"65534", SequenceCountParse::Error::None, 65534},
        {"0", SequenceCountParse::Error::OutOfRange, 0},
        {"65535", SequenceCountParse::Error::OutOfRange, 0},
        {"", SequenceCountParse::Error::Invalid, 0},
        {"12a", SequenceCountParse::Error::Invalid, 0},
    };
    for (const auto& c : cases) {
        const SequenceCountParse r = ParseSequenceCount(QString::fromLatin1(c.text));
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.value, c.value) << c.text;
    }
}

TEST(TriggerRules, WatchdogWaitsTheLongerOfBothRules)
{
    // 100 ms exposure: 102 % plus 4 s = 4102 ms against 100 ms plus 8 s = 8100 ms.
    EXPECT_EQ(TriggerWatchdogTimeout(100000, 102, 4000, 8000), 8100);
    // 60 s exposure: 61.2 s plus 4 s = 65200 ms against 60 s plus 8 s = 68000 ms.
    EXPECT_EQ(TriggerWatchdogTimeout(60000000, 102, 4000, 8000), 68000);
    EXPECT_EQ(TriggerWatchdogTimeout(600000000, 102, 4000, 8000), 616000);
}

TEST(TriggerRules, SequencerProgramTakesNearestEarlierValues)
{
    // The worked example: (10000, 100, 0), (0, 0, 500), (20000, 0, 0).
    const std::vector<SequencerStep> steps = {{10000, 100, 0}, {0, 0, 500}, {20000, 0, 0}};
    const SequencerProgram p = ProgramSequencer(steps);
    EXPECT_EQ(p.firstExposure, 10000u);
    EXPECT_EQ(p.firstGain, 100u);
    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {52, 3}, {0x1000001, 10000}, {0x2000001, 100}, {0x1000002, 20000}, {0x2000002, 100},
    };
    EXPECT_EQ(p.options, expected);
    EXPECT_EQ(ProgramSequencer({}).options.size(), 1u);
}
