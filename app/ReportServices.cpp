#include "app/ReportServices.h"

#include "app/AppServices.h"
#include "browser/reports/ReportTemplates.h"
#include "measure/layers/LengthUnit.h"
#include "measure/table/MeasureListLayout.h"
#include "multiimage/ProcessContextBase.h"
#include "platform/i18n/I18n.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "ui/widgets/DesktopDocuments.h"
#include "ui/widgets/ProgressDlg.h"
#include "view/CaptureFolderCheck.h"
#include "view/ViewServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cstring>

Q_LOGGING_CATEGORY(lcReports, "orbelund.reports")

namespace {

constexpr uint32_t kExclamation = 0x30;

QString InstallFolder()
{
    return InstalledTemplateFolder(QCoreApplication::applicationFilePath());
}

void CopyDefaults(const QString& folder)
{
    for (const char* pattern : {"*.docx", "*.xlsx"})
        CopyDefaultReportTemplates(InstallFolder(), folder, QString::fromLatin1(pattern));
}

// The column layout and units of the measurement list as reports see them.
void FillLayoutAndUnits(ReportData& data)
{
    const MeasureListLayout& layout = LiveListLayout();
    for (int32_t k = 0; k < kReportPositions && k < kListSlots; ++k) {
        data.columns.isReportColumn[size_t(k)] = layout.IsShown(k);
        data.columns.header[size_t(k)] = layout.caption[size_t(k)];
    }
    ReportUnits& u = data.units;
    const LengthUnit& pixel = LengthUnits[0];
    const LengthUnit& current =
        LengthUnits[size_t(std::clamp(CurrentLengthUnit, 0, kLengthUnitSlots - 1))];
    u.pixelName = UnitText(pixel.name, std::size(pixel.name));
    u.pixelSymbol = UnitSymbol(pixel);
    u.calibratedName = UnitText(current.name, std::size(current.name));
    u.calibratedSymbol = UnitSymbol(current);
    u.square = i18n_string(QStringLiteral("ids_square"));
    u.angleUnit = CurrentAngleUnit;
    for (int i = 0; i < 3; ++i) {
        u.angleNames[size_t(i)] = i18n_string(QStringLiteral("ids_angle%1").arg(i));
        u.angleSymbols[size_t(i)] = i18n_string(QStringLiteral("ids_anglesym%1").arg(i));
    }
}

// One report made on a worker: its input, and what came of it once the worker has ended.
class ReportJobContext : public ProcessContextBase {
public:
    QString templatePath;
    QString output;
    ReportData data;
    QDateTime now;
    bool ok = false;
    QString error;
    ReportFailure failure = ReportFailure::Template;
};

void RunReportJob(ReportJobContext& job)
{
    ReportProgress progress;
    progress.cancelled = [&job] { return job.cancel.load() != 0; };
    int shown = -1;
    progress.percent = [&job, &shown](int percent) {
        if (percent != shown) {
            shown = percent;
            PostProgress(job, uint32_t(std::clamp(percent, 0, 100)));
        }
    };
    // The pictures are converted here, behind the dialog, so that its Cancel reaches them too.
    if (!job.data.MakePictures(progress.cancelled)) {
        job.ok = false;
        if (!ReportStopped(&progress, &job.error, &job.failure)) {
            job.failure = ReportFailure::Template;
            job.error = QString::fromLocal8Bit(std::strerror(ENOMEM));
        }
    } else {
        job.ok = WriteReport(job.templatePath, job.output, job.data, job.now, &job.error,
                             &job.failure, &progress);
    }
    // The dialog ends once it hears that the worker is done.
    PostProgress(job, 101);
}

void ShowReportProblem(const QString& text, QWidget* owner)
{
    ViewMessageBox(text, kExclamation, owner);
}

void CreateReportFromTemplate(ReportData data, const QString& templateName, QWidget* owner,
                              const QString& company, const QString& product)
{
    const QString folder = ReportTemplateFolder(company, product);
    if (folder.isEmpty()) {
        ShowReportProblem(i18n_string(QStringLiteral("ids_reportdenied")), owner);
        return;
    }
    FillLayoutAndUnits(data);
    const QString stored =
        ViewProfileString(QStringLiteral("Settings"), QStringLiteral("Report"), product);
    if (templateName.isEmpty() && stored.isEmpty()) {
        // No default chosen: the templates are restored; the report then has none to use.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ClearOfficeRecoveryFiles(TemporaryFolderPath());
        CopyDefaults(folder);
        QApplication::restoreOverrideCursor();
    }
    const std::optional<QString> path = ReportTemplatePath(folder, templateName, stored);
    if (!path) {
        // A name with a folder in it would read a file outside the report folder.
        ShowReportProblem(i18n_string(QStringLiteral("ids_reportdenied")) + u'\n' +
                              (templateName.isEmpty() ? stored : templateName),
                          owner);
        return;
    }
    if (!PathExists(*path))
        CopyDefaults(folder);
    if (!PathExists(*path)) {
        // The user learns which template is missing and where it was looked for; the
        // system's words come last.
        ShowReportProblem(
            i18n_string(QStringLiteral("ids_reportmissing")).arg(QFileInfo(*path).fileName()) +
                u'\n' + ShownFileName(QDir::toNativeSeparators(*path)) + u'\n' +
                QString::fromLocal8Bit(std::strerror(ENOENT)),
            owner);
        return;
    }
    if (!IsRegularFilePath(*path) || !IsReadablePath(*path)) {
        ShowReportProblem(
            i18n_string(QStringLiteral("ids_reportdenied")) + u'\n' + ShownFileName(*path), owner);
        return;
    }
    const bool excel = IsExcelTemplate(*path);
    // The report is the user's to keep: it is written beside their other reports under the
    // template's name and the time, never into a folder that goes with the program.
    QString why;
    const QString output =
        NewWrittenDocumentPath(QFileInfo(*path).completeBaseName(),
                               excel ? QStringLiteral(".xlsx") : QStringLiteral(".docx"), &why);
    if (output.isEmpty()) {
        ShowReportProblem(UnwritableFolderText(WrittenDocumentFolder(), why), owner);
        return;
    }
    // The report is made on a worker behind a progress dialog whose Cancel stops it: a large
    // template never holds the window still.
    usys_ref<ReportJobContext> context(new ReportJobContext);
    context->templatePath = *path;
    context->output = output;
    context->data = std::move(data);
    context->now = QDateTime::currentDateTime();
    ReportJobContext* job = context.get();
    if (!RunWorkerWithProgress(
            job, [job] { RunReportJob(*job); }, i18n_string(QStringLiteral("ids_reportfailed")),
            owner))
        return;
    const bool ok = job->ok;
    const QString& error = job->error;
    const ReportFailure failure = job->failure;
    // A stopped report leaves nothing behind and opens nothing.
    if (!ok && failure == ReportFailure::Cancelled)
        return;
    if (!ok) {
        qCWarning(lcReports) << "report from" << *path << "to" << output << "failed:" << error;
        // A template that does not read is named; a report that cannot be written (a full
        // disk) names the report's own file.
        const bool writing = failure == ReportFailure::Output;
        ShowReportProblem(i18n_string(writing ? QStringLiteral("ids_reportnotwritten")
                                              : QStringLiteral("ids_reportfailed")) +
                              u'\n' + QDir::toNativeSeparators(writing ? output : *path) + u'\n' +
                              error,
                          owner);
        return;
    }
    // The desktop's program for the document type shows the report (headless checks set
    // ORB_REPORT_NO_OPEN and look at the file themselves).
    if (qEnvironmentVariableIsEmpty("ORB_REPORT_NO_OPEN"))
        OpenWrittenDocument(
            output,
            i18n_string(excel ? QStringLiteral("ids_noexcel") : QStringLiteral("ids_noword")),
            owner);
}

} // namespace

void InstallReportServices(const QString& company, const QString& product)
{
    ViewServices& s = TheViewServices();
    s.reportTemplates = [company, product] {
        return ListReportTemplateNames(ReportTemplateFolder(company, product));
    };
    s.createReport = [company, product](ReportData data, const QString& templateName,
                                        QWidget* owner) {
        CreateReportFromTemplate(std::move(data), templateName, owner, company, product);
    };
}

void CopyDefaultReportTemplatesIfNone(const QString& company, const QString& product)
{
    const QString folder = ReportTemplateFolder(company, product);
    if (folder.isEmpty() || !ListReportTemplateNames(folder).isEmpty())
        return;
    CopyDefaults(folder);
}
