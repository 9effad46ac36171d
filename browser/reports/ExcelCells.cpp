/*
 * Turns cell names into column and row numbers and back, and moves row numbers inside reference
 * lists and formulas when rows are inserted. The shifting works on the text with regular
 * expressions and leaves whatever does not match as it was. Nothing is kept between calls but the
 * compiled expressions.
 */
#include "browser/reports/ExcelCells.h"

#include <QRegularExpression>
#include <QStringList>

std::optional<CellRef> ParseCellRef(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\$?([A-Z]{1,3})\\$?([1-9][0-9]{0,6})$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int32_t column = 0;
    // Letters count from 1 in base 26: "AB" gives 1, then 1 * 26 + 2 = 28, and 27 once made
    // 0-based.
    for (QChar ch : m.capturedView(1))
        column = column * 26 + (ch.unicode() - u'A' + 1);
    return CellRef{column - 1, m.captured(2).toInt()};
}

QString ColumnLetters(int32_t column)
{
    QString letters;
    // There is no letter for zero, hence the c - 1: column 27 starts as 28, gives B and leaves 1,
    // which gives A, so "AB".
    for (int32_t c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

QString FormatCellRef(CellRef ref)
{
    return ColumnLetters(ref.column) + QString::number(ref.row);
}

namespace {

// One reference with optional "$" marks, its row moved when at or below fromRow.
QString ShiftOne(const QString& ref, int32_t fromRow, int32_t shift)
{
    static const QRegularExpression re(QStringLiteral("^(\\$?[A-Z]{1,3}\\$?)([0-9]+)$"));
    const QRegularExpressionMatch m = re.match(ref);
    if (!m.hasMatch())
        return ref;
    const int32_t row = m.captured(2).toInt();
    return m.captured(1) + QString::number(row >= fromRow ? row + shift : row);
}

} // namespace

QString ShiftRangeList(const QString& refs, int32_t fromRow, int32_t shift)
{
    QStringList out;
    // Corners move on their own: "A5:B9" shifted by 2 from row 6 becomes "A5:B11".
    for (const QString& range : refs.split(u' ', Qt::SkipEmptyParts)) {
        QStringList corners;
        for (const QString& corner : range.split(u':'))
            corners << ShiftOne(corner, fromRow, shift);
        out << corners.join(u':');
    }
    return out.join(u' ');
}

QString ShiftFormulaRows(const QString& formula, int32_t fromRow, int32_t shift)
{
    // The look-behind keeps out names and references to other sheets, the look-ahead functions
    // such as LOG10(.
    static const QRegularExpression ref(QStringLiteral(
        "(?<![A-Za-z0-9_.!$'\\]])(\\$?[A-Z]{1,3}\\$?)([0-9]{1,7})(?![0-9A-Za-z_(!])"));
    QString out;
    qsizetype at = 0;
    bool quoted = false;
    // Outside double-quoted texts only.
    QString segment;
    auto flush = [&] {
        QString shifted;
        qsizetype last = 0;
        QRegularExpressionMatchIterator it = ref.globalMatch(segment);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const int32_t row = m.captured(2).toInt();
            shifted += segment.mid(last, m.capturedStart() - last);
            shifted += m.captured(1) + QString::number(row >= fromRow ? row + shift : row);
            last = m.capturedEnd();
        }
        out += shifted + segment.mid(last);
        segment.clear();
    };
    for (; at < formula.size(); ++at) {
        const QChar ch = formula[at];
        // A doubled quote inside a text switches quoted off and on again, so the text stays
        // quoted.
        if (ch == u'"') {
            if (!quoted)
                flush();
            quoted = !quoted;
            out += ch;
            continue;
        }
        if (quoted)
            out += ch;
        else
            segment += ch;
    }
    // The part after the last quote is still waiting in segment.
    flush();
    return out;
}

bool IsPlainNumber(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]{1,15})?([eE][-+]?[0-9]{1,3})?$"));
    return re.match(text).hasMatch();
}
