// The trigger panel's and sheet's rules.
#include "camerapane/TriggerRules.h"

#include "camerapane/ExposureTimeText.h"
#include "video/SequencerPlan.h"

#include <algorithm>
#include <cmath>

namespace {

// A decimal field: empty counts 0.
bool ReadDecimal(const QString& text, double& value)
{
    value = 0;
    const NumberTextState s = ParseDoubleText(text, value);
    if (s == NumberTextState::Empty) {
        value = 0;
        return true;
    }
    // Negative and infinite numbers are refused just like text that is no number; NaN already
    // fails the comparison with 0.
    return s == NumberTextState::Ok && value >= 0 && std::isfinite(value);
}

bool ReadUnsigned(const QString& text, uint64_t& value)
{
    value = 0;
    const NumberTextState s = ParseULongText(text, value);
    if (s == NumberTextState::Empty) {
        value = 0;
        return true;
    }
    return s == NumberTextState::Ok;
}

} // namespace

TriggerExposureParse ParseTriggerExposure(const TriggerExposureFields& f, uint32_t min,
                                          uint32_t max)
{
    TriggerExposureParse r;
    double m = 0, s = 0, ms = 0;
    uint64_t us = 0;
    // The chain stops at the first bad field, so with several bad ones the largest unit is
    // reported.
    if (!ReadDecimal(f.minutes, m))
        r.invalidField = 0;
    else if (!ReadDecimal(f.seconds, s))
        r.invalidField = 1;
    else if (!ReadDecimal(f.milliseconds, ms))
        r.invalidField = 2;
    else if (!ReadUnsigned(f.microseconds, us))
        r.invalidField = 3;
    if (r.invalidField >= 0) {
        r.error = TriggerExposureParse::Error::Invalid;
        return r;
    }
    // Doubles let fractions carry into smaller units: 1.5 minutes and 2.5 ms give 90000000 + 2500
    // = 90002500 µs.
    const double total = m * 60e6 + s * 1e6 + ms * 1e3 + double(us);
    // Converting a double beyond the range of uint64_t is undefined, so the total saturates a
    // little below 2^64 (about 1.845e19).
    r.total = total >= 1.8e19 ? UINT64_MAX : uint64_t(total);
    // Set before the range test, so that an OutOfRange result carries it too.
    r.allDetailed = !f.seconds.trimmed().isEmpty() && !f.milliseconds.trimmed().isEmpty() &&
                    !f.microseconds.trimmed().isEmpty();
    if (max > 0 && (r.total < min || r.total > max)) {
        r.error = TriggerExposureParse::Error::OutOfRange;
        return r;
    }
    // Without a known range a total above 4294967295 µs, about 71.6 minutes, still gets here and
    // gives value 0 with Error::None.
    r.value = r.total > UINT32_MAX ? 0 : uint32_t(r.total);
    return r;
}

TriggerExposureFields SplitTriggerExposure(uint32_t us, bool minutesShown)
{
    TriggerExposureFields f;
    uint32_t rest = us;
    // 61002003 µs gives 1, 1, 2, 3 with minutes shown, and an empty minute field with 61, 2, 3
    // without.
    if (minutesShown) {
        f.minutes = QString::number(rest / 60000000u);
        rest %= 60000000u;
    }
    f.seconds = QString::number(rest / 1000000u);
    rest %= 1000000u;
    f.milliseconds = QString::number(rest / 1000u);
    f.microseconds = QString::number(rest % 1000u);
    return f;
}

SequenceCountParse ParseSequenceCount(const QString& text)
{
    SequenceCountParse r;
    uint64_t v = 0;
    const NumberTextState s = ParseULongText(text, v);
    // Empty text is Invalid here, whereas ReadUnsigned takes it as 0.
    if (s != NumberTextState::Ok) {
        r.error = SequenceCountParse::Error::Invalid;
        return r;
    }
    if (v < 1 || v > 65534) {
        r.error = SequenceCountParse::Error::OutOfRange;
        return r;
    }
    r.value = uint16_t(v);
    return r;
}

int64_t TriggerWatchdogTimeout(uint32_t exposureUs, int32_t percent, int32_t addMs,
                               int32_t minExtraMs)
{
    const int64_t t = exposureUs;
    // Worked in microseconds, then cut to milliseconds. For 1000000 µs, 150 percent, 100 ms added
    // and 1000 ms minimum extra, a is 1600 and b is 2000, so the wait is 2000 ms.
    const int64_t a = (t * percent / 100 + int64_t(addMs) * 1000) / 1000;
    const int64_t b = t / 1000 + minExtraMs;
    return std::max(a, b);
}

SequencerProgram ProgramSequencer(const std::vector<SequencerStep>& steps)
{
    SequencerProgram p;
    // The step count is sent even for an empty plan, as 0.
    p.options.emplace_back(TriggerOption::SequencerNumber, int32_t(steps.size()));
    if (steps.empty())
        return p;
    p.firstExposure = steps[0].exposureTime;
    p.firstGain = steps[0].gain;
    // Zero means "keep the previous value": exposures 100, 0, 300 send 100 for step 1 and 300 for
    // step 2. Until a non-zero value turns up, the option carries 0.
    uint32_t exposure = steps[0].exposureTime, gain = steps[0].gain;
    for (size_t i = 1; i < steps.size(); ++i) {
        if (steps[i].exposureTime)
            exposure = steps[i].exposureTime;
        if (steps[i].gain)
            gain = steps[i].gain;
        // The step index sits in the low bits of the option number, so step 3's exposure is option
        // 0x1000003; the index must stay below 0x1000000 to leave the base intact.
        p.options.emplace_back(TriggerOption::SequencerExpoTime | uint32_t(i), int32_t(exposure));
        p.options.emplace_back(TriggerOption::SequencerExpoGain | uint32_t(i), int32_t(gain));
    }
    return p;
}

QString FormatDelay(uint32_t ms)
{
    // Zero parts are left out below (3605000 ms reads "1h5s"), so a zero delay needs its own text
    // or it would come out empty.
    if (ms == 0)
        return QStringLiteral("0ms");
    const uint32_t h = ms / 3600000u, m = (ms % 3600000u) / 60000u, s = (ms % 60000u) / 1000u,
                   rest = ms % 1000u;
    QString text;
    if (h)
        text += QStringLiteral("%1h").arg(h);
    if (m)
        text += QStringLiteral("%1m").arg(m);
    if (s)
        text += QStringLiteral("%1s").arg(s);
    if (rest)
        text += QStringLiteral("%1ms").arg(rest);
    return text;
}

DelayParse ParseDelay(const QString& minutes, const QString& seconds, const QString& ms)
{
    DelayParse r;
    double m = 0, s = 0;
    uint64_t milli = 0;
    if (!ReadDecimal(minutes, m))
        r.invalidField = 0;
    else if (!ReadDecimal(seconds, s))
        r.invalidField = 1;
    else if (!ReadUnsigned(ms, milli))
        r.invalidField = 2;
    if (r.invalidField >= 0)
        return r;
    const double total = (m * 60 + s) * 1000 + double(milli);
    // Fractions of a millisecond are cut off and long delays stop at UINT32_MAX; 1.5 minutes and
    // 0.25 seconds give 90250.
    r.milliseconds = total >= 4294967295.0 ? UINT32_MAX : uint32_t(total);
    return r;
}
