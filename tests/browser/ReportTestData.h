// Report data shared by the Word and Excel report tests: report columns at positions 0, 2 and 5,
// two tables of two rows each, and images of known sizes.
#pragma once

#include "browser/reports/ReportData.h"

#include <QColor>
#include <QDateTime>

// Each pair gives a column position and its text. Positions left out keep whatever a default
// ReportRow holds, so a row need not name every column.
inline ReportRow MakeReportRow(std::initializer_list<std::pair<int, const char*>> cells)
{
    ReportRow row;
    for (const auto& [k, text] : cells)
        row[size_t(k)] = QString::fromUtf8(text);
    return row;
}

inline ReportData MakeReportData()
{
    ReportData d;
    // Position 1 has a header, and the first row has a cell there, yet it stays unmarked. Output
    // that shows "Hidden" or "x" has ignored the flags.
    for (int k : {0, 2, 5})
        d.columns.isReportColumn[size_t(k)] = true;
    d.columns.header[0] = QStringLiteral("#");
    d.columns.header[1] = QStringLiteral("Hidden");
    d.columns.header[2] = QStringLiteral("Length");
    d.columns.header[5] = QStringLiteral("Area");
    ReportTable t1;
    t1.calibrated = true;
    // The leading =, -, @ and + are what a spreadsheet could take for the start of a formula.
    t1.rows = {MakeReportRow({{0, "1"}, {1, "x"}, {2, "=1+1"}, {5, "-5"}}),
               MakeReportRow({{0, "2"}, {2, "@SUM(A1)"}, {5, "+1"}})};
    ReportTable t2;
    t2.rows = {MakeReportRow({{0, "1"}, {2, "{{MT}}"}, {5, "007"}}),
               MakeReportRow({{0, "2"}, {2, "12.5"}, {5, "{{YYYY}}"}})};
    d.tables = {t1, t2};
    d.units.calibratedName = QStringLiteral("Micron");
    d.units.calibratedSymbol = QStringLiteral("µm");
    d.units.pixelName = QStringLiteral("Pixel");
    d.units.pixelSymbol = QStringLiteral("px");
    d.units.square = QStringLiteral("²");
    QImage first(400, 400, QImage::Format_RGB32);
    first.fill(QColor(200, 30, 30));
    QImage second(300, 100, QImage::Format_RGB32);
    second.fill(QColor(30, 30, 200));
    d.images = {first, second};
    return d;
}

// A fixed time with one-digit month, day, minute and second, so missing zero padding shows in
// formatted text.
inline const QDateTime kReportTime(QDate(2026, 7, 3), QTime(14, 5, 9));
