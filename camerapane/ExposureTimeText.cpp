// Exposure-time texts and the small number parsers of the value dialogs.
#include "camerapane/ExposureTimeText.h"

#include "platform/i18n/NumberText.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

struct TimeParts {
    uint32_t h, m, s, ms, us;
};

// Cuts the time from the largest unit down, each remainder feeding the next division: 90500000
// gives 0 h, 1 m, 30 s, 500 ms and 0 us. The last field can use t directly because every larger
// unit is a multiple of 1000.
TimeParts Split(uint32_t t)
{
    const uint32_t rest = t % 3600000000u;
    return {t / 3600000000u, rest / 60000000u, rest % 60000000u / 1000000u, rest % 1000000u / 1000u,
            t % 1000u};
}

// Trailing zeros after a decimal separator go; the separator stays (the last digit is not zero).
QString TrimFraction(QString text)
{
    // Without this test the loop would eat the zeros of a whole number and turn "100" into "1".
    if (!text.contains(WrittenDecimalSeparator()))
        return text;
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

QString MillisWithMicros(uint32_t ms, uint32_t us)
{
    return QStringLiteral("%1%2%3")
        .arg(ms)
        .arg(WrittenDecimalSeparator())
        .arg(us, 3, 10, QLatin1Char('0'));
}

} // namespace

QString FormatExposureTime(uint32_t t)
{
    const TimeParts p = Split(t);
    // Exactly one minute still counts as milliseconds and reads "60000ms"; one microsecond more
    // moves to the split form, "1m0.001ms".
    if (p.h == 0 && (p.m == 0 || (p.m == 1 && p.s == 0 && p.ms == 0 && p.us == 0))) {
        const uint32_t whole = (p.m * 60 + p.s) * 1000 + p.ms;
        const QString number = p.us ? MillisWithMicros(whole, p.us) : QString::number(whole);
        return TrimFraction(number) + QStringLiteral("ms");
    }
    QString text;
    if (p.h)
        text += QStringLiteral("%1h").arg(p.h);
    if (p.m)
        text += QStringLiteral("%1m").arg(p.m);
    if (p.s)
        text += QStringLiteral("%1s").arg(p.s);
    // The milliseconds are written here even when they are 0, since the fraction needs a whole
    // part before the separator. Whole seconds get no millisecond part at all, so one hour is just
    // "1h".
    if (p.us)
        return TrimFraction(text + MillisWithMicros(p.ms, p.us)) + QStringLiteral("ms");
    if (p.ms)
        return text + QString::number(p.ms) + QStringLiteral("ms");
    return text;
}

QString FormatExposureTimeFixed(uint32_t t)
{
    const TimeParts p = Split(t);
    const auto two = [](uint32_t v) {
        return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    };
    const auto three = [](uint32_t v) {
        return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0'));
    };
    const QString point = WrittenDecimalSeparator();
    if (p.h)
        return QStringLiteral("%1h%2m%3s%4%5%6ms")
            .arg(p.h)
            .arg(two(p.m), two(p.s), three(p.ms), point, three(p.us));
    // Same switch-over as in FormatExposureTime: 60000000 falls through to "60000.000ms", while
    // 120000000 gives "2m00s000.000ms".
    if (p.m >= 2 || (p.m == 1 && p.s + p.ms + p.us != 0))
        return QStringLiteral("%1m%2s%3%4%5ms")
            .arg(p.m)
            .arg(two(p.s), three(p.ms), point, three(p.us));
    return QStringLiteral("%1%2%3ms")
        .arg(p.m * 60000 + p.s * 1000 + p.ms)
        .arg(point, three(p.us));
}

UShortParse ParseUShortText(const QString& text, int radix)
{
    UShortParse r;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        r.ok = true;
        return r;
    }
    const std::string s = trimmed.toStdString();
    char* end = nullptr;
    // strtoull sets errno on overflow but does not reset it on success, so an older ERANGE would
    // otherwise be taken for this call's.
    errno = 0;
    const unsigned long long v = std::strtoull(s.c_str(), &end, radix);
    // strtoull accepts a minus sign and wraps the value, hence the test of the first character.
    // This check comes before the range check, so "99999x" is unusable text, not a number out of
    // range.
    if (end == s.c_str() || *end != '\0' || s.front() == '-')
        return r;
    if (errno == ERANGE || v > 0xFFFF) {
        r.outOfRange = true;
        return r;
    }
    r.ok = true;
    r.value = uint16_t(v);
    return r;
}

NumberTextState ParseDoubleText(const QString& text, double& value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return NumberTextState::Empty;
    const std::optional<double> read = ParseDecimal(trimmed);
    if (!read)
        return NumberTextState::Invalid;
    value = *read;
    return NumberTextState::Ok;
}

NumberTextState ParseULongText(const QString& text, uint64_t& value)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return NumberTextState::Empty;
    bool ok = false;
    // A failed conversion stores 0 in value, whereas ParseDoubleText leaves it alone on failure;
    // in both, the returned state tells whether value counts.
    value = trimmed.toULongLong(&ok, 10);
    return ok ? NumberTextState::Ok : NumberTextState::Invalid;
}
