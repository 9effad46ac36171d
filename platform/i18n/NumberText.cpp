// Writing and reading numbers in the user's notation.
#include "platform/i18n/NumberText.h"

#include "platform/i18n/I18n.h"

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <locale.h>

namespace {

std::atomic<char16_t> g_separator{u'.'};
thread_local bool t_cNotation = false;

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The typed number rewritten for the C library: a point as the separator, ASCII only. Empty
// when the text is not a number of the accepted form.
std::string CNumberText(QStringView text, QChar separator)
{
    const QStringView t = text.trimmed();
    const qsizetype n = t.size();
    qsizetype i = 0;
    std::string out;
    out.reserve(size_t(n) + 1);
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-')
            out += '-';
        ++i;
    }
    const qsizetype intStart = i;
    while (i < n && IsDigit(t[i]))
        out += char(t[i++].unicode());
    const qsizetype intDigits = i - intStart;
    qsizetype fracDigits = 0;
    bool point = false;
    if (i < n && (t[i] == separator || t[i] == u'.')) {
        point = t[i] == u'.' && separator != u'.';
        out += '.';
        ++i;
        const qsizetype fracStart = i;
        while (i < n && IsDigit(t[i]))
            out += char(t[i++].unicode());
        fracDigits = i - fracStart;
    }
    if (intDigits + fracDigits == 0)
        return {};
    bool exponent = false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        exponent = true;
        out += 'e';
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            out += char(t[i++].unicode());
        const qsizetype expStart = i;
        while (i < n && IsDigit(t[i]))
            out += char(t[i++].unicode());
        if (i == expStart)
            return {};
    }
    if (i != n)
        return {};
    // Where the locale writes a point between thousands, "1.234" and "12.500" are whole numbers
    // to its users: a point there cannot tell which value was meant.
    if (point && !exponent && fracDigits == 3 && intDigits >= 1 && intDigits <= 3 &&
        t[intStart] != u'0')
        return {};
    return out;
}

locale_t CLocale()
{
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    return c;
}

// printf's text of one number in the "C" locale, whatever the process's locale is: the C
// library's rounding, a point as the separator.
QString PrintC(const char* format, int precision, double value)
{
    const locale_t before = uselocale(CLocale());
    char text[400];
    const int n = std::snprintf(text, sizeof text, format, precision, value);
    uselocale(before);
    if (n < 0)
        return {};
    return QString::fromLatin1(text, std::min<int>(n, int(sizeof text) - 1));
}

} // namespace

QChar DecimalSeparator()
{
    return QChar(g_separator.load(std::memory_order_relaxed));
}

void SetDecimalSeparator(QChar separator)
{
    // A digit, a sign or a blank cannot separate anything a reader could take back.
    const bool usable = !separator.isDigit() && !separator.isSpace() && separator != u'-' &&
                        separator != u'+' && separator != u'e' && separator != u'E' &&
                        !separator.isNull();
    g_separator.store(usable ? separator.unicode() : u'.', std::memory_order_relaxed);
}

QChar DecimalSeparatorFromText(const QString& formatted)
{
    if (formatted.size() >= 3 && formatted.at(2) == u'2')
        return formatted.at(1);
    return u'.';
}

QChar UserDecimalSeparator()
{
    // "" reads the environment for the one category, as setlocale(LC_ALL, "") does at start-up.
    const locale_t user = newlocale(LC_NUMERIC_MASK, "", locale_t(0));
    if (!user)
        return u'.';
    const locale_t before = uselocale(user);
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%.1f", 1.2);
    uselocale(before);
    freelocale(user);
    if (n <= 0 || size_t(n) >= sizeof text)
        return u'.';
    return DecimalSeparatorFromText(QString::fromLocal8Bit(text, n));
}

void KeepCNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

CNotationScope::CNotationScope() : m_outer(t_cNotation)
{
    t_cNotation = true;
}

CNotationScope::~CNotationScope()
{
    t_cNotation = m_outer;
}

QChar WrittenDecimalSeparator()
{
    return t_cNotation ? QChar(u'.') : DecimalSeparator();
}

namespace {

// printf's only point in a number it wrote is the decimal one.
QString WithWrittenSeparator(QString cText)
{
    const QChar separator = WrittenDecimalSeparator();
    if (separator != u'.')
        cText.replace(u'.', separator);
    return cText;
}

} // namespace

QString FormatDecimal(double value, int decimals)
{
    return WithWrittenSeparator(PrintC("%.*f", std::clamp(decimals, 0, 15), value));
}

QString FormatGeneral(double value, int precision)
{
    return WithWrittenSeparator(PrintC("%.*g", std::clamp(precision, 1, 17), value));
}

