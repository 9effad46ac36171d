// The count result list's arithmetic and its exports.
#include "count/CountResults.h"

#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/WholeFileWrite.h"

#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double Pi = 3.141592653589793;

// Keys are read as Latin-1, so they must stay plain text-table keys and never localised text.
QString Tr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Both texts go through one two-argument arg() call. A percent sign in the first translation is
// therefore not taken for a placeholder when the second is filled in.
QString Compound(const char* quantity, const char* statistic)
{
    return QStringLiteral("%1 (%2)").arg(Tr(quantity), Tr(statistic));
}

// "%.Nf" in the user's notation; the exports take these fields inside a CNotationScope.
QString Num(double v, int32_t precision)
{
    return FormatDecimal(v, std::clamp(precision, 0, 6));
}

// The separator follows the number notation in force, so that it can be told from the decimal sign
// inside the numbers.
QString Pair(double a, double b, int32_t precision)
{
    return QLatin1Char('(') + Num(a, precision) + WrittenListSeparator() + Num(b, precision) +
           QLatin1Char(')');
}

// Works on a copy, so the caller's sorted list stays ascending whatever the display order.
// Descending is a plain reversal, which also turns round rows that compare equal: ascending A, B
// with the same key becomes B, A.
template <typename T> std::vector<T> InOrder(const std::vector<T>& rows, bool ascending)
{
    std::vector<T> out(rows);
    if (!ascending)
        std::reverse(out.begin(), out.end());
    return out;
}

// The cells an object row shares with the exports, in pixel units before scaling.
struct ObjectValues {
    double perimeter, area, percent;
    // Tells "no reference area" apart from a true 0 percent: the list shows an empty cell and the
    // export drops the field.
    bool hasPercent;
};

ObjectValues Values(const CountResultContext& c, const SegmObject& o)
{
    ObjectValues v{};
    v.perimeter = ShownPerimeter(o, c.shape);
    v.area = ShownArea(o, c.shape);
    // The test also guards the division in the next step. Area and reference are both in pixels
    // squared, so the percentage needs no unit factor: area 50 of reference 200 gives 25.
    v.hasPercent = c.referenceArea > 0;
    v.percent = v.hasPercent ? v.area * 100 / c.referenceArea : 0;
    return v;
}

} // namespace

// Runs in two passes, because the deviations need the finished means. The mean and sd fields serve
// as running sums until each is divided by the count. For areas 2 and 4 the mean is 6 / 2 = 3, the
// squared differences add up to 1 + 1 = 2, and the deviation is sqrt(2 / 2) = 1.
std::vector<CountCategoryStats> ComputeCategoryStats(const std::vector<SegmObject>& objects,
                                                     size_t categoryCount)
{
    std::vector<CountCategoryStats> stats(categoryCount);
    for (size_t i = 0; i < stats.size(); ++i)
        stats[i].category = int32_t(i);
    // Gives null for a negative or too large category, and both passes skip such objects. The
    // pointers stay valid because stats is not resized after its construction.
    const auto entry = [&](const SegmObject& o) -> CountCategoryStats* {
        return o.category >= 0 && size_t(o.category) < stats.size() ? &stats[size_t(o.category)]
                                                                    : nullptr;
    };
    for (const SegmObject& o : objects)
        if (CountCategoryStats* s = entry(o)) {
            ++s->count;
            s->meanIntensity += o.mean;
            s->meanArea += o.area;
            s->meanPerimeter += o.perimeter;
        }
    // Empty categories are passed over here and in the last loop, so they keep zeros instead of
    // dividing by 0.
    for (CountCategoryStats& s : stats)
        if (s.count > 0) {
            s.meanIntensity /= s.count;
            s.meanArea /= s.count;
            s.meanPerimeter /= s.count;
        }
    for (const SegmObject& o : objects)
        if (CountCategoryStats* s = entry(o)) {
            // The means are final at this point; these fields hold sums of squares until the root
            // is taken below.
            s->sdIntensity += (s->meanIntensity - o.mean) * (s->meanIntensity - o.mean);
            s->sdArea += (s->meanArea - o.area) * (s->meanArea - o.area);
            s->sdPerimeter += (s->meanPerimeter - o.perimeter) * (s->meanPerimeter - o.perimeter);
        }
    for (CountCategoryStats& s : stats)
        if (s.count > 0) {
            s.sdIntensity = std::sqrt(s.sdIntensity / s.count);
            s.sdArea = std::sqrt(s.sdArea / s.count);
            s.sdPerimeter = std::sqrt(s.sdPerimeter / s.count);
        }
    return stats;
}

