// FieldCorrection: the status codes of flat-field and dark-field correction.
#include "sdk/api/pipebind/FieldCorrection.h"

#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"

#include <algorithm>

namespace pelmora {

// Switches one kind of field correction through a state shared with the pipeline, holding its
// mutex while touching it. FieldCorrectionOnce clears the sums and arms an accumulation over
// framesToAverage frames, taking 1 when none was set. SetFieldCorrectionStatus sets that number,
// turns correction on or off, or drops the table.
HRESULT FieldCorrectionOnce(FieldCorrectionState* s) {
    if (s == nullptr)
        return HrUnexpected;
    std::lock_guard lock(s->mutex);
    if (s->framesToAverage == 0)
        s->framesToAverage = 1;
    s->framesAccumulated = 0;
    std::fill(s->accumulation.begin(), s->accumulation.end(), 0u);
    s->accumulating = true;
    return HrOk;
}

HRESULT SetFieldCorrectionStatus(FieldCorrectionState* s, int32_t code, const char* logName) {
    if (TraceOn())
        LogPrintf("%s: %d", logName ? logName : "SetFieldCorrectionStatus", code);
    if (s == nullptr)
        return HrUnexpected;
    const auto u = static_cast<uint32_t>(code);
    std::function<void()> report;
    {
        std::lock_guard lock(s->mutex);
        if (code == -1) {
            // With no table to drop, nothing changes and no report is sent.
            if (!s->tablePresent)
                return HrFalse;
            s->enabled = false;
            s->tablePresent = false;
            s->framesToAverage = 0;
            s->framesAccumulated = 0;
            // Copied under the lock so that it can be called once the lock is gone.
            report = s->finished;
        } else if (code == 0) {
            s->enabled = false;
        } else if (code == 1) {
            if (!s->tablePresent)
                return HrUnexpected;
            // The 0xFF top byte marks a frame count: 0xFF000010 sets 16. The code -1 has that top
            // byte too, but it is handled above.
            s->enabled = true;
        } else if ((u >> 24) == 0xFF && (u & 0xFFFFFF) >= 1 && (u & 0xFFFFFF) <= 255) {
            s->framesToAverage = static_cast<uint8_t>(u & 0xFF);
        } else {
            return HrInvalidArg;
        }
    }
    // Reported after the lock is released, so the report may look at the state.
    if (report)
        report();
    return HrOk;
}

} // namespace pelmora
