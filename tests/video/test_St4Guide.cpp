// The ST4 dialog's pulse duration: as stored and as typed.
#include "video/St4Guide.h"

#include <gtest/gtest.h>

TEST(St4Guide, StoredDurationIsClamped)
{
    EXPECT_EQ(St4DurationFromProfile(50), 100u);
    // Negative values clamp low, so the comparison has to be signed: -1 taken as unsigned would be
    // huge and give 60000.
    EXPECT_EQ(St4DurationFromProfile(-1), 100u);
    EXPECT_EQ(St4DurationFromProfile(2000), 2000u);
    EXPECT_EQ(St4DurationFromProfile(70000), 60000u);
}

TEST(St4Guide, TypedDuration)
{
    // Typed values are refused, not clamped: 99 gives no value here but would be raised to 100
    // when stored. Spaces around the number are accepted.
    const struct {
        const char* text;
        int64_t value; // -1: refused
    } cases[] = {
        {"100", 100}, {"60000", 60000}, {" 250 ", 250}, {"99", -1},   {"60001", -1},
        {"", -1},     {"abc", -1},      {"12x", -1},    {"-150", -1}, {"1e3", -1},
    };
    for (const auto& c : cases) {
        const std::optional<uint32_t> v = ParseSt4Duration(QString::fromLatin1(c.text));
        if (c.value < 0)
            EXPECT_FALSE(v) << c.text;
        else
            EXPECT_EQ(v.value_or(0), uint32_t(c.value)) << c.text;
    }
}