QString CountLabelText(const SegmObject& o, int32_t labelMode, int32_t labelType, double g,
                       int32_t precision)
{
    // Label mode 2 wins over any label type, so this test has to come first.
    if (labelMode == 2 || labelType == 0)
        return QString::number(o.number);
    // Area scales with the square of the unit factor: 100 pixels squared at g = 0.5 gives 25. The
    // perimeter below takes g once.
    if (labelType == 1)
        return Num(double(o.area) * g * g, precision);
    return Num(double(o.perimeter) * g, precision);
}

double CountScale(double unitRatio, double resolution)
{
    return unitRatio > 0 && resolution > 0 ? unitRatio / resolution : 1;
}

// Works from the sum and difference of the semi-axes, so their order does not matter. With a = 3
// and b = 1, h is (2 / 4) squared = 0.25 and the result is about 13.36. Equal axes give h = 0 and
// so exactly the circle's 2 * Pi * a.
double EllipsePerimeter(double a, double b)
{
    // Two zero axes would otherwise divide 0 by 0 in h.
    if (a + b <= 0)
        return 0;
    const double h = ((a - b) / (a + b)) * ((a - b) / (a + b));
    return Pi * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
}

// Must agree with the number of texts in CountObjectHeaders and of cells in CountObjectRows, since
// circle and ellipse each add one column after the position.
int32_t CountObjectColumns(int32_t shape)
{
    return shape == 1 || shape == 2 ? 8 : 7;
}

QStringList CountObjectHeaders(int32_t shape)
{
    // The order here is the column order that SortCountObjects decodes and CountObjectRows fills,
    // so a change has to be made in all three.
    QStringList h{Tr("ids_index"), Tr("ids_cate"), Tr("ids_sheet2")};
    if (shape == 1)
        h << Tr("ids_radius");
    else if (shape == 2)
        h << Tr("ids_labelaxis");
    h << Tr("ids_perimeter") << Tr("ids_sheet4") << Tr("ids_perct") << Tr("ids_meanintensity");
    return h;
}

QStringList CountCategoryHeaders()
{
    // These ten texts match the fields of CountExportCategoryFields one for one, and their
    // positions are the column numbers that SortCountCategories switches on.
    return {Tr("ids_cate"),
            Tr("ids_count"),
            Compound("ids_count", "ids_perct"),
            Compound("ids_intensity", "ids_mean"),
            Compound("ids_intensity", "ids_sstd"),
            Compound("ids_sheet4", "ids_mean"),
            Compound("ids_sheet4", "ids_sstd"),
            Compound("ids_sheet4", "ids_perct"),
            Compound("ids_perimeter", "ids_mean"),
            Compound("ids_perimeter", "ids_sstd")};
}

// The sign is tested before the cast, because a negative index would turn into a huge size_t.
QString CountCategoryName(const CountResultContext& c, int32_t category)
{
    if (category >= 0 && size_t(category) < c.names.size())
        return c.names[size_t(category)];
    return QStringLiteral("none");
}

// A fitted shape replaces the measured outline: a circle uses r alone, an ellipse r and b as its
// semi-axes, and any other shape value falls back to the stored perimeter. ShownArea follows the
// same choice, so both cells of a row describe the same figure.
double ShownPerimeter(const SegmObject& o, int32_t shape)
{
    if (shape == 1)
        return 2 * Pi * o.r;
    if (shape == 2)
        return EllipsePerimeter(o.r, o.b);
    return o.perimeter;
}

double ShownArea(const SegmObject& o, int32_t shape)
{
    // The cast comes first so that the whole product is computed in double.
    if (shape == 1)
        return Pi * double(o.r) * o.r;
    if (shape == 2)
        return Pi * double(o.r) * o.b;
    return o.area;
}

