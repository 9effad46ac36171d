// A still the live window asked a camera for: its wait and its failure texts.
#include "video/StillRequest.h"

#include "platform/i18n/I18n.h"

#include <algorithm>
#include <limits>

namespace {

constexpr uint64_t BaseWaitMs = 10000;
constexpr uint32_t OutOfMemory = 0x8007000Eu;

} // namespace

uint32_t StillWaitMilliseconds(uint64_t exposureMicroseconds, int32_t fields)
{
    // Capping both factors at 2^31 - 1 keeps their product below 2^62, so no step here can
    // overflow 64 bits.
    const uint64_t limit = std::numeric_limits<int32_t>::max();
    const uint64_t perField = std::min(exposureMicroseconds / 1000, limit);
    const uint64_t exposureMs = perField * uint64_t(std::max(1, fields));
    // An exposure of 1,500,000 microseconds with 2 fields gives 1500 * 2 = 3000 ms, so the wait is
    // 10000 + 6000 = 16000 ms.
    return uint32_t(std::min(limit, BaseWaitMs + 2 * std::min(exposureMs, limit)));
}

QString StillFailureText(StillFailure failure, uint32_t waitMs, uint32_t reason)
{
    switch (failure) {
    case StillFailure::Refused:
        return i18n_string(QStringLiteral("ids_stillrefused"));
    case StillFailure::TimedOut:
        // Rounded up to whole seconds: 10001 ms is shown as 11.
        return i18n_string(QStringLiteral("ids_stilltimeout")).arg((waitMs + 999) / 1000);
    case StillFailure::NotHanded: {
        // Running out of memory has its own text; other codes appear as eight upper-case hex
        // digits with leading zeros, so 5 reads 00000005.
        const QString why =
            reason == OutOfMemory
                ? i18n_string(QStringLiteral("ids_stillnomemory"))
                : i18n_string(QStringLiteral("ids_stillnothanded"))
                      .arg(QStringLiteral("%1").arg(reason, 8, 16, QLatin1Char('0')).toUpper());
        return i18n_string(QStringLiteral("ids_stillfailed")).arg(why);
    }
    case StillFailure::Unreadable:
        return i18n_string(QStringLiteral("ids_stillunreadable"));
    case StillFailure::Undecodable:
        return i18n_string(QStringLiteral("ids_stillundecodable"));
    }
    // Reached only by a value outside the enumerators.
    return {};
}
