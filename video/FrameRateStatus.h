// FrameRateStatus: the text of the live window's frame-rate pane, with the progress of a trigger
// plan or camera sequence while one runs.
#pragma once

#include <QString>

#include <cstdint>

struct FrameRateStatusInput {
    QString rate;                // the capture library's frame-rate text (C notation: "25.0")
    QString count;               // and its frame-count text
    uint8_t triggerMode = 0;     // 0 video, 1 software trigger, 2 external trigger
    int32_t triggerSubMode = 0;  // 4: frames follow a plan or sequence
    bool triggerMix = false;     // software trigger always enabled
    int32_t sequencerMode = 0;   // 1 plan, 2 camera sequencer
    uint32_t framesReceived = 0; // triggered frames so far
    uint32_t planTotal = 0;      // frames the plan is to deliver
};

struct FrameRateStatusLabels {
    QString frameRate, frame, plan, sequencer;
};

// Whether the pane shows plan progress rather than the plain rate.
bool FrameRatePlanMode(const FrameRateStatusInput& in);

QString FormatFrameRateStatus(const FrameRateStatusInput& in, const FrameRateStatusLabels& labels);
