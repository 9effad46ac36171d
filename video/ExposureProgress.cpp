// Countdown text and percent of long exposures.
#include "video/ExposureProgress.h"

namespace {

// Pads to at least two digits; a longer number is not cut.
QString Two(uint32_t v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

// One time in tenths, in the form the length's whole seconds call for.
QString TimeText(uint32_t tenths, uint32_t lengthSeconds)
{
    // The whole length, not the time being written, picks the form. With a length of 120 s, 754
    // tenths give "1:15.4" and 54 tenths give "0:05.4".
    const uint32_t t = tenths % 10, s = tenths / 10;
    if (lengthSeconds >= 3600)
        return QStringLiteral("%1:%2:%3.%4")
            .arg(s / 3600)
            .arg(Two(s / 60 % 60), Two(s % 60))
            .arg(t);
    if (lengthSeconds >= 600)
        return QStringLiteral("%1:%2.%3").arg(Two(s / 60), Two(s % 60)).arg(t);
    if (lengthSeconds >= 60)
        return QStringLiteral("%1:%2.%3").arg(s / 60).arg(Two(s % 60)).arg(t);
    if (lengthSeconds >= 10)
        return QStringLiteral("%1.%2").arg(Two(s)).arg(t);
    return QStringLiteral("%1.%2").arg(s).arg(t);
}

} // namespace

QString ExposureProgressText(uint32_t elapsed, uint32_t length, int32_t frames, const QString& mul)
{
    const uint32_t seconds = length / 10;
    // Both times use the length's form, so the text keeps its layout while the elapsed part counts
    // up.
    const QString done = TimeText(elapsed, seconds), whole = TimeText(length, seconds);
    if (frames <= 1)
        return QStringLiteral("%1 / %2").arg(done, whole);
    return QStringLiteral("%1 / (%2 %3 %4)").arg(done, whole, mul).arg(frames);
}

int32_t ExposureProgressPercent(uint32_t elapsed, uint32_t length, int32_t frames)
{
    // The 64-bit product cannot overflow, and a frame count below 2 counts as one. 150 tenths of 3
    // frames of 100 give 50 percent. The result is not capped: an elapsed time beyond the total
    // gives more than 100.
    const uint64_t total = uint64_t(length) * uint64_t(frames > 1 ? frames : 1);
    return total == 0 ? 0 : int32_t(uint64_t(elapsed) * 100 / total);
}