// Takes the list by value and sorts that copy. The comparator uses the numbering of the
// eight-column layout, so a click without a shape is shifted: column 3 is the perimeter there and
// becomes case 4, and column 6, the intensity, becomes 7 and lands in the default.
std::vector<SegmObject> SortCountObjects(std::vector<SegmObject> objects, int32_t column,
                                         int32_t shape)
{
    if (column <= 1)
        return objects;
    // With no shape the columns after the position move one place left.
    const int32_t c = shape == 0 && column >= 3 ? column + 1 : column;
    const auto less = [c, shape](const SegmObject& p, const SegmObject& q) {
        switch (c) {
        case 2:
            // Positions compare by x first, and y decides only between equal x values, as in (2,
            // 9) before (3, 1).
            return p.x != q.x ? p.x < q.x : p.y < q.y;
        case 3:
            // Ellipses with the same first axis are ordered by the second. Circles with equal
            // radii count as equal.
            if (shape == 2 && p.r == q.r)
                return p.b < q.b;
            return p.r < q.r;
        case 4:
            return p.perimeter < q.perimeter;
        // Area and percentage share a key, since the percentage divides every area by the same
        // reference.
        case 5:
        case 6:
            return p.area < q.area;
        default:
            return p.mean < q.mean;
        }
    };
    // A stable sort keeps equal objects in the order they came in, so repeated sorting does not
    // shuffle them.
    std::stable_sort(objects.begin(), objects.end(), less);
    return objects;
}

std::vector<CountCategoryStats> SortCountCategories(std::vector<CountCategoryStats> stats,
                                                    int32_t column)
{
    if (column <= 0)
        return stats;
    // Reduces each column to one number. Count and its percentage share a key because the total is
    // the same for all rows.
    const auto key = [column](const CountCategoryStats& s) -> double {
        switch (column) {
        case 1:
        case 2:
            return s.count;
        case 3:
            return s.meanIntensity;
        case 4:
            return s.sdIntensity;
        case 5:
            return s.meanArea;
        case 6:
            return s.sdArea;
        case 7:
            // Count times mean gives back the summed area. The shown percentage only divides it by
            // a common reference, so the order is the same.
            return s.count * s.meanArea;
        case 8:
            return s.meanPerimeter;
        default:
            return s.sdPerimeter;
        }
    };
    std::stable_sort(stats.begin(), stats.end(),
                     [&](const auto& p, const auto& q) { return key(p) < key(q); });
    return stats;
}

// Builds the cells and gathers the sums in a single walk, then appends average and total from
// those sums. Rounding in the cells does not enter the sums, because they add the raw values. The
// summary rows always come last, in either direction.
std::vector<CountRow> CountObjectRows(const CountResultContext& c,
                                      const std::vector<SegmObject>& sorted, bool ascending)
{
    std::vector<CountRow> rows;
    const int32_t p = c.precision;
    const double g = c.g;
    double sumRadius = 0, sumPerimeter = 0, sumArea = 0, sumRaw = 0, sumIntensity = 0;
    for (const SegmObject& o : InOrder(sorted, ascending)) {
        const ObjectValues v = Values(c, o);
        CountRow row;
        row.data = o.number;
        // The cells must be appended in header order: number, category, position, optional shape
        // cell, perimeter, area, percentage, intensity.
        row.cells << QString::number(o.number) << CountCategoryName(c, o.category)
                  << Pair(o.x * g, o.y * g, p);
        if (c.shape == 1)
            row.cells << Num(o.r * g, p);
        else if (c.shape == 2)
            row.cells << Pair(o.r * g, o.b * g, p);
        // Without a reference area the percentage cell is empty but still present, so that the
        // intensity stays in its column.
        row.cells << Num(v.perimeter * g, p) << Num(v.area * g * g, p)
                  << (v.hasPercent ? Num(v.percent, p) : QString()) << Num(o.mean, p);
        rows.push_back(std::move(row));
        sumRadius += o.r * g;
        sumPerimeter += v.perimeter * g;
        sumArea += v.area * g * g;
        // Kept in pixels squared beside the scaled sumArea, because the reference area is in
        // pixels too.
        sumRaw += v.area;
        sumIntensity += o.mean;
    }
    const size_t n = sorted.size();
    // With one object the average and total would only repeat its row.
    if (n < 2)
        return rows;
    // Index of the last cell before the perimeter: the shape cell at 3, or the position at 2.
    // Perimeter, area, percentage and intensity follow at m + 1 to m + 4, which makes m + 5 cells
    // in all.
    const int32_t m = c.shape == 1 || c.shape == 2 ? 3 : 2;
    // The divisor alone separates the two rows: n for the average, 1 for the total. Areas of 100
    // and 200 pixels at g = 0.5 sum to 75, so the average is 37.5; against a reference of 1000 the
    // percentages are 15 and 30.
    const auto summary = [&](const char* key, int32_t data, double div, bool intensity) {
        CountRow row;
        row.data = data;
        for (int32_t i = 0; i < m + 5; ++i)
            row.cells << QString();
        row.cells[0] = Tr(key);
        // Only circles have a single size to sum. For an ellipse the axes cell stays empty.
        if (c.shape == 1)
            row.cells[3] = Num(sumRadius / div, p);
        row.cells[m + 1] = Num(sumPerimeter / div, p);
        row.cells[m + 2] = Num(sumArea / div, p);
        if (c.referenceArea > 0)
            row.cells[m + 3] = Num(sumRaw * 100 / c.referenceArea / div, p);
        if (intensity)
            row.cells[m + 4] = Num(sumIntensity / div, p);
        return row;
    };
    // The intensity is averaged but not totalled, as the last argument shows.
    rows.push_back(summary("ids_avg", -2, double(n), true));
    rows.push_back(summary("ids_total", -1, 1, false));
    return rows;
}

