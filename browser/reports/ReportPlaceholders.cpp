/*
 * Turns the marks in template text into report values and matches report images to picture slots.
 * A PlaceholderResolver gathers the date and unit texts once when it is built and reads table
 * cells on demand; the expand functions find marks and ask it for each value. Marks for whole
 * tables or rows and for pictures are parsed separately, since they stand for more than a piece of
 * text. A mark that cannot be resolved is left in the text as it is. MakePictures has to run
 * before the images are counted or placed.
 */
#include "browser/reports/ReportPlaceholders.h"

#include <QLocale>

#include <algorithm>

std::vector<int32_t> ReportColumns::Positions() const
{
    std::vector<int32_t> positions;
    for (int32_t k = 0; k < kReportPositions; ++k)
        if (isReportColumn[size_t(k)])
            positions.push_back(k);
    return positions;
}

size_t ReportData::TotalRows() const
{
    size_t total = 0;
    for (const ReportTable& t : tables)
        total += t.rows.size();
    return total;
}

bool ReportData::MakePictures(const std::function<bool()>& stopped)
{
    // The list is taken out first, so a picture is not made twice if this is called again.
    std::vector<ReportPictureMaker> makers = std::move(pictureMakers);
    pictureMakers.clear();
    for (ReportPictureMaker& make : makers) {
        if (stopped && stopped())
            return false;
        // The maker is handed a callable function even when the caller gave none, so it can ask
        // without a check.
        QImage picture = make(stopped ? stopped : [] { return false; });
        // The maker holds what it was made from (a copy of a large picture): it goes now.
        make = nullptr;
        if (picture.isNull())
            return false;
        images.push_back(std::move(picture));
    }
    return true;
}

