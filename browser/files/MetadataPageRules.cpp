// The rules of the metadata preferences page and its two dialogs.
#include "browser/files/MetadataPageRules.h"

#include "browser/files/GeoCoordinate.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

namespace {

// Compares the characters, not the pointers. A null on either side equals nothing, not even
// another null, so a field without a type matches none of the type names.
bool Same(const char16_t* a, const char16_t* b)
{
    return a && b && std::u16string_view(a) == std::u16string_view(b);
}

// ASCII for the C runtime's conversions; anything else becomes a character no number holds.
std::string Narrow(const QString& text)
{
    std::string s;
    s.reserve(size_t(text.size()));
    // A NUL inside the text is replaced too: kept, it would end the C string early, and "12", NUL,
    // "x" would pass as 12.
    for (QChar c : text)
        s.push_back(c.unicode() < 0x80 && c.unicode() != 0 ? char(c.unicode()) : '\x7f');
    return s;
}

// One whole decimal number in the "C" locale whatever the process locale is. A value that is
// not finite (inf, nan) is no value a field can hold.
std::optional<double> WholeReal(const QString& text)
{
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    const std::string s = Narrow(text);
    char* end = nullptr;
    const double v = strtod_l(s.c_str(), &end, c);
    // An end still at the start means nothing was read, and an end before the terminator means a
    // rest such as the "x" of "12x". A number too large for a double comes back as infinity and
    // falls to the last test.
    if (end == s.c_str() || *end != '\0' || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// One whole base-10 number that fits 32 bits: a longer one would be cut when written.
std::optional<double> WholeInt(const QString& text)
{
    const std::string s = Narrow(text);
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    // 2147483647 passes and 2147483648 does not. A double holds every 32-bit integer exactly, so
    // the result can share the range check with the real numbers.
    if (end == s.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return std::nullopt;
    return double(v);
}

std::optional<double> Coordinate(const QString& text, bool latitude)
{
    double v = 0;
    if (!ParseGeoCoordinate(text.toStdU16String(), v, latitude) || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The text read as the type asks. Types without a reading of their own (plain text) take any
// text and have no range.
struct Reading {
    bool typed = false;
    std::optional<double> value; // empty when a typed text is no value of its type
};
// The type decides the parser, and typed is set even when the parser finds no value. That lets
// callers tell a refused number from plain text, which has nothing to refuse.
Reading ReadAs(const char16_t* type, const QString& text)
{
    if (Same(type, u"latitude"))
        return {true, Coordinate(text, true)};
    if (Same(type, u"longitude"))
        return {true, Coordinate(text, false)};
    if (Same(type, u"real"))
        return {true, WholeReal(text)};
    if (Same(type, u"int"))
        return {true, WholeInt(text)};
    return {};
}

bool IsCoordinateType(const char16_t* type)
{
    return Same(type, u"latitude") || Same(type, u"longitude");
}

bool IsHemisphereLetter(QChar c)
{
    return QStringLiteral("NSEWnsew").contains(c);
}

// A coordinate's number and the hemisphere letter after it ("48.5N"), or the whole text.
std::pair<QString, QString> SplitHemisphere(const QString& text, const char16_t* type)
{
    // The length test comes first because back() needs a character. A digit must stand right
    // before the letter, so "48.5N" splits into "48.5" and "N" while "N" alone or "48.5 N" stays
    // whole.
    if (IsCoordinateType(type) && text.size() > 1 && IsHemisphereLetter(text.back()) &&
        text[text.size() - 2].isDigit())
        return {text.chopped(1), text.right(1)};
    return {text, QString()};
}

bool IsCNumber(const QString& text)
{
    return ParseDecimal(text, QLatin1Char('.')).has_value();
}

// A number whose point could be a thousands mark in the user's notation ("1.234" under a decimal
// comma): read as it stands in a file's notation it would be taken, so it is refused first.
bool IsAmbiguousNumber(const QString& typed, const char16_t* type)
{
    // The letter is taken off first so that "1.234N" is judged like "1.234". An "int" is not asked
    // about, since WholeInt stops at any separator and refuses the text anyway.
    return (Same(type, u"real") || IsCoordinateType(type)) &&
           IsAmbiguousDecimal(SplitHemisphere(typed, type).first);
}

bool IsKeywordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

} // namespace

const std::vector<MetadataColumn>& MetadataPageColumns(bool astro)
{
    // The position of "ids_en" in both tables is repeated in MetadataEnabledColumn, so a column
    // added or moved before it must be changed there as well.
    static const std::vector<MetadataColumn> astroColumns = {{"ids_fits", 15, false},
                                                             {"ids_exif", 20, false},
                                                             {"ids_en", 10, true},
                                                             {"ids_value", 50, false},
                                                             {"ids_desc", 80, false}};
    static const std::vector<MetadataColumn> microColumns = {{"ids_exif", 20, false},
                                                             {"ids_en", 10, true},
                                                             {"ids_value", 60, false},
                                                             {"ids_desc", 80, false}};
    return astro ? astroColumns : microColumns;
}

int MetadataEnabledColumn(bool astro)
{
    return astro ? 2 : 1;
}

std::vector<int> MetadataColumnWidths(bool astro, int clientWidth, int margin)
{
    // A list narrower than its margins gets columns of width 0, not negative ones. With
    // clientWidth 420 and margin 10 the room is 400, and the astronomy columns become 60, 80, 40,
    // 200 and 320.
    const int room = std::max(0, clientWidth - 2 * margin);
    std::vector<int> widths;
    for (const MetadataColumn& c : MetadataPageColumns(astro))
        widths.push_back(room * c.percent / 100);
    return widths;
}

std::vector<MetadataRowId> MetadataPageRows(const MetadataList& list, bool astro)
{
    std::vector<MetadataRowId> rows;
    for (const MetadataField& f : list.fields) {
        // The field's address is its identity, so the rows hold good only while the list's fields
        // stay where they are in memory.
        if (astro || f.inMicroscopeEdition)
            rows.push_back(reinterpret_cast<MetadataRowId>(&f));
    }
    if (astro) {
        // Positions past 254 cannot be told from a field's address.
        for (size_t i = 0; i < list.userFields.size() && i < 254; ++i)
            rows.push_back(MetadataRowId(i + 1));
        // 0 is free for the add row because user positions start at 1. CanDeleteMetadataRow counts
        // on this row being the last.
        rows.push_back(0);
    }
    return rows;
}

const MetadataField* MetadataBuiltinOfRow(const MetadataList& list, MetadataRowId row)
{
    if (row < 255)
        return nullptr;
    // The identity is compared with the addresses of the present fields and not turned back into a
    // pointer, so a stale one gives null where a cast would give a dangling pointer.
    for (const MetadataField& f : list.fields) {
        if (reinterpret_cast<MetadataRowId>(&f) == row)
            return &f;
    }
    return nullptr;
}

MetadataField* MetadataBuiltinOfRow(MetadataList& list, MetadataRowId row)
{
    // as_const picks the const overload; without it this function would call itself without end.
    // The const_cast takes off just what as_const put on.
    return const_cast<MetadataField*>(MetadataBuiltinOfRow(std::as_const(list), row));
}

UserFitsField* MetadataUserOfRow(MetadataList& list, MetadataRowId row)
{
    // With three user fields, row 3 is userFields[2] and row 4 is null. Row 0 must be refused, as
    // row - 1 would wrap round.
    if (row == 0 || row >= 255 || row > list.userFields.size())
        return nullptr;
    return &list.userFields[row - 1];
}

MetadataRowCells MetadataRowCellsOf(const MetadataList& list, MetadataRowId row,
                                    const std::function<QString(const QString& key)>& tr)
{
    MetadataRowCells cells;
    if (row == 0) {
        cells.fits = QStringLiteral("[") + tr(QStringLiteral("ids_add")) + QStringLiteral("]");
        cells.description = tr(QStringLiteral("ids_fitsadd"));
        return cells;
    }
    if (const MetadataField* f = MetadataBuiltinOfRow(list, row)) {
        const QString fits = QString::fromStdU16String(f->fitsKeyword);
        qsizetype end = fits.size();
        while (end > 0 && fits[end - 1].isSpace())
            --end;
        cells.fits = fits.left(end);
        cells.exif = QString::fromStdU16String(f->exifName);
        cells.checkable = true;
        cells.checked = f->enabled;
        cells.value =
            f->IsAutomatic()
                ? QStringLiteral("[") + tr(QStringLiteral("ids_auto")) + QStringLiteral("]")
                : MetadataShownValue(QString::fromStdU16String(f->value), f->type);
        if (!f->labelKey.empty())
            cells.description = tr(QString::fromStdU16String(f->labelKey));
        return cells;
    }
    if (row < 255 && row <= list.userFields.size()) {
        const UserFitsField& u = list.userFields[row - 1];
        cells.fits = QString::fromStdU16String(u.keyword);
        cells.checkable = true;
        cells.checked = u.enabled;
        cells.value = MetadataShownValue(QString::fromStdU16String(u.value), u.type);
    }
    return cells;
}

bool ToggleMetadataRow(MetadataList& list, MetadataRowId row)
{
    // The two lookups cannot both succeed: identities below 255 are refused by the first and those
    // from 255 up by the second.
    if (MetadataField* f = MetadataBuiltinOfRow(list, row)) {
        f->enabled = !f->enabled;
        return true;
    }
    if (UserFitsField* u = MetadataUserOfRow(list, row)) {
        u->enabled = !u->enabled;
        return true;
    }
    return false;
}

std::optional<MetadataEditRequest> MetadataEditRequestOf(const MetadataList& list,
                                                         MetadataRowId row)
{
    if (const MetadataField* f = MetadataBuiltinOfRow(list, row)) {
        if (f->IsAutomatic())
            return std::nullopt;
        // The type and the bounds are passed on as pointers, so their texts must outlive the
        // request.
        return MetadataEditRequest{MetadataShownValue(QString::fromStdU16String(f->value), f->type),
                                   f->type, f->minText, f->maxText};
    }
    if (row != 0 && row < 255 && row <= list.userFields.size()) {
        const UserFitsField& u = list.userFields[row - 1];
        return MetadataEditRequest{MetadataShownValue(QString::fromStdU16String(u.value), u.type),
                                   u.type, nullptr, nullptr};
    }
    return std::nullopt;
}

MetadataValueCheck CheckMetadataValue(const QString& text, const char16_t* type,
                                      const char16_t* minText, const char16_t* maxText)
{
    MetadataValueCheck check;
    check.text = MetadataStoredValue(text.trimmed(), type);
    // Empty passes for the number types as well, so a value can be cleared.
    if (!type || check.text.isEmpty())
        return check;
    // Asked of the text as typed: in check.text the number may already be in the point notation,
    // where the doubt can no longer be seen.
    if (IsAmbiguousNumber(text.trimmed(), type)) {
        check.errorKey = "ids_inputv";
        check.message = MetadataRefusalText(text, type, "ids_inputv");
        return check;
    }
    const Reading read = ReadAs(type, check.text);
    if (!read.typed)
        return check;
    if (!read.value) {
        check.errorKey = "ids_inputv";
        check.message = MetadataRefusalText(text, type, "ids_inputv");
        return check;
    }
    const double v = *read.value;
    // A bound that is missing or does not read as the type leaves that side open.
    const auto bound = [type](const char16_t* text, double open) {
        // A bound goes through the same reading as the value, so a latitude's limit is parsed as a
        // latitude. With no lower bound, low is minus infinity and v < low cannot hold.
        return text ? ReadAs(type, QString::fromUtf16(text)).value.value_or(open) : open;
    };
    const double low = bound(minText, -std::numeric_limits<double>::infinity());
    const double high = bound(maxText, std::numeric_limits<double>::infinity());
    if (v < low || v > high) {
        check.errorKey = "ids_outofrange";
        check.message = MetadataRefusalText(text, type, "ids_outofrange");
    }
    return check;
}

QString MetadataShownValue(const QString& stored, const char16_t* type)
{
    if (!Same(type, u"real") && !IsCoordinateType(type))
        return stored;
    const auto [number, hemisphere] = SplitHemisphere(stored, type);
    // Other forms (degrees, minutes and seconds apart by points) are shown as kept.
    return IsCNumber(number) ? LocalizeDecimalPoint(number) + hemisphere : stored;
}

QString MetadataStoredValue(const QString& typed, const char16_t* type)
{
    if (!Same(type, u"real") && !IsCoordinateType(type))
        return typed;
    const auto [number, hemisphere] = SplitHemisphere(typed, type);
    const QString c = DecimalTextInCNotation(number);
    // Text that is no number stays as typed, so a check that follows judges what the user wrote
    // and not an altered form.
    return c.isEmpty() ? typed : c + hemisphere;
}

QString MetadataRefusalText(const QString& typed, const char16_t* type, const char* errorKey)
{
    const QString text = i18n_string(QString::fromLatin1(errorKey));
    if (qstrcmp(errorKey, "ids_inputv") != 0)
        return text;
    if (Same(type, u"int"))
        return RefusedWholeNumberText(typed, text);
    return RefusedNumberText(SplitHemisphere(typed.trimmed(), type).first, text);
}

const std::vector<const char*>& FitsAddTypeKeys()
{
    // The order is tied to the cases of FitsAddTypeOf: index 1 must stay the real number and index
    // 2 the whole number.
    static const std::vector<const char*> keys = {"ids_text", "ids_real", "ids_int"};
    return keys;
}

const char16_t* FitsAddTypeOf(int selection)
{
    switch (selection) {
    case 1:
        return u"real";
    case 2:
        return u"int";
    default:
        return u"str";
    }
}

FitsAddCheck CheckFitsAdd(const QString& keyword, const QString& value, int typeSelection,
                          const MetadataList& list)
{
    FitsAddCheck check;
    check.keyword = keyword.trimmed();
    bool wellFormed = !check.keyword.isEmpty() && check.keyword.size() <= 8;
    for (QChar c : check.keyword)
        wellFormed = wellFormed && IsKeywordChar(c);
    // A bad keyword ends the check before the value is looked at, so value stays empty, type stays
    // "str" and focus stays on the keyword.
    if (!wellFormed) {
        check.errorKey = "ids_inputv";
        return check;
    }
    for (const UserFitsField& u : list.userFields) {
        if (QString::fromStdU16String(u.keyword).compare(check.keyword, Qt::CaseInsensitive) == 0) {
            check.errorKey = "ids_fitssame";
            return check;
        }
    }
    check.type = FitsAddTypeOf(typeSelection);
    check.value = MetadataStoredValue(value.trimmed(), check.type);
    // "str" has to be left out because ReadAs gives no value for it, and the missing value would
    // refuse every text.
    if (!check.value.isEmpty() && !Same(check.type, u"str") &&
        (!ReadAs(check.type, check.value).value ||
         IsAmbiguousNumber(value.trimmed(), check.type))) {
        check.errorKey = "ids_inputv";
        check.message = MetadataRefusalText(value, check.type, "ids_inputv");
        check.focus = FitsAddCheck::Focus::Value;
    }
    return check;
}

bool CanAddMetadataUserField(const MetadataList& list)
{
    return list.userFields.size() < 254;
}

bool CanDeleteMetadataRow(const std::vector<MetadataRowId>& rows, int selected, size_t userCount,
                          bool astro)
{
    // The sign is tested before the cast, as a negative selection would become a huge index. With
    // 10 rows, selected 9 is the add row and fails, while 8 goes on to the identity test.
    if (!astro || selected <= 0 || size_t(selected) + 1 >= rows.size())
        return false;
    const MetadataRowId id = rows[size_t(selected)];
    return id >= 1 && id <= 254 && id <= userCount;
}

bool RemoveMetadataUserField(MetadataList& list, MetadataRowId position)
{
    if (position == 0 || position >= 255 || position > list.userFields.size())
        return false;
    // The later fields change their identity: once 1 is removed, the former 2 answers to 1. Rows
    // built earlier must be made again with MetadataPageRows.
    list.userFields.erase(list.userFields.begin() + std::ptrdiff_t(position - 1));
    return true;
}
