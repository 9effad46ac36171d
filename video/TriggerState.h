// TriggerState: the live camera's trigger settings as the trigger panel leaves them, read when
// the capture library reports a triggered frame.
#pragma once

#include <cstdint>

struct TriggerState {
    uint8_t mode = 0;       // 0 video, 1 software trigger, 2 external trigger
    int32_t secondary = 0;  // the panel's secondary trigger value
    bool ioTrigger = false; // the IO page's trigger flag
    uint32_t sequenceCounter = 0;
    // The run the saved triggered frames belong to: a Sequence starts a new one, and so does a
    // run whose saving failed once the user was told.
    uint32_t savedRun = 0;
};

// The program's one record (UI thread only).
TriggerState& TheTriggerState();

// A triggered frame is saved (rather than stepping a time-lapse) in external trigger mode, or
// with the secondary value 4 in software mode or with the IO trigger flag.
bool TriggeredFramesAreSaved(const TriggerState& t);
// Saved when the capture format is RAW (1) or the sequence mode is 2, and the queue has room.
bool SaveTriggeredFrame(int32_t formatIndex, int32_t seqMode, bool canQueue);

// The trigger mode a camera opens in: the stored mode in hidden mode (anything above 2 is video,
// external on a model without an external trigger is software), else video. modelFlags is the
// model record's flag word (0x100000: external trigger).
uint8_t OpeningTriggerMode(bool hiddenMode, int32_t stored, uint64_t modelFlags);