namespace {

// A number as "%u" writes it: decimal digits without a sign or a leading zero.
std::optional<int64_t> ParsePlainUnsigned(QStringView text)
{
    // Nine digits at most, so the value stays below 1000000000 and fits the int32_t and uint32_t
    // casts elsewhere. "0" passes, "07" does not.
    if (text.isEmpty() || text.size() > 9 || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    int64_t value = 0;
    for (QChar ch : text) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        value = value * 10 + (ch.unicode() - u'0');
    }
    return value;
}

// "%d": the same with an optional minus sign.
std::optional<int64_t> ParsePlainSigned(QStringView text)
{
    if (text.startsWith(u'-')) {
        const std::optional<int64_t> v = ParsePlainUnsigned(text.mid(1));
        // "-0" is refused, as no number is written that way.
        if (!v || *v == 0)
            return std::nullopt;
        return -*v;
    }
    return ParsePlainUnsigned(text);
}

QString Two(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

PlaceholderResolver::PlaceholderResolver(const ReportData& data, const QDateTime& now)
    : m_data(data), m_positions(data.columns.Positions())
{
    // Without a valid time these names are not entered, so date marks stay in the text unresolved.
    // The names differ by case: "mm" is the month, "MM" the minute.
    if (now.isValid()) {
        const QDate d = now.date();
        const QTime t = now.time();
        m_common.insert(QStringLiteral("YYYY"), QString::number(d.year()));
        m_common.insert(QStringLiteral("YY"), QString::number(d.year() % 100));
        m_common.insert(QStringLiteral("mm"), Two(d.month()));
        m_common.insert(QStringLiteral("m"), QString::number(d.month()));
        m_common.insert(QStringLiteral("DD"), Two(d.day()));
        m_common.insert(QStringLiteral("D"), QString::number(d.day()));
        m_common.insert(QStringLiteral("SD"), QLocale::system().toString(d, QLocale::ShortFormat));
        m_common.insert(QStringLiteral("LD"), QLocale::system().toString(d, QLocale::LongFormat));
        m_common.insert(QStringLiteral("HH"), Two(t.hour()));
        m_common.insert(QStringLiteral("MM"), Two(t.minute()));
        m_common.insert(QStringLiteral("SS"), Two(t.second()));
    }
    const ReportUnits& u = data.units;
    // The first table alone decides the length unit for the whole report; without tables it is the
    // pixel unit.
    const bool calibrated = !data.tables.empty() && data.tables.front().calibrated;
    const QString name = calibrated ? u.calibratedName : u.pixelName;
    const QString symbol = calibrated ? u.calibratedSymbol : u.pixelSymbol;
    m_common.insert(QStringLiteral("LU"), name);
    m_common.insert(QStringLiteral("lu"), symbol);
    m_common.insert(QStringLiteral("SU"), name + u.square);
    m_common.insert(QStringLiteral("su"), symbol + u.square);
    // An unknown angle unit still enters both names, with empty text, so their marks vanish
    // instead of staying visible.
    const bool knownAngle = u.angleUnit >= 0 && u.angleUnit <= 2;
    m_common.insert(QStringLiteral("AU"),
                    knownAngle ? u.angleNames[size_t(u.angleUnit)] : QString());
    m_common.insert(QStringLiteral("au"),
                    knownAngle ? u.angleSymbols[size_t(u.angleUnit)] : QString());
}

// No value means "not a mark, leave the text alone", while an empty string is a value and replaces
// the mark with nothing.
std::optional<QString> PlaceholderResolver::Resolve(QStringView token) const
{
    if (const auto it = m_common.constFind(token.toString()); it != m_common.constEnd())
        return it.value();
    // "MT.t.r.c": cell c of row r (from the end when negative) of table t.
    if (!token.startsWith(u"MT."))
        return std::nullopt;
    const QList<QStringView> parts = token.mid(3).split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    const std::optional<int64_t> t = ParsePlainUnsigned(parts[0]);
    const std::optional<int64_t> r = ParsePlainSigned(parts[1]);
    const std::optional<int64_t> c = ParsePlainUnsigned(parts[2]);
    // Table and column count from 1 and are checked here, before either is used as an index.
    if (!t || !r || !c || *t < 1 || *t > int64_t(m_data.tables.size()) || *c < 1 ||
        *c > int64_t(m_positions.size()))
        return std::nullopt;
    const std::vector<ReportRow>& rows = m_data.tables[size_t(*t - 1)].rows;
    const int64_t count = int64_t(rows.size());
    // With 5 rows, -1 gives 5 + 1 - 1 = 5, the last row, and -5 gives row 1; -6 gives 0 and is
    // refused below.
    const int64_t row = *r > 0 ? *r : count + 1 + *r;
    if (*r == 0 || row < 1 || row > count)
        return std::nullopt;
    // Column c counts report columns, not layout positions: with report columns at positions 0, 2
    // and 5, c = 3 reads position 5.
    return rows[size_t(row - 1)][size_t(m_positions[size_t(*c - 1)])];
}

namespace {

struct Replacement {
    qsizetype begin = 0;
    qsizetype end = 0;
    QString value;
};

// Returns the marks in ascending order and without overlap, which the replacing loop relies on.
std::vector<Replacement> FindReplacements(const QString& text, const PlaceholderResolver& resolver)
{
    std::vector<Replacement> found;
    qsizetype at = 0;
    while ((at = text.indexOf(QStringLiteral("{{"), at)) >= 0) {
        const qsizetype close = text.indexOf(QStringLiteral("}}"), at + 2);
        // With no closing braces after this point, no later opening can have any either.
        if (close < 0)
            break;
        const QStringView token = QStringView(text).mid(at + 2, close - at - 2);
        if (std::optional<QString> value = resolver.Resolve(token)) {
            found.push_back({at, close + 2, std::move(*value)});
            at = close + 2; // the value is never searched again
        } else {
            ++at; // "{{{LU}}" still holds "{{LU}}"
        }
    }
    return found;
}

} // namespace

QString ExpandPlaceholders(const QString& text, const PlaceholderResolver& resolver)
{
    std::vector<QString> pieces{text};
    ExpandPlaceholdersInPieces(pieces, resolver);
    return pieces.front();
}

// Handles marks split over several pieces: it searches the joined text and maps each hit back. For
// "a{{L" and "U}}b" the starts are 0 and 4 and the mark covers 1 to 7; the first piece becomes "a"
// plus the value, the second keeps what follows offset 7 - 4 = 3, which is "b". The number and
// order of the pieces never change.
bool ExpandPlaceholdersInPieces(std::vector<QString>& pieces, const PlaceholderResolver& resolver)
{
    QString whole;
    std::vector<qsizetype> starts;
    for (const QString& piece : pieces) {
        starts.push_back(whole.size());
        whole += piece;
    }
    const std::vector<Replacement> found = FindReplacements(whole, resolver);
    // From the last to the first, so that the offsets of the earlier ones stay valid.
    auto pieceAt = [&](qsizetype offset) {
        // The last piece that starts at or before offset and is not empty there.
        size_t i = size_t(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin());
        // starts[0] is 0, so i is at least 1. Empty pieces share the start of the next one, and
        // upper_bound goes past them to the piece that holds the character.
        return i - 1;
    };
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        size_t first = pieceAt(it->begin);
        while (first + 1 < pieces.size() && starts[first] + pieces[first].size() <= it->begin)
            ++first;
        // end lies one past the mark and may already belong to the next piece, so the last brace
        // is looked up instead.
        const size_t last = pieceAt(it->end - 1);
        const qsizetype headEnd = it->begin - starts[first];
        if (first == last) {
            const qsizetype tailBegin = it->end - starts[first];
            pieces[first] = pieces[first].left(headEnd) + it->value + pieces[first].mid(tailBegin);
            continue;
        }
        // The whole value goes into the piece where the mark opens; the pieces between hold
        // nothing but the mark and are emptied.
        pieces[first] = pieces[first].left(headEnd) + it->value;
        for (size_t i = first + 1; i < last; ++i)
            pieces[i].clear();
        pieces[last] = pieces[last].mid(it->end - starts[last]);
    }
    return !found.empty();
}

// The mark must be the entire text, without spaces around it. Ranges are checked against the data,
// so a form with a table or row number can be used as an index after subtracting 1.
TablePlaceholder ParseTablePlaceholder(const QString& text, const ReportData& data)
{
    if (text == u"{{MT}}")
        return {TableForm::AllRows, 0, 0};
    if (text == u"{{MH}}")
        return {TableForm::Header, 0, 0};
    if (!text.startsWith(u"{{MT.") || !text.endsWith(u"}}"))
        return {};
    // The 7 characters dropped are "{{MT." and "}}": "{{MT.2.5}}" leaves "2.5", table 2 and row 5.
    const QList<QStringView> parts = QStringView(text).mid(5, text.size() - 7).split(u'.');
    const std::optional<int64_t> t = ParsePlainUnsigned(parts[0]);
    if (!t || *t < 1 || *t > int64_t(data.tables.size()))
        return {};
    if (parts.size() == 1)
        return {TableForm::TableRows, int32_t(*t), 0};
    // Three numbers name a single cell, which PlaceholderResolver::Resolve handles as text.
    if (parts.size() != 2)
        return {};
    const std::optional<int64_t> r = ParsePlainUnsigned(parts[1]);
    if (!r || *r < 1 || *r > int64_t(data.tables[size_t(*t - 1)].rows.size()))
        return {};
    return {TableForm::OneRow, int32_t(*t), int32_t(*r)};
}

// Gives 0 for a mark without a number, the value AssignImagesToSlots takes as unnumbered.
std::optional<uint32_t> PictureMarkNumber(const QString& mark)
{
    if (mark == u"{{IP}}")
        return 0u;
    if (!mark.startsWith(u"{{IP"))
        return std::nullopt;
    qsizetype end = 4;
    // Reads at most 9 digits, from index 4 to 12, so the number fits uint32_t. isDigit also
    // accepts digits of other scripts, hence the ASCII check.
    while (end < mark.size() && end < 13 && mark[end].isDigit() && mark[end].unicode() < 128)
        ++end;
    if (end == 4)
        return std::nullopt;
    return uint32_t(mark.mid(4, end - 4).toULong());
}

// Numbers count only when each slot has one; a single 0 makes the slots take the images in order.
// With two images, slots {2, 1} get images 1 and 0, {2, 0} get 0 and 1, and {3, 1} get -1 and 0,
// where -1 means no image.
std::vector<int32_t> AssignImagesToSlots(const std::vector<uint32_t>& slotNumbers,
                                         size_t imageCount)
{
    const bool numbered =
        std::all_of(slotNumbers.begin(), slotNumbers.end(), [](uint32_t n) { return n >= 1; });
    std::vector<int32_t> images;
    for (size_t i = 0; i < slotNumbers.size(); ++i) {
        const size_t image = numbered ? size_t(slotNumbers[i]) - 1 : i;
        images.push_back(image < imageCount ? int32_t(image) : -1);
    }
    return images;
}

QSizeF FitPictureToSlot(QSizeF slot, QSize image)
{
    if (image.width() <= 0 || image.height() <= 0 || slot.width() <= 0 || slot.height() <= 0)
        return {};
    // The smaller ratio keeps both sides inside the slot: 400 x 100 in a slot of 200 x 100 scales
    // by min(0.5, 1) to 200 x 50. Small images are enlarged the same way.
    const double s =
        std::min(slot.width() / double(image.width()), slot.height() / double(image.height()));
    return {image.width() * s, image.height() * s};
}
