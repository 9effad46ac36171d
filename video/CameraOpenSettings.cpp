// CameraOpenSettings: feature probes and auto-exposure writes when an SDK camera opens.
#include "video/CameraOpenSettings.h"

#include <algorithm>

namespace {

// Probes what an opened camera supports, then writes the auto-exposure settings to it. Everything
// goes through a table of calls, each tested before use, so an absent one skips its step and
// leaves the matching result flag false. A null camera returns the default result before any call
// is made.
constexpr int32_t NotImplemented = int32_t(0x80004001u); // E_NOTIMPL
constexpr uint32_t IoExposureActive = 47;
constexpr int32_t AstronomyHz = 2;

// An option the camera answers for with anything but "not implemented".
bool Answers(void* camera, const CameraOpenCalls& calls, uint32_t option)
{
    // Any other error code still counts as support; only the missing feature itself reports
    // NotImplemented.
    return calls.getOption && calls.getOption(camera, option, nullptr) != NotImplemented;
}

} // namespace

CameraOpenResult ApplyCameraOpenSettings(void* camera, const CameraOpenCalls& calls,
                                         const CameraOpenInput& input)
{
    CameraOpenResult r;
    if (!camera)
        return r;
    // Stricter than Answers: any negative code means no ROI support.
    r.roiSupported = calls.getRoi && calls.getRoi(camera, nullptr, nullptr, nullptr, nullptr) >= 0;

    r.sequencerSupported = Answers(camera, calls, CameraOpenOption::SequencerOnOff);
    if (r.sequencerSupported) {
        r.uartEnable = input.uartEnable != 0;
        // Clamped before narrowing: -1 becomes 0 and 7 becomes 4.
        r.uartBaudrate = uint8_t(std::clamp(input.uartBaudrate, 0, 4));
        r.uartLinemode = input.uartLinemode != 0;
    }

    // Needs at least one I/O line and any one of the trigger flags.
    if (input.ioLineCount != 0 && (input.modelFlags & ModelTriggerFlags) != 0) {
        r.globalResetSupported = Answers(camera, calls, CameraOpenOption::GlobalResetMode);
        r.ioControl47Supported = calls.ioControl && calls.ioControl(camera, 0, IoExposureActive, 0,
                                                                    nullptr) != NotImplemented;
    }

    // The setting is in milliseconds; the camera takes microseconds. A gain beyond the call's
    // range is its largest value.
    if (calls.putMaxAutoExpoTimeAGain) {
        // Widened before multiplying: 5000000 ms is 5000000000 us, which is then capped at
        // 4294967295 instead of wrapping to 705032704.
        const uint64_t timeUs = uint64_t(input.aeMaxExpTimeMs) * 1000;
        calls.putMaxAutoExpoTimeAGain(camera, uint32_t(std::min<uint64_t>(timeUs, UINT32_MAX)),
                                      uint16_t(std::min<uint32_t>(input.aeMaxGain, UINT16_MAX)));
    }
    if (calls.putOption) {
        calls.putOption(camera, CameraOpenOption::AutoExposurePolicy,
                        int32_t(input.autoExpoPolicy));
        calls.putOption(camera, CameraOpenOption::AutoExposureThreshold,
                        int32_t(input.aeThreshold));
    }

    int16_t tenths = 0;
    // Only the return code matters; the reading is dropped.
    r.hasTemperature = calls.getTemperature && calls.getTemperature(camera, &tenths) == 0;
    if (input.astronomy && calls.putHz)
        calls.putHz(camera, AstronomyHz);
    return r;
}
