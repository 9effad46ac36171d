// The measurement table as files: CSV, the HTML report, the spreadsheet workbook and the
// deletion log. Every value is written as text, escaped for its format, so a name such as
// "=1+1" never becomes a formula; whole files are written to a temporary name and renamed.
#pragma once

#include "measure/table/MeasureTable.h"

#include <QByteArray>
#include <QString>

#include <span>
#include <vector>

class Shape;

// A CSV field: quoted (inner quotes doubled) when it holds a comma, a quote or a line break.
QString CsvCell(const QString& text);
// One line per row over the visible slots (skipping the index and name columns when asked),
// cells separated by ',', lines ended by CR LF.
QString CsvRowsText(const MeasureListLayout& layout, std::span<const MeasureTableRow> rows,
                    bool skipIndexName);
// UTF-8 or the locale's code page.
QByteArray EncodeCsvText(const QString& text, bool utf8);

// The captions of the shown columns as one CSV line; a caption holding a comma or a quote is
// quoted like any cell, so the header keeps as many fields as the rows.
QString CsvHeaderText(const MeasureListLayout& layout);
// The CSV export of a (pruned) layout: a byte-order mark first when utf8, then the header line
// naming the columns that pruning kept, then the rows.
QByteArray CsvExportBytes(const MeasureListLayout& layout, const MeasureTable& table, bool utf8);

// &, <, >, " and ' as entities.
QString HtmlEscape(const QString& text);
// The HTML report: a header of captions, one block of rows per layer that has rows (its name
// spanning them), and a footer naming the length and angle units.
QByteArray HtmlReportBytes(const MeasureController& c, const MeasureListLayout& layout);

// "A".."Z", "AA".."ZZ" for 0-based column j.
QString SpreadsheetColumnName(int32_t j);
// The header of a spreadsheet column: the caption, with the length, area or angle symbol in
// brackets while "DrawSize_Unit" is on.
QString SpreadsheetHeaderText(const MeasureListLayout& layout, int32_t slot, bool calibrated);
// One sheet: the header in row 1 (the index column left out), every row of every table from
// row 2 as text cells, the segment lengths after the last column.
bool WriteMeasureWorkbook(const QString& path, const MeasureListLayout& layout,
                          std::span<const MeasureTable* const> tables, QString* error);
// One sheet with the values in column A from row 1 (numbers as numbers, an empty value leaves
// its row empty).
bool WriteValueColumnWorkbook(const QString& path, const std::vector<QString>& values,
                              QString* error);

// Appends rows (all columns of the layout but the index and name) to the log file. A new file
// starts with a byte-order mark when utf8; an existing one keeps the encoding its first bytes
// show. False with error on failure.
bool AppendDeletionLog(const QString& path, std::span<const MeasureTableRow> rows,
                       const MeasureListLayout& layout, bool utf8, QString* error);
// The same for the rows of the shapes, their Lua values as the list has them (in the background
// mode a value still being computed shows as pending: LogDeletedShapes waits for it).
bool AppendDeletionLog(const QString& path, std::span<Shape* const> shapes,
                       const MeasureListLayout& layout, bool utf8, QString* error);
