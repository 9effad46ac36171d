// The capture status pane's texts for recordings, batch waits and time-lapse series.
#include "video/CaptureStatusText.h"
#include "video/TimeLapseSettings.h"

#include <gtest/gtest.h>

namespace {

// Each test passes plain numbers and the short labels built here to a formatter and compares the
// whole returned string, so separators, zero padding and rounding are pinned along with the
// values. Since the labels all differ, a swapped one shows up in the mismatch. The formatters get
// their input as arguments, so no capture has to run and the tests don't depend on their order.
CaptureStatusLabels Words()
{
    CaptureStatusLabels l;
    l.record = QStringLiteral("REC");
    l.batchRecord = QStringLiteral("BATCH");
    l.time = QStringLiteral("T");
    l.frame = QStringLiteral("F");
    l.file = QStringLiteral("FILE");
    l.free = QStringLiteral("FREE");
    l.autoCapture = QStringLiteral("AUTO");
    return l;
}

} // namespace

TEST(CaptureStatusText, RecordingTimesFramesAndBatchPrefix)
{
    // The limit picks the layout of both times: 45 s keeps plain seconds, 120 s gives 01:15/02:00,
    // and 7200 s turns 30 s elapsed into 00:00:30. Rows without the last two values keep the REC
    // prefix.
    struct Case {
        RecordingStatus s;
        const char* text;
    } cases[] = {
        // 75 s of a 120 s limit, 30 of 45, 30 of 2 h.
        {{75, 120, 900, 0, 12.5, 3.24}, "REC: T=01:15/02:00; F=900; FILE=12.5M; FREE=3.2G"},
        {{30, 45, 300, 1000, 1.0, 2.0}, "REC: T=30/45; F=300/1000; FILE=1.0M; FREE=2.0G"},
        {{30, 45, 300, 0, 1.0, 2.0}, "REC: T=30/45; F=300;FILE=1.0M; FREE=2.0G"},
        {{30, 7200, 5, 0, 0.5, 9.0}, "REC: T=00:00:30/02:00:00; F=5; FILE=0.5M; FREE=9.0G"},
        // No time limit: minutes and seconds, hours from an hour on; no frames, no frame part.
        {{61, 0, 12, 0, 2.0, 1.0}, "REC: T=01:01; F=12; FILE=2.0M; FREE=1.0G"},
        {{61, 0, 0, 0, 2.0, 1.0}, "REC: T=01:01; FILE=2.0M; FREE=1.0G"},
        {{3725, 0, 7, 10, 2.0, 1.0}, "REC: T=01:02:05; F=7/10; FILE=2.0M; FREE=1.0G"},
        {{3725, 0, 0, 0, 2.0, 1.0}, "REC: T=01:02:05; FILE=2.0M; FREE=1.0G"},
        // In a batch the frames are always shown, after the batch position.
        {{30, 45, 0, 0, 1.0, 2.0, 2, 5}, "BATCH: 2/5; T=30/45; F=0; FILE=1.0M; FREE=2.0G"},
        {{61, 0, 0, 0, 1.0, 2.0, 1, 3}, "BATCH: 1/3; T=01:01; F=0; FILE=1.0M; FREE=2.0G"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatRecordingStatus(c.s, Words()).toStdString(), c.text);
}

TEST(CaptureStatusText, BatchWaitShowsRecordingsDoneAndTheWaitUpToTheInterval)
{
    EXPECT_EQ(FormatBatchWaitStatus(2, 5, 7, 30, 1.5, Words()).toStdString(),
              "BATCH: 2/5; T=07/30; FREE=1.5G");
    // A wait longer than its interval is held at the interval, so 90 s of 30 s reads 30/30.
    EXPECT_EQ(FormatBatchWaitStatus(2, 5, 90, 30, 1.5, Words()).toStdString(),
              "BATCH: 2/5; T=30/30; FREE=1.5G");
    EXPECT_EQ(FormatBatchWaitStatus(1, 2, 75, 120, 0.0, Words()).toStdString(),
              "BATCH: 1/2; T=01:15/02:00; FREE=0.0G");
}

TEST(CaptureStatusText, TimeLapseCountsAndAviFile)
{
    EXPECT_EQ(FormatTimeLapseStatus(3, 10, Words()).toStdString(), "AUTO: 3/10");
    // With TimeLapseOpenCount as the total, the slash and the total are left out.
    EXPECT_EQ(FormatTimeLapseStatus(3, TimeLapseOpenCount, Words()).toStdString(), "AUTO: 3");
    // Passing true puts the separator in front, so the text can follow another one.
    EXPECT_EQ(FormatAviFileStatus(1.24, 3.0, Words(), true).toStdString(),
              "; FILE: 1.2M; FREE: 3.0G");
    EXPECT_EQ(FormatAviFileStatus(1.5, 3.0, Words(), false).toStdString(),
              "FILE: 1.5M; FREE: 3.0G");
}
