// The rules of the trigger panel and the trigger sheet that need no widgets: the trigger-mode
// exposure typed as minutes, seconds, milliseconds and microseconds, the sequence count, the
// re-trigger watchdog, the camera options a sequencer plan becomes, and plan delays as text.
#pragma once

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

struct SequencerStep;

// The four trigger exposure fields (m, s, ms decimal numbers, us an unsigned integer; empty
// counts 0).
struct TriggerExposureFields {
    QString minutes, seconds, milliseconds, microseconds;
};
struct TriggerExposureParse {
    enum class Error { None, Invalid, OutOfRange };
    Error error = Error::None;
    int invalidField = -1;    // 0..3: the field that is not a number
    uint64_t total = 0;       // microseconds as typed (also when out of range)
    uint32_t value = 0;       // the usable exposure, 0 when there is none
    bool allDetailed = false; // s, ms and us all typed (the range message is shown only then)
};
// With a known range (max > 0) a total outside [min, max] gives no value.
TriggerExposureParse ParseTriggerExposure(const TriggerExposureFields& fields, uint32_t min,
                                          uint32_t max);
// The fields showing a time; the minute field stays empty when minutes are not offered (the
// longest exposure is under a minute) and the minutes then fold into the seconds.
TriggerExposureFields SplitTriggerExposure(uint32_t microseconds, bool minutesShown);

// The Sequence count edit: an integer 1..65534.
struct SequenceCountParse {
    enum class Error { None, Invalid, OutOfRange };
    Error error = Error::None;
    uint16_t value = 0;
};
SequenceCountParse ParseSequenceCount(const QString& text);

// The watchdog's wait before it triggers again (milliseconds) for an exposure in microseconds
// and the camera's timing (percent, add-on ms, minimum extra ms).
int64_t TriggerWatchdogTimeout(uint32_t exposureUs, int32_t percent, int32_t addMs,
                               int32_t minExtraMs);

// Camera option numbers of the sequencer.
namespace TriggerOption {
inline constexpr uint32_t Trigger = 11;
inline constexpr uint32_t SequencerOnOff = 51;
inline constexpr uint32_t SequencerNumber = 52;
inline constexpr uint32_t SequencerExpoTime = 0x1000000;
inline constexpr uint32_t SequencerExpoGain = 0x2000000;
} // namespace TriggerOption

// What the camera's own sequencer gets for a plan: the first step's exposure (the trigger-mode
// exposure) and gain, the step count, and for every later step i the exposure and gain options
// with the nearest non-zero value at or before i. Zero first values are not sent.
struct SequencerProgram {
    uint32_t firstExposure = 0;
    uint32_t firstGain = 0;
    std::vector<std::pair<uint32_t, int32_t>> options; // (option, value) in order
};
SequencerProgram ProgramSequencer(const std::vector<SequencerStep>& steps);

// A plan delay as text: "1h2m3s4ms", "1m1s", "0ms".
QString FormatDelay(uint32_t milliseconds);
// The delay dialog: minutes and seconds as decimal fractions, milliseconds an unsigned
// integer (empty counts 0); the field index that is not a number, or -1 with the total.
struct DelayParse {
    int invalidField = -1;
    uint32_t milliseconds = 0;
};
DelayParse ParseDelay(const QString& minutes, const QString& seconds, const QString& ms);
