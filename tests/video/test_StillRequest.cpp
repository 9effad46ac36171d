// How long the live window waits for a still: ten seconds beyond twice the exposures it takes,
// however long they are, and never past the longest time a timer can be armed for.
#include "video/StillRequest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(StillRequest, TheWaitOutlastsTheStillsExposures)
{
    const struct {
        const char* what;
        uint64_t exposureUs;
        int32_t fields;
        uint32_t waitMs;
    } cases[] = {
        {"no exposure known", 0, 0, 10000},
        {"a short exposure", 90909, 1, 10180},
        {"five seconds", 5000000, 1, 20000},
        {"five seconds in three fields", 5000000, 3, 40000},
        {"a field count of none counts one", 5000000, -2, 20000},
        {"an hour", 3600000000ull, 1, 7210000},
        {"beyond any timer", std::numeric_limits<uint64_t>::max(), 1000, 2147483647u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StillWaitMilliseconds(c.exposureUs, c.fields), c.waitMs) << c.what;
}
