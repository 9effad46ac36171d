// Writing the measurement table as CSV, HTML, a workbook and the deletion log.
#include "measure/table/MeasureExports.h"

#include "measure/layers/Layer.h"
#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureController.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/LuaColumns.h"
#include "platform/i18n/I18n.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/WholeFileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <functional>

#include <xlsxwriter.h>

namespace {

// CsvExportBytes puts these bytes first, and AppendDeletionLog both starts a new UTF-8 log with
// them and compares the first three bytes of an old log with them to learn its encoding.
const QByteArray kBom("\xEF\xBB\xBF", 3);

QString Text(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The first Lua object that fills the user column, for its value kind.
const LuaObject* FirstObjectOfColumn(int32_t key)
{
    // When several objects fill the same column, the first in list order decides the value kind.
    // An object may have no column, so the pointer is tested before its key is read.
    for (const auto& o : LuaObjectList())
        if (o->column && o->column->key == key)
            return o.get();
    return nullptr;
}

} // namespace

QString CsvCell(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    // The inner quotes are doubled before the outer pair is added, otherwise the outer pair would
    // be doubled as well: a"b becomes "a""b".
    QString out = text;
    out.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString CsvRowsText(const MeasureListLayout& layout, std::span<const MeasureTableRow> rows,
                    bool skipIndexName)
{
    QString out;
    for (const MeasureTableRow& row : rows) {
        bool first = true;
        for (int32_t i = 0; i < kListSlots; ++i) {
            // The same test as MeasureListLayout::IsShown, which CsvHeaderText uses, so header and
            // rows agree field for field. Key 0 marks an unused slot except in slot 0, where it is
            // the index column itself.
            if (!layout.visible[size_t(i)] || (i > 0 && layout.key[size_t(i)] == 0))
                continue;
            // Keys 0 and 1 are the index and the name. The test goes by key, not by slot.
            if (skipIndexName && layout.key[size_t(i)] <= 1)
                continue;
            // The comma depends on whether a cell was written, not on i, so hidden or skipped
            // leading columns leave no comma at the start of the line.
            if (!first)
                out += QLatin1Char(',');
            first = false;
            out += CsvCell(row.cells[size_t(i)]);
        }
        out += QLatin1String("\r\n");
    }
    return out;
}

QByteArray EncodeCsvText(const QString& text, bool utf8)
{
    // Characters that the locale's code page lacks do not survive toLocal8Bit; UTF-8 keeps them.
    return utf8 ? text.toUtf8() : text.toLocal8Bit();
}

QString CsvHeaderText(const MeasureListLayout& layout)
{
    QStringList captions;
    for (int32_t i = 0; i < kListSlots; ++i)
        if (layout.IsShown(i))
            captions << CsvCell(layout.caption[size_t(i)]);
    return captions.join(QLatin1Char(',')) + QLatin1String("\r\n");
}

QByteArray CsvExportBytes(const MeasureListLayout& layout, const MeasureTable& table, bool utf8)
{
    // The mark is added as raw bytes ahead of the encoded text, so the local code page never has
    // to encode it. The rows are asked for with their index and name columns, since the header
    // names them too.
    QByteArray out = utf8 ? kBom : QByteArray();
    out += EncodeCsvText(CsvHeaderText(layout) + CsvRowsText(layout, table.rows, false), utf8);
    return out;
}

QString HtmlEscape(const QString& text)
{
    // Qt's toHtmlEscaped leaves the apostrophe alone. It is replaced afterwards, because the
    // ampersand of "&#39;" would itself be escaped if the order were reversed.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QByteArray HtmlReportBytes(const MeasureController& c, const MeasureListLayout& layout)
{
    QString h;
    const QLatin1String crlf("\r\n");
    h += QLatin1String("<html><head>") + crlf;
    h += QLatin1String("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">") +
         crlf;
    h += QLatin1String("</head><body><br>") + crlf;
    h += QLatin1String("<table border=\"1\" align=\"center\" width=\"100%\">") + crlf;
    h += QLatin1String("<tr align=\"center\"><th>") + HtmlEscape(Text("ids_layername")) +
         QLatin1String("</th>");
    // Counts the caption cells written, for the colspan of the footer. The layer name column in
    // front of them is not included.
    int32_t captions = 0;
    for (int32_t i = 0; i < kListSlots; ++i)
        if (layout.IsShown(i)) {
            h += QLatin1String("<th>") + HtmlEscape(layout.caption[size_t(i)]) +
                 QLatin1String("</th>");
            ++captions;
        }
    h += QLatin1String("</tr>") + crlf;
    for (const auto& layer : c.layers()) {
        std::vector<MeasureTableRow> rows;
        BuildLayerTableRows(*layer, layout, rows);
        // A layer without rows gets no name cell either; its rowspan would be 0.
        if (rows.empty())
            continue;
        const QString name = layer->name().isEmpty() ? layer->defaultName() : layer->name();
        // Opens the layer's first table row along with the name cell, so the loop below opens a
        // row only from r = 1. With three rows the name has rowspan 3, one tag is written here and
        // two in the loop.
        h += QStringLiteral("<tr align=\"center\"><th rowspan=%1>").arg(rows.size()) +
             HtmlEscape(name) + QLatin1String("</th>");
        for (size_t r = 0; r < rows.size(); ++r) {
            if (r > 0)
                h += QLatin1String("<tr align=\"center\">");
            for (int32_t i = 0; i < kListSlots; ++i) {
                if (!layout.IsShown(i))
                    continue;
                const QString& cell = rows[r].cells[size_t(i)];
                h += QLatin1String("<td>") +
                     (cell.isEmpty() ? QStringLiteral("&nbsp;") : HtmlEscape(cell)) +
                     QLatin1String("</td>");
            }
            h += QLatin1String("</tr>") + crlf;
        }
    }
    const bool calibrated = IsTableCalibrated(c);
    // Without calibration the footer names unit 0, whatever length unit is current. An index
    // outside the table gives an empty name instead of reading past it.
    const int32_t unit = calibrated ? CurrentLengthUnit : 0;
    const QString unitName =
        unit >= 0 && unit < kLengthUnitSlots
            ? UnitText(LengthUnits[size_t(unit)].name, std::size(LengthUnits[0].name))
            : QString();
    QString angle;
    if (CurrentAngleUnit >= 0 && CurrentAngleUnit <= 2)
        angle = Text(CurrentAngleUnit == 0   ? "ids_angle0"
                     : CurrentAngleUnit == 1 ? "ids_angle1"
                                             : "ids_angle2");
    // The footer cell spans the captions and the layer name column: five captions give a colspan
    // of 6.
    h += QStringLiteral("<tr><td align=\"right\" colspan=%1><font size=-2>").arg(captions + 1) +
         HtmlEscape(Text("ids_lengthunit")) + QLatin1Char(':') + HtmlEscape(unitName) +
         QLatin1String(", ") + HtmlEscape(Text("ids_angleunit")) + QLatin1Char(':') +
         HtmlEscape(angle) + QLatin1String("</font></td></tr>") + crlf;
    h += QLatin1String("</table></body></html>");
    // Must stay UTF-8, because the meta line at the top declares that charset.
    return h.toUtf8();
}

QString SpreadsheetColumnName(int32_t j)
{
    if (j < 26)
        return QString(QChar(u'A' + j));
    // The first letter counts from 1 and the second from 0, hence the - 1. Column 26 gives 26 / 26
    // - 1 = 0 and 26 % 26 = 0, "AA"; column 701 gives 25 and 25, "ZZ". That is the last column two
    // letters can name, so j must lie in 0 to 701.
    return QString(QChar(u'A' + (j / 26 - 1))) + QChar(u'A' + j % 26);
}

QString SpreadsheetHeaderText(const MeasureListLayout& layout, int32_t slot, bool calibrated)
{
    QString text = layout.caption[size_t(slot)];
    if (!MeasureDefaults.DrawSize_Unit)
        return text;
    const int32_t key = layout.key[size_t(slot)];
    // Built-in columns have no Lua object and get kind -1, which matches none of the kinds tested
    // below. For user columns kind 1 is a length, 2 an angle and 3 an area.
    const LuaObject* lua = key >= kFirstUserColumnKey ? FirstObjectOfColumn(key) : nullptr;
    const int32_t kind = lua ? lua->valueKind : -1;
    // The unit is appended to an empty string, so trimming and bracketing touch the symbol alone
    // and not the caption.
    auto bracket = [](void (*append)(QString&, bool)) {
        QString s;
        append(s, true);
        return QLatin1Char('(') + s.trimmed() + QLatin1Char(')');
    };
    // Length and area symbols need a calibrated table; the angle symbol below does not, so its
    // test stands outside this block.
    if (calibrated) {
        // Column keys as they index kCaptionKeys in MeasureListLayout.cpp: 10 is the width and 16
        // the radius, for example. Renumbering the built-in columns means changing this list and
        // the keys 4, 6 and 13 below.
        static const std::array lengthKeys{3, 5, 9, 10, 11, 14, 16, 21};
        if (std::find(lengthKeys.begin(), lengthKeys.end(), key) != lengthKeys.end() || kind == 1)
            text += bracket(&AppendLengthUnit);
        else if (key == 4 || kind == 3)
            text += bracket(&AppendAreaUnit);
    }
    if (key == 6 || key == 13 || kind == 2) {
        const int32_t u = CurrentAngleUnit;
        if (u >= 0 && u <= 2)
            text += QLatin1Char('(') +
                    Text(u == 0   ? "ids_anglesym0"
                         : u == 1 ? "ids_anglesym1"
                                  : "ids_anglesym2") +
                    QLatin1Char(')');
    }
    return text;
}

namespace {

// Builds a one-sheet workbook under a temporary name beside path and renames it into place, so a
// failed write leaves the old file. fill returns false when a cell could not be written.
bool WriteWorkbookReplacing(const QString& path, const std::function<bool(lxw_worksheet*)>& fill,
                            QString* error)
{
    // Beside the target, by the folder's bytes.
    const QString tempPath =
        MakeUniqueFile(ParentFolderPath(path),
                       QStringLiteral(".") + QFileInfo(path).fileName() + u'.', QString(), error);
    if (tempPath.isEmpty())
        return false;
    const QByteArray name = EncodeFileNameQt(tempPath);
    lxw_workbook* book = workbook_new(name.constData());
    lxw_worksheet* sheet = book ? workbook_add_worksheet(book, nullptr) : nullptr;
    // A null sheet is never handed to fill; it counts as a failure like a false from fill.
    const bool ok = sheet != nullptr && fill(sheet);
    // Cleared so that a code found after the close cannot be left over from an earlier call. The
    // close runs even after a failed fill, because it is also what frees the workbook.
    errno = 0;
    const lxw_error closed = book ? workbook_close(book) : LXW_ERROR_MEMORY_MALLOC_FAILED;
    // The library names its own step; the system's reason (a full disk) is what the user needs.
    const int code = errno;
    if (!ok || closed != LXW_NO_ERROR) {
        RemoveFileByName(tempPath);
        // The code is used only when the close itself failed. If just fill failed, errno says
        // nothing about the cause and the general text is given.
        if (error)
            *error = code != 0 && closed != LXW_NO_ERROR
                         ? SystemReasonText(code)
                         : QStringLiteral("The workbook could not be written.");
        return false;
    }
    // The target path is first touched here, once the temporary file is complete and closed.
    return ReplaceWithFinishedFile(tempPath, path, error);
}

} // namespace

bool WriteMeasureWorkbook(const QString& path, const MeasureListLayout& layout,
                          std::span<const MeasureTable* const> tables, QString* error)
{
    // The first table decides whether the shared header carries length and area symbols. With no
    // tables the sheet has a header without them.
    const bool calibrated = !tables.empty() && tables[0]->calibrated;
    return WriteWorkbookReplacing(
        path,
        [&](lxw_worksheet* sheet) {
            bool ok = true;
            // Every value goes in as a string cell: a name like "=1+1" or "-5" stays the text
            // it is.
            auto put = [&](lxw_row_t r, lxw_col_t col, const QString& s) {
                // After the first failed write ok stays false and further calls do nothing; the
                // false then makes WriteWorkbookReplacing drop the temporary file. Empty texts are
                // not written but still use up their column.
                if (ok && !s.isEmpty())
                    ok = worksheet_write_string(sheet, r, col, s.toUtf8().constData(), nullptr) ==
                         LXW_NO_ERROR;
            };
            lxw_col_t columns = 0;
            // Starts at 1 to leave out the index column. The loop over the row cells must use the
            // same start and test, or the values would slip out from under their headers.
            for (int32_t i = 1; i < kListSlots; ++i)
                if (layout.IsShown(i))
                    put(0, columns++, SpreadsheetHeaderText(layout, i, calibrated));
            lxw_row_t row = 1;
            for (const MeasureTable* t : tables)
                for (const MeasureTableRow& r : t->rows) {
                    lxw_col_t col = 0;
                    for (int32_t i = 1; i < kListSlots; ++i)
                        if (layout.IsShown(i))
                            put(row, col++, r.cells[size_t(i)]);
                    // The parts follow the last shown column and have no header. With six columns,
                    // "3;4;5" goes to the 0-based columns 6, 7 and 8.
                    if (!r.extra.isEmpty())
                        for (const QString& part : r.extra.split(QLatin1Char(';')))
                            put(row, col++, part);
                    ++row;
                }
            // The library takes the first and last column inclusively. With no columns, columns -
            // 1 would wrap round in the unsigned column type, hence the test.
            if (ok && columns > 0)
                worksheet_set_column(sheet, 0, columns - 1, 14, nullptr);
            return ok;
        },
        error);
}

bool WriteValueColumnWorkbook(const QString& path, const std::vector<QString>& values,
                              QString* error)
{
    return WriteWorkbookReplacing(
        path,
        [&](lxw_worksheet* sheet) {
            for (size_t i = 0; i < values.size(); ++i) {
                // The row number is the index in values, so skipping an empty value leaves a gap
                // and the later ones keep their rows.
                if (values[i].isEmpty())
                    continue;
                // The values are numbers the program formatted; one that does not read as a
                // number in the C locale goes in as the text it is.
                bool number = false;
                // The C locale keeps the outcome independent of the user's decimal sign: "12.5"
                // goes in as a number on any system.
                const double v = QLocale::c().toDouble(values[i], &number);
                const lxw_error e =
                    number ? worksheet_write_number(sheet, lxw_row_t(i), 0, v, nullptr)
                           : worksheet_write_string(sheet, lxw_row_t(i), 0,
                                                    values[i].toUtf8().constData(), nullptr);
                if (e != LXW_NO_ERROR)
                    return false;
            }
            return true;
        },
        error);
}

bool AppendDeletionLog(const QString& path, std::span<const MeasureTableRow> rows,
                       const MeasureListLayout& layout, bool utf8, QString* error)
{
    // An empty path counts as success: there is no log to write.
    if (path.isEmpty())
        return true;
    QFile file;
    // Has to be asked before opening, since ReadWrite creates a missing file. The clean-up after a
    // failed write depends on the answer.
    const bool existed = PathExists(path);
    // Unbuffered: a failed write is known at once, and nothing is left to go in later.
    if (!OpenFileByName(file, path, QIODevice::ReadWrite | QIODevice::Unbuffered, error))
        return false;
    bool useUtf8 = utf8;
    QByteArray bytes;
    const qint64 before = file.size();
    if (before > 0) {
        // The encoding of a log that already has content wins over the utf8 argument, so one file
        // never mixes two. An existing file of 0 bytes is treated like a new one and gets the
        // mark.
        useUtf8 = file.read(3) == kBom;
    } else if (utf8) {
        bytes = kBom;
    }
    bytes += EncodeCsvText(CsvRowsText(layout, rows, true), useUtf8);
    errno = 0;
    // The seek is needed because reading the mark left the position at 3, and writing there would
    // overwrite old rows. A short write counts as a failure: if 300 of 500 bytes reach a log of
    // 1200, it is cut back to 1200.
    if (!file.seek(before) || file.write(bytes) != bytes.size() || !file.flush()) {
        // The rows that got in are taken out again: the log holds whole rows only.
        const int code = errno;
        if (error)
            *error = code != 0 ? QString::fromLocal8Bit(std::strerror(code)) : file.errorString();
        // A log this append started goes again: an empty file would look like a log of
        // nothing.
        if (existed)
            file.resize(before);
        else
            RemoveFileByName(path);
        return false;
    }
    return true;
}

bool AppendDeletionLog(const QString& path, std::span<Shape* const> shapes,
                       const MeasureListLayout& layout, bool utf8, QString* error)
{
    // All rows are built before the log is opened. Null shapes are left out, so there may be fewer
    // rows than entries.
    std::vector<MeasureTableRow> rows;
    for (Shape* s : shapes)
        if (s)
            rows.push_back(BuildShapeRowTexts(*s, 0, layout));
    return AppendDeletionLog(path, rows, layout, utf8, error);
}
