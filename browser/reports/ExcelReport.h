// The Excel report: a copy of an .xlsx template with its placeholders filled. On the first
// worksheet, pictures marked {{IP}}/{{IPn}} get the report images, and the cells of rows 1..128,
// columns A..Z, whose whole text is {{MH}}, {{MT.t.r}}, {{MT.t}} or {{MT}} get the header or the
// measurement rows (rows inserted below carry the marker row's formats); on the sheet that is
// active when the workbook opens, the inline placeholders are replaced inside cell texts. Text
// that the report writes is never searched for placeholders again, and it is stored as text
// unless it is a plain number.
#pragma once

#include "browser/reports/ReportData.h"
#include "browser/reports/ReportTemplates.h"

#include <QDateTime>
#include <QString>

bool CreateExcelReport(const QString& templatePath, const QString& outputPath,
                       const ReportData& data, const QDateTime& now, QString* error,
                       ReportFailure* failure = nullptr,
                       const ReportProgress* progress = nullptr);