std::vector<CountRow> CountCategoryRows(const CountResultContext& c,
                                        const std::vector<CountCategoryStats>& sorted,
                                        bool ascending)
{
    std::vector<CountRow> rows;
    // Reuses the export fields, so list and export cannot drift apart in category mode.
    for (QStringList& fields : CountExportCategoryFields(c, sorted, ascending))
        rows.push_back({std::move(fields), 0});
    return rows;
}

// Differs from the list rows in that each number gets a field of its own: x and y are split, and
// so are the two ellipse axes.
std::vector<QStringList> CountExportObjectFields(const CountResultContext& c,
                                                 const std::vector<SegmObject>& sorted,
                                                 bool ascending)
{
    std::vector<QStringList> rows;
    const int32_t p = c.precision;
    const double g = c.g;
    for (const SegmObject& o : InOrder(sorted, ascending)) {
        const ObjectValues v = Values(c, o);
        QStringList f{CountCategoryName(c, o.category), Num(o.x * g, p), Num(o.y * g, p)};
        if (c.shape == 1)
            f << Num(o.r * g, p);
        else if (c.shape == 2)
            f << Num(o.r * g, p) << Num(o.b * g, p);
        f << Num(v.perimeter * g, p) << Num(v.area * g * g, p);
        // The field is left out here, not emptied. CountExportObjectHeaders makes the same test on
        // the reference area, which keeps headers and fields aligned.
        if (v.hasPercent)
            f << Num(v.percent, p);
        f << Num(o.mean, p);
        rows.push_back(std::move(f));
    }
    return rows;
}

QStringList CountExportObjectHeaders(const CountResultContext& c)
{
    QStringList h{Tr("ids_cate"), QStringLiteral("X"), QStringLiteral("Y")};
    if (c.shape == 1)
        h << Tr("ids_radius");
    else if (c.shape == 2)
        h << QStringLiteral("a") << QStringLiteral("b");
    h << Tr("ids_perimeter") << Tr("ids_sheet4");
    if (c.referenceArea > 0)
        h << Tr("ids_perct");
    h << Tr("ids_meanintensity");
    return h;
}

std::vector<QStringList> CountExportCategoryFields(const CountResultContext& c,
                                                   const std::vector<CountCategoryStats>& sorted,
                                                   bool ascending)
{
    std::vector<QStringList> rows;
    const int32_t p = c.precision;
    const double g = c.g;
    // Summed over the context's stats, not the sorted argument. Objects without a valid category
    // are in neither, so the shares refer to categorised objects only: counts 3 and 1 give 75 and
    // 25 percent.
    int64_t total = 0;
    for (const CountCategoryStats& s : c.stats)
        total += s.count;
    for (const CountCategoryStats& s : InOrder(sorted, ascending)) {
        QStringList f{CountCategoryName(c, s.category), QString::number(s.count),
                      total > 0 ? Num(s.count * 100.0 / double(total), p) : QString()};
        if (s.count > 0) {
            f << Num(s.meanIntensity, p) << Num(s.sdIntensity, p) << Num(s.meanArea * g * g, p)
              << Num(s.sdArea * g * g, p)
              << (c.referenceArea > 0 ? Num(s.count * s.meanArea * 100 / c.referenceArea, p)
                                      : QString())
              << Num(s.meanPerimeter * g, p) << Num(s.sdPerimeter * g, p);
        } else {
            // Seven empty fields stand for the statistics of an empty category and keep the row at
            // ten columns with the three above.
            for (int i = 0; i < 7; ++i)
                f << QString();
        }
        rows.push_back(std::move(f));
    }
    return rows;
}

