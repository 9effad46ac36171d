// Transliteration of header text to the printable ASCII that FITS headers hold.
#include "browser/files/FitsText.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <iterator>

namespace {

// Turns UTF-8 text into printable ASCII, and separately rewrites decimal commas in numbers as
// points. For text, each decoded code point goes through AppendChar, which tries plain ASCII, then
// blanks, then the spelling table, and hands what is left to AppendDecomposed. That one splits the
// character and sends parts that need a spelling back to AppendChar. The number path works on
// bytes and uses neither the table nor these helpers.
struct Spelling {
    char32_t c;
    const char* ascii;
};

// Characters whose ASCII spelling is not their decomposition, checked before
// decomposing (the micro sign would otherwise become the Greek letter mu).
// Sorted by code point.
constexpr Spelling kSpellings[] = {
    {0x00A9, "(c)"},     {0x00AB, "<<"},    {0x00AE, "(r)"},     {0x00B0, "deg"},
    {0x00B1, "+/-"},     {0x00B5, "u"},     {0x00BB, ">>"},      {0x00BF, "?"},
    {0x00C6, "AE"},      {0x00D0, "D"},     {0x00D7, "x"},       {0x00D8, "O"},
    {0x00DE, "Th"},      {0x00DF, "ss"},    {0x00E6, "ae"},      {0x00F0, "d"},
    {0x00F7, "/"},       {0x00F8, "o"},     {0x00FE, "th"},      {0x0110, "D"},
    {0x0111, "d"},       {0x0126, "H"},     {0x0127, "h"},       {0x0131, "i"},
    {0x0141, "L"},       {0x0142, "l"},     {0x0152, "OE"},      {0x0153, "oe"},
    {0x0166, "T"},       {0x0167, "t"},     {0x03B1, "alpha"},   {0x03B2, "beta"},
    {0x03B3, "gamma"},   {0x03B4, "delta"}, {0x03B5, "epsilon"}, {0x03B6, "zeta"},
    {0x03B7, "eta"},     {0x03B8, "theta"}, {0x03B9, "iota"},    {0x03BA, "kappa"},
    {0x03BB, "lambda"},  {0x03BC, "mu"},    {0x03BD, "nu"},      {0x03BE, "xi"},
    {0x03BF, "omicron"}, {0x03C0, "pi"},    {0x03C1, "rho"},     {0x03C2, "sigma"},
    {0x03C3, "sigma"},   {0x03C4, "tau"},   {0x03C5, "upsilon"}, {0x03C6, "phi"},
    {0x03C7, "chi"},     {0x03C8, "psi"},   {0x03C9, "omega"},   {0x2010, "-"},
    {0x2011, "-"},       {0x2012, "-"},     {0x2013, "-"},       {0x2014, "-"},
    {0x2015, "-"},       {0x2018, "'"},     {0x2019, "'"},       {0x201A, "'"},
    {0x201B, "'"},       {0x201C, "\""},    {0x201D, "\""},      {0x201E, "\""},
    {0x201F, "\""},      {0x2022, "*"},     {0x2032, "'"},       {0x2033, "\""},
    {0x2039, "<"},       {0x203A, ">"},     {0x2044, "/"},       {0x2212, "-"},
    {0x2215, "/"},       {0x2248, "~"},     {0x2260, "!="},      {0x2264, "<="},
    {0x2265, ">="},
};
// SpellingOf searches by halving, so an entry out of order could be missed; here it stops the
// build instead.
static_assert(std::is_sorted(std::begin(kSpellings), std::end(kSpellings),
                             [](const Spelling& a, const Spelling& b) { return a.c < b.c; }));

const char* SpellingOf(char32_t c)
{
    const auto* end = std::end(kSpellings);
    const auto* it = std::lower_bound(std::begin(kSpellings), end, c,
                                      [](const Spelling& s, char32_t v) { return s.c < v; });
    return it != end && it->c == c ? it->ascii : nullptr;
}

void AppendChar(std::string& out, char32_t c);

// A character without a spelling of its own: its compatibility decomposition
// without combining marks ("ö" -> "o", "™" -> "TM", "½" -> "1/2"), or "?".
void AppendDecomposed(std::string& out, char32_t c)
{
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    std::string ascii;
    bool complete = true;
    for (char32_t d : decomposed.toUcs4()) {
        const QChar::Category category = QChar::category(d);
        // Accents are dropped without counting as a loss: "é" splits into "e" and U+0301, and only
        // "e" is kept.
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        if (d >= 0x20 && d < 0x7F) {
            ascii.push_back(char(d));
        } else if (d != c && (SpellingOf(d) || QChar::isSpace(d))) {
            // Such a part is a space or has a table entry, so AppendChar settles it without
            // decomposing again. "½" splits into 1, U+2044 and 2, and the table turns the middle
            // one into "/".
            AppendChar(ascii, d);
        } else {
            complete = false;
            break;
        }
    }
    // One part without a spelling discards the whole character, so no partial spelling gets out. A
    // lone combining mark leaves ascii empty and also becomes "?".
    out += complete && !ascii.empty() ? ascii : std::string("?");
}

void AppendChar(std::string& out, char32_t c)
{
    if (c >= 0x20 && c < 0x7F) {
        out.push_back(char(c));
    } else if (c < 0x20 || c == 0x7F || QChar::isSpace(c)) {
        out.push_back(' ');
    } else if (const char* spelling = SpellingOf(c)) {
        out += spelling;
    } else {
        AppendDecomposed(out, c);
    }
}

} // namespace

std::string FitsHeaderText(std::string_view utf8)
{
    std::string out;
    // Only a first guess: the two bytes of "α" grow to the five of "alpha".
    out.reserve(utf8.size());
    // Bytes that are no UTF-8 come through the decoder as replacement
    // characters and end as "?".
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // Whole code points, not UTF-16 units, so an unspellable character beyond U+FFFF gives one "?"
    // and not two.
    for (char32_t c : text.toUcs4())
        AppendChar(out, c);
    return out;
}

// Commas are changed in a copy, which is returned only when the whole text parses and held a
// comma; every other exit returns the input untouched.
std::string FitsNumberText(std::string_view text)
{
    // Up to three parts of digits, each with at most one decimal comma, after an optional sign,
    // split by blanks or colons.
    std::string out(text);
    size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < out.size() && out[i] == ' ')
            ++i;
    };
    skipBlanks();
    if (i < out.size() && (out[i] == '+' || out[i] == '-'))
        ++i;
    bool comma = false;
    for (int part = 0; part < 3; ++part) {
        const size_t digitsStart = i;
        while (i < out.size() && out[i] >= '0' && out[i] <= '9')
            ++i;
        // Empty text, ",5" and a trailing colon as in "48:" end here.
        if (i == digitsStart)
            return std::string(text);
        if (i < out.size() && out[i] == ',') {
            const size_t at = i++;
            const size_t decimals = i;
            while (i < out.size() && out[i] >= '0' && out[i] <= '9')
                ++i;
            // A comma needs a digit right after it, so the list "1, 2" is left alone.
            if (i == decimals)
                return std::string(text);
            out[at] = '.';
            comma = true;
        }
        skipBlanks();
        if (i == out.size())
            return comma ? out : std::string(text);
        if (out[i] == ':') {
            ++i;
            skipBlanks();
        } else if (out[i - 1] != ' ') {
            return std::string(text);
        }
    }
    // Reached when something follows the third part, as in "1 2 3 4,5".
    return std::string(text);
}
