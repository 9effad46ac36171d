// The transparency the watermark dialog opens with, from the profile's value.
#include "view/wnd/WatermarkDlg.h"

#include <gtest/gtest.h>

TEST(WatermarkTransparency, LowByteOfTheProfileAtMost99)
{
    const std::pair<int32_t, int32_t> cases[] = {
        {50, 50}, {0, 0}, {99, 99}, {100, 99}, {150, 99}, {255, 99}, {256, 0}, {300, 44},
    };
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(WatermarkTransparency(stored), shown) << stored;
}
