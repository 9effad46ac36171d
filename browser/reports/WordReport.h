// The Word report: a copy of a .docx template with its placeholders filled. Pictures of the main
// document marked {{IP}}/{{IPn}} (inline ones first, then floating ones) get the report images;
// tables holding {{MT}}, {{MT.t}}, {{MT.t.r}} or {{MH}} as a whole cell get the measurement
// rows, inserting rows above the marker and splitting a last column into one column per report
// column; the inline placeholders are replaced in the text of the document, its headers and its
// footers. Text that the report writes is never searched for placeholders again.
#pragma once

#include "browser/reports/ReportData.h"
#include "browser/reports/ReportTemplates.h"

#include <QDateTime>
#include <QString>

// Reads the template and writes the filled copy to outputPath (through a temporary name); false
// with a reason when the template is no readable Word document or the copy cannot be written,
// or when progress asked to stop (failure Cancelled).
bool CreateWordReport(const QString& templatePath, const QString& outputPath,
                      const ReportData& data, const QDateTime& now, QString* error,
                      ReportFailure* failure = nullptr,
                      const ReportProgress* progress = nullptr);
