#include "app/TemplateOpening.h"

#include "browser/reports/ReportTemplates.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogMessages.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QWidget>

#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcTemplateOpening, "orbelund.reports.edit")

void OpenWithDesktopProgram(const QString& path, std::function<void()> failed,
                            const QString& opener)
{
    // The opener may wait for the program it starts; it runs beside the UI and is deleted once
    // it ends.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    auto done = std::make_shared<bool>(false);
    auto fail = [failed, done, path](const QString& why) {
        // An opener still running when the program ends is killed with the application object:
        // that is no failure to report, and whoever asked may already be gone.
        if (std::exchange(*done, true) || QCoreApplication::closingDown())
            return;
        qCWarning(lcTemplateOpening) << "no program opened" << path << ":" << why;
        if (failed)
            failed();
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, fail](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         fail(process->errorString());
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, fail](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             fail(QStringLiteral("exit code %1").arg(exitCode));
                         process->deleteLater();
                     });
    process->start();
}

namespace {

void OpenTemplate(const QString& path, QWidget* owner, const char* missingKey)
{
    QPointer<QWidget> parent(owner);
    const QString text = i18n_string(QString::fromLatin1(missingKey));
    OpenWithDesktopProgram(
        path, [parent, text] { ShowDialogMessage(parent.data(), MsgIcon::Exclamation, text); });
}

} // namespace

void OpenTemplateInWord(const QString& path, QWidget* owner)
{
    OpenTemplate(path, owner, "ids_noword");
}

void OpenTemplateInExcel(const QString& path, QWidget* owner)
{
    OpenTemplate(path, owner, "ids_noexcel");
}

void OpenTemplateForEditing(const QString& path, QWidget* owner)
{
    if (IsExcelTemplate(path))
        OpenTemplateInExcel(path, owner);
    else
        OpenTemplateInWord(path, owner);
}
