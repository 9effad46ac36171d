// TriggerState: the program-wide record and the rules of a triggered frame.
#include "video/TriggerState.h"

// Hands out one trigger record, created on the first call and shared by reference, beside rules
// that decide from their arguments alone and change nothing.
TriggerState& TheTriggerState()
{
    static TriggerState state;
    return state;
}

bool TriggeredFramesAreSaved(const TriggerState& t)
{
    // The secondary value 4 does nothing by itself: in mode 0 it also needs ioTrigger.
    return t.mode == 2 || (t.secondary == 4 && (t.mode == 1 || t.ioTrigger));
}

bool SaveTriggeredFrame(int32_t formatIndex, int32_t seqMode, bool canQueue)
{
    return (seqMode == 2 || formatIndex == 1) && canQueue;
}

uint8_t OpeningTriggerMode(bool hiddenMode, int32_t stored, uint64_t modelFlags)
{
    constexpr uint64_t ExternalTriggerFlag = 0x100000;
    if (!hiddenMode || stored < 0 || stored > 2)
        return 0;
    // Stored values outside 0..2 are already gone, so only 2 needs the model's flag.
    if (stored == 2 && !(modelFlags & ExternalTriggerFlag))
        return 1;
    return uint8_t(stored);
}
