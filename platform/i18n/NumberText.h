// Numbers as the user reads and types them: the program's decimal separator, one way to write
// a number and one way to read a typed one, for every list, label and field.
#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// The program's decimal separator. Start-up sets it from the user's locale
// (UserDecimalSeparator); until then, and in tests that do not set it, it is '.'.
QChar DecimalSeparator();
void SetDecimalSeparator(QChar separator);

// The separator as found in the text of 1.2 printed with one decimal: the second character when
// the third is '2', otherwise '.'.
QChar DecimalSeparatorFromText(const QString& formatted);
// The separator of the user's notation: that of the locale the environment names for numbers
// (LC_ALL, LC_NUMERIC, LANG, read as the C library reads them), whatever the process's own
// numeric locale is now; '.' when that locale is not installed.
QChar UserDecimalSeparator();

// Sets the C library's numeric locale of the process back to "C". The application object sets
// every category from the user's locale when it is made, and printf, strtod and every library
// that writes or reads numbers through them (the workbook writer, the FITS library, Lua, the
// encoders' option strings) would then write "0,7" into files under a decimal comma and misread
// "0.7". Called right after the application object is made; what the user reads and types goes
// through the functions below, in the notation of UserDecimalSeparator().
void KeepCNumericLocale();

// While one lives, numbers formatted on this thread are written with a point whatever the
// program's separator is: files and exports read back the same in every locale.
class CNotationScope {
public:
    CNotationScope();
    ~CNotationScope();
    CNotationScope(const CNotationScope&) = delete;
    CNotationScope& operator=(const CNotationScope&) = delete;

private:
    bool m_outer;
};

// The separator numbers are written with on this thread now: '.' inside a CNotationScope,
// else DecimalSeparator().
QChar WrittenDecimalSeparator();

// What stands between the two numbers of a pair, or between the items of a list of numbers,
// written on this thread now: ", " in point notation; "; " where the decimal separator is a
// comma, so "1,50; 2,00" reads as two numbers, not four.
QString WrittenListSeparator();

// value with decimals digits after the separator, as "%.*f" writes it (no group separators,
// "-" for negative values; decimals is clamped to 0..15).
QString FormatDecimal(double value, int decimals);
// value in the shortest of plain and exponent notation with up to precision significant
// digits, as "%.*g" writes it.
QString FormatGeneral(double value, int precision = 6);
// A number already written in C notation ("12.5", "1.5e-3", "(1.00, 2.00)") with its points
// turned into the written separator. Only a point between two digits is a decimal point.
QString LocalizeDecimalPoint(QString cText);

// A typed number: blanks around it, a sign, digits with at most one decimal separator and an
// optional exponent ("1e5", "2.5E-3"). Taken as separator: the program's one, and a point
// where it cannot be misread (not where a locale that writes a point between thousands would
// read the text as a whole number: "1.234" under a comma separator is refused, "2.5", "0.125"
// and "1.2345" are taken). No group separators, no "inf" or "nan"; values past the range of a
// double are refused. Empty when the text is not such a number.
std::optional<double> ParseDecimal(QStringView text, QChar separator = DecimalSeparator());
// Whether ParseDecimal refuses the text only because its point could be a thousands mark
// ("1.234" under a comma separator).
bool IsAmbiguousDecimal(QStringView text, QChar separator = DecimalSeparator());
// Why a typed number was refused: for an ambiguous one the two ways it could be meant and how
// to type either ("ids_numberambiguous"), else fallback.
QString RefusedNumberText(QStringView text, const QString& fallback,
                          QChar separator = DecimalSeparator());
// Whether the text has the form ParseDecimal takes, whatever the size of the value (a huge
// exponent reads as a number that does not fit).
bool IsDecimalText(QStringView text, QChar separator = DecimalSeparator());
// The typed number in C notation ("3,75" under a comma separator gives "3.75"): the text a
// file, a query or a database keeps. Empty when ParseDecimal refuses the text.
QString DecimalTextInCNotation(QStringView text, QChar separator = DecimalSeparator());

// A typed whole number: blanks around it, an optional sign, ASCII digits and nothing else. A
// decimal or group separator or an exponent ("500,5", "1.000", "1 000", "1e2") makes the text no
// whole number, never another one (5005, 1000, 12). Empty also when the value does not fit 64
// bits.
std::optional<int64_t> ParseWholeNumber(QStringView text);
// Whether the text is a number that a whole-number field cannot hold as typed: one with a
// decimal or group separator or an exponent, in any notation ("500,5", "1.000", "1 000",
// "1'000", "1e1", "2.5E3").
bool IsNumberWithSeparatorOrExponent(QStringView text);
// Why a whole-number field refused the text: for a number with a separator or an exponent
// "ids_integerinvalid" ("Please enter a whole number."), the same in every whole-number field of
// the program; for anything else fallback, the field's own message.
QString RefusedWholeNumberText(QStringView text, const QString& fallback);
