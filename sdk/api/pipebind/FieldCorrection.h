// FieldCorrection: switching flat-field and dark-field correction and starting their accumulation.
#pragma once

#include "sdk/platform/HResult.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace pelmora {

// The state of one kind (flat field or dark field) that the pipeline owns and
// its fill thread accumulates into under the mutex.
struct FieldCorrectionState {
    std::mutex mutex;
    bool enabled = false;
    bool accumulating = false;
    bool tablePresent = false;
    uint8_t framesToAverage = 0;
    uint8_t framesAccumulated = 0;
    std::vector<uint32_t> accumulation; // empty until the pipeline sizes it
    std::function<void()> finished;     // end-of-kind report to the camera object
};

// Starts one accumulation; E_UNEXPECTED without a pipeline (null state).
HRESULT FieldCorrectionOnce(FieldCorrectionState* state);

// The status codes of the FFC and DFC options: -1 drops the table, 0 switches
// correction off, 1 on (E_UNEXPECTED without a table), 0xFF0000nn sets nn
// (1..255) frames to average; anything else is E_INVALIDARG. logName names the
// caller in the log line.
HRESULT SetFieldCorrectionStatus(FieldCorrectionState* state, int32_t code, const char* logName);

} // namespace pelmora
