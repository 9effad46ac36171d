// The ST4 guiding dialog's duration rules.
#include "video/St4Guide.h"

// Brings a pulse duration within one pair of limits by two routes: a stored number is moved to the
// nearer limit, so -5 gives 100, while typed text outside the limits, such as 50, is refused.
uint32_t St4DurationFromProfile(int32_t stored)
{
    if (stored < int32_t(St4Guide::MinDuration))
        return St4Guide::MinDuration;
    if (stored > int32_t(St4Guide::MaxDuration))
        return St4Guide::MaxDuration;
    return uint32_t(stored);
}

std::optional<uint32_t> ParseSt4Duration(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-')))
        return std::nullopt;
    bool ok = false;
    const qulonglong value = t.toULongLong(&ok, 10);
    // Compared at 64 bits, before the narrowing below could wrap a huge number into the range.
    if (!ok || value < St4Guide::MinDuration || value > St4Guide::MaxDuration)
        return std::nullopt;
    return uint32_t(value);
}
