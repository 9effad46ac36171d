// TriggerState: the program-wide record and the rules of a triggered frame.
#include "video/TriggerState.h"

TriggerState& TheTriggerState()
{
    static TriggerState state;
    return state;
}

bool TriggeredFramesAreSaved(const TriggerState& t)
{
    return t.mode == 2 || (t.secondary == 4 && (t.mode == 1 || t.ioTrigger));
}

bool SaveTriggeredFrame(int32_t formatIndex, int32_t seqMode, bool canQueue)
{
    return (seqMode == 2 || formatIndex == 1) && canQueue;
}
