// The frame-rate pane: the plain rate, and the progress of a plan or camera sequence.
#include "video/FrameRateStatus.h"

#include "tests/platform/i18n/ScopedDecimalSeparator.h"

#include <gtest/gtest.h>

TEST(FrameRateStatus, PlainRateOrPlanProgressByTriggerModeAndSequencerMode)
{
    const FrameRateStatusLabels labels{"Rate", "Frame", "Plan", "Seq"};
    const struct {
        const char* what;
        uint8_t mode;
        int32_t subMode;
        bool mix;
        int32_t seqMode;
        const char* rate;
        const char* count;
        const char* text;
    } cases[] = {
        {"video", 0, 0, false, 1, "25.0", "120", "Rate: 25.0; Frame: 120"},
        {"video, no count yet", 0, 0, false, 1, "25.0", "", ""},
        {"software trigger, other sub-mode", 1, 3, false, 1, "2.0", "7", "Rate: 2.0; Frame: 7"},
        {"external trigger without mix", 2, 4, false, 1, "2.0", "7", "Rate: 2.0; Frame: 7"},
        {"plan in software trigger", 1, 4, false, 1, "2.0", "7", "Plan: 3/5; Rate: 2.0; Frame: 7"},
        {"plan, rate missing", 1, 4, false, 1, "", "7", "Plan: 3/5"},
        {"camera sequencer", 1, 4, false, 2, "2.0", "7", "Seq: 3/5; Rate: 2.0; Frame: 7"},
        // The plan's name only shows for software trigger; with the mix switch in external
        // trigger the count stands alone.
        {"plan with mix in external trigger", 2, 4, true, 1, "2.0", "7",
         "3/5; Rate: 2.0; Frame: 7"},
        {"sequencer with mix", 2, 4, true, 2, "", "", "Seq: 3/5"},
        {"disabled plan", 1, 4, false, 0, "2.0", "7", "3/5; Rate: 2.0; Frame: 7"},
    };
    for (const auto& c : cases) {
        FrameRateStatusInput in;
        in.triggerMode = c.mode;
        in.triggerSubMode = c.subMode;
        in.triggerMix = c.mix;
        in.sequencerMode = c.seqMode;
        in.rate = QString::fromLatin1(c.rate);
        in.count = QString::fromLatin1(c.count);
        in.framesReceived = 3;
        in.planTotal = 5;
        EXPECT_EQ(FormatFrameRateStatus(in, labels), QString::fromLatin1(c.text)) << c.what;
    }
}

// The library's rate is written with a point whatever the process's locale (which the program
// keeps at "C"); under a decimal comma the pane shows it with the comma, as every other number.
TEST(FrameRateStatus, TheRateIsShownInTheUsersNotation)
{
    const FrameRateStatusLabels labels{"Rate", "Frame", "Plan", "Seq"};
    FrameRateStatusInput in;
    in.rate = QStringLiteral("25.0");
    in.count = QStringLiteral("120");
    {
        ScopedDecimalSeparator comma(u',');
        EXPECT_EQ(FormatFrameRateStatus(in, labels), QStringLiteral("Rate: 25,0; Frame: 120"));
    }
    EXPECT_EQ(FormatFrameRateStatus(in, labels), QStringLiteral("Rate: 25.0; Frame: 120"));
}
