// Fuzz target: a report template as a user may put one in the report folder, filled as a Word
// document and as a workbook.
#include "browser/reports/ExcelReport.h"
#include "browser/reports/WordReport.h"
#include "fuzz/FuzzFile.h"
#include "platform/win/FileByName.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString output =
        QStringLiteral("/tmp/orb_report_fuzz_%1.out").arg(qint64(::getpid()));
    static const ReportData report = [] {
        ReportData d;
        for (int k : {0, 2})
            d.columns.isReportColumn[size_t(k)] = true;
        ReportTable t;
        t.rows.resize(3);
        t.rows[0][0] = QStringLiteral("{{MT}}");
        t.rows[1][2] = QStringLiteral("=1+1");
        d.tables = {t, t};
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::gray);
        d.images = {image};
        return d;
    }();
    const QString input = QString::fromStdU16String(WriteFuzzInput(data, size));
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
    QString error;
    CreateWordReport(input, output, report, now, &error);
    CreateExcelReport(input, output, report, now, &error);
    RemoveFileByName(output);
    return 0;
}
