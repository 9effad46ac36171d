// Version comparison and matching for the online updater.
#include "app/RvUpdateVersion.h"

#include <algorithm>
#include <cstdint>

namespace {

// The part of text up to the next dot as a number, and text without that part and its dot.
int64_t TakePart(QStringView& text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QStringView part = dot < 0 ? text : text.left(dot);
    text = dot < 0 ? QStringView() : text.mid(dot + 1);
    int64_t value = 0;
    for (QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Beyond any real version number: kept from overflowing, still ordered.
        value = std::min<int64_t>(value * 10 + (c.unicode() - u'0'), INT64_C(1) << 60);
    }
    return value;
}

} // namespace

bool version_less(const QString& a, const QString& b)
{
    QStringView x(a), y(b);
    while (!x.isEmpty() && !y.isEmpty()) {
        const int64_t p = TakePart(x);
        const int64_t q = TakePart(y);
        if (p != q)
            return p < q;
    }
    return x.compare(y) < 0;
}

bool match_version(const QString& pattern, const QString& version)
{
    const qsizetype fixed = pattern.size() - pattern.count(QLatin1Char('*'));
    if (version.size() < fixed)
        return false;
    qsizetype i = 0;
    while (i < pattern.size() && i < version.size() &&
           (pattern[i] == version[i] || pattern[i] == QLatin1Char('?')))
        ++i;
    if (i == pattern.size() || i == version.size())
        return i == version.size();
    if (pattern[i] != QLatin1Char('*'))
        return false;
    if (i == pattern.size() - 1)
        return true;
    for (qsizetype j = i + 1; j < pattern.size(); ++j) {
        bool tried = false;
        for (qsizetype k = i; k < version.size(); ++k) {
            if (version[k] != pattern[j])
                continue;
            tried = true;
            if (match_version(pattern.mid(j), version.mid(k)))
                return true;
        }
        if (tried)
            return false;
    }
    return true;
}

bool ParseMd5Text(const QString& text, uint8_t digest[16])
{
    if (text.size() != 32)
        return false;
    for (int i = 0; i < 16; ++i) {
        bool ok = false;
        const uint v = text.mid(2 * i, 2).toUInt(&ok, 16);
        // toUInt would take a sign or blanks: each pair must be two hexadecimal digits.
        if (!ok || !isxdigit(text[2 * i].toLatin1()) || !isxdigit(text[2 * i + 1].toLatin1()))
            return false;
        digest[i] = uint8_t(v);
    }
    return true;
}