QString WrittenListSeparator()
{
    return WrittenDecimalSeparator() == u',' ? QStringLiteral("; ") : QStringLiteral(", ");
}

QString LocalizeDecimalPoint(QString cText)
{
    const QChar separator = WrittenDecimalSeparator();
    if (separator == u'.')
        return cText;
    for (qsizetype i = 1; i + 1 < cText.size(); ++i)
        if (cText[i] == u'.' && IsDigit(cText[i - 1]) && IsDigit(cText[i + 1]))
            cText[i] = separator;
    return cText;
}

std::optional<double> ParseDecimal(QStringView text, QChar separator)
{
    const std::string c = CNumberText(text, separator);
    if (c.empty())
        return std::nullopt;
    char* end = nullptr;
    const double v = strtod_l(c.c_str(), &end, CLocale());
    if (end != c.c_str() + c.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

bool IsAmbiguousDecimal(QStringView text, QChar separator)
{
    return separator != u'.' && CNumberText(text, separator).empty() &&
           !CNumberText(text, u'.').empty() && text.contains(u'.');
}

namespace {

// The text without the group marks of the notations in use between two digits: "1 000",
// "1'000", "1 000" (no-break and narrow no-break blanks) give "1000".
QString WithoutGroupMarks(QStringView t)
{
    QString ungrouped;
    ungrouped.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        const bool groupMark = c == u' ' || c == u'\'' || c == QChar(0x00A0) ||
                               c == QChar(0x202F) || c == QChar(0x2009);
        if (groupMark && i > 0 && i + 1 < t.size() && IsDigit(t[i - 1]) && IsDigit(t[i + 1]))
            continue;
        ungrouped += c;
    }
    return ungrouped;
}

} // namespace

QString RefusedNumberText(QStringView text, const QString& fallback, QChar separator)
{
    if (!IsAmbiguousDecimal(text, separator)) {
        // Thousands parted by blanks or apostrophes are refused (a blank could also end one
        // number and start another): the user is told how to type the number instead.
        const QStringView t = text.trimmed();
        const QString ungrouped = WithoutGroupMarks(t);
        if (ungrouped.size() != t.size() && IsDecimalText(ungrouped, separator))
            return i18n_string(QStringLiteral("ids_numbergrouped")).arg(t.toString(), ungrouped);
        return fallback;
    }
    const QString typed = text.trimmed().toString();
    QString whole = typed, decimal = typed;
    whole.remove(u'.');
    decimal.replace(u'.', separator);
    return i18n_string(QStringLiteral("ids_numberambiguous")).arg(typed, whole, decimal);
}

bool IsDecimalText(QStringView text, QChar separator)
{
    return !CNumberText(text, separator).empty();
}

QString DecimalTextInCNotation(QStringView text, QChar separator)
{
    if (!ParseDecimal(text, separator))
        return {};
    return QString::fromLatin1(CNumberText(text, separator));
}

std::optional<int64_t> ParseWholeNumber(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    if (i == t.size())
        return std::nullopt;
    // Gathered as a negative number, whose range reaches one further than the positive one.
    int64_t value = 0;
    for (; i < t.size(); ++i) {
        if (!IsDigit(t[i]))
            return std::nullopt;
        const int digit = t[i].unicode() - u'0';
        if (value < (INT64_MIN + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == INT64_MIN)
        return std::nullopt;
    return -value;
}

bool IsNumberWithSeparatorOrExponent(QStringView text)
{
    const QStringView t = text.trimmed();
    // Digits and a sign are a whole number, however many digits there are.
    qsizetype first = t.startsWith(u'+') || t.startsWith(u'-') ? 1 : 0;
    if (first < t.size() && std::all_of(t.begin() + first, t.end(), IsDigit))
        return false;
    const QString ungrouped = WithoutGroupMarks(t);
    if (ungrouped.size() != t.size() && ParseWholeNumber(ungrouped))
        return true;
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        if (IsDecimalText(ungrouped, separator))
            return true;
    }
    // Points or commas between thousands, more than one group: "1.000.000", "1,000,000".
    for (const QChar mark : {QChar(u'.'), QChar(u',')}) {
        QString plain = ungrouped;
        plain.remove(mark);
        if (plain.size() != ungrouped.size() && ParseWholeNumber(plain) &&
            !ungrouped.startsWith(mark) && !ungrouped.endsWith(mark))
            return true;
    }
    return false;
}

QString RefusedWholeNumberText(QStringView text, const QString& fallback)
{
    if (IsNumberWithSeparatorOrExponent(text))
        return i18n_string(QStringLiteral("ids_integerinvalid"));
    return fallback;
}