// Works on a copy of each field in a fixed order: lead mark first, then quoting, then UTF-8.
QByteArray CountCsvText(const std::vector<QStringList>& rows, const std::vector<bool>& numeric,
                        bool bom)
{
    QByteArray out;
    if (bom)
        out.append("\xEF\xBB\xBF");
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0)
            out.append("\r\n");
        const QStringList& fields = rows[r];
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out.append(',');
            QString f = fields[i];
            // Columns beyond the end of numeric count as text.
            const bool isNumber = size_t(i) < numeric.size() && numeric[size_t(i)];
            // A numeric column is exempt, so -1.50 keeps its minus sign. This must run before the
            // quoting, which would put a quote character in front: =A,B becomes '=A,B and then
            // "'=A,B".
            if (!isNumber && !f.isEmpty() && QStringLiteral("=+-@\t\r").contains(f.front()))
                f.prepend(QLatin1Char('\''));
            // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b".
            if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) ||
                f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r')))
                f = QLatin1Char('"') +
                    QString(f).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
            out.append(f.toUtf8());
        }
    }
    return out;
}

QString WriteCountFile(const QString& path, const QByteArray& bytes)
{
    QString reason;
    if (!WriteWholeFile(path, bytes, &reason))
        return reason;
    return {};
}

// Builds the workbook under a temporary name and renames it only when everything has been written.
// Any earlier failure leaves an existing file at path as it was.
QString WriteCountWorkbook(const QString& path, const QStringList& headers,
                           const std::vector<QStringList>& rows, const std::vector<bool>& numeric,
                           const CountWorkbookPicture& picture)
{
    // For a file a.xlsx the temporary name is .a.xlsx.part in the same folder.
    const QString temp = ParentFolderPath(path) + QStringLiteral("/.") +
                         QFileInfo(path).fileName() + QStringLiteral(".part");
    // Clears a leftover of the same name from an interrupted run.
    RemoveFileByName(temp);
    const QByteArray name = EncodeFileNameQt(temp);
    lxw_workbook* book = workbook_new(name.constData());
    if (!book)
        return QStringLiteral("cannot create %1").arg(ShownFileName(temp));
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    // From here on ok carries the first failure. The loops stop on it, but control still runs on
    // to workbook_close, which has to be reached to release the book.
    bool ok = sheet != nullptr;
    for (qsizetype i = 0; ok && i < headers.size(); ++i)
        ok = worksheet_write_string(sheet, 0, lxw_col_t(i), headers[i].toUtf8().constData(),
                                    nullptr) == LXW_NO_ERROR;
    for (size_t r = 0; ok && r < rows.size(); ++r) {
        const QStringList& fields = rows[r];
        for (qsizetype i = 0; ok && i < fields.size(); ++i) {
            const QString& f = fields[i];
            // Empty fields write nothing, so the cell stays blank instead of holding an empty
            // text.
            if (f.isEmpty())
                continue;
            // Sheet row 0 holds the headers, so data row r goes to r + 1.
            const auto row = lxw_row_t(r + 1);
            const auto col = lxw_col_t(i);
            bool number = false;
            const double v = f.toDouble(&number);
            if (number && size_t(i) < numeric.size() && numeric[size_t(i)])
                ok = worksheet_write_number(sheet, row, col, v, nullptr) == LXW_NO_ERROR;
            else
                ok = worksheet_write_string(sheet, row, col, f.toUtf8().constData(), nullptr) ==
                     LXW_NO_ERROR;
        }
    }
    if (ok && !picture.png.isEmpty()) {
        lxw_image_options options{};
        options.x_scale = 2.0 / 3.0;
        options.y_scale = 2.0 / 3.0;
        // A picture that cannot be added does not fail the table.
        worksheet_insert_image_buffer_opt(
            sheet, lxw_row_t(CountPictureRow(rows.size())), 0,
            reinterpret_cast<const unsigned char*>(picture.png.constData()),
            size_t(picture.png.size()), &options);
    }
    // Closing writes the file and frees the book whether or not the cells went in.
    const lxw_error closed = workbook_close(book);
    // Runs after the close, when the library has finished with the file and it can be removed.
    if (!ok || closed != LXW_NO_ERROR) {
        RemoveFileByName(temp);
        return QStringLiteral("cannot write %1").arg(ShownFileName(path));
    }
    if (!RenamePath(temp, path)) {
        RemoveFileByName(temp);
        return QStringLiteral("cannot rename to %1").arg(ShownFileName(path));
    }
    return {};
}
