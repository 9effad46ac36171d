// Files handed to the desktop's programs.
#include "ui/widgets/DesktopDocuments.h"

#include "platform/i18n/I18n.h"
#include "ui/widgets/DialogMessages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcDesktopDocuments, "orbelund.ui.documents")

namespace {

QString& OpenerProgram()
{
    static QString opener = QStringLiteral("xdg-open");
    return opener;
}

QString& WrittenFolderSetting()
{
    static QString folder;
    return folder;
}

} // namespace

void SetDesktopOpener(const QString& program)
{
    OpenerProgram() = program.isEmpty() ? QStringLiteral("xdg-open") : program;
}

QString DesktopOpener()
{
    return OpenerProgram();
}

void OpenWithDesktopProgram(const QString& path, std::function<void()> failed,
                            const QString& opener)
{
    // The opener may wait for the program it starts; it runs beside the UI and is deleted once
    // it ends.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener.isEmpty() ? OpenerProgram() : opener);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    auto done = std::make_shared<bool>(false);
    auto fail = [failed, done, path](const QString& why) {
        // An opener still running when the program ends is killed with the application object:
        // that is no failure to report, and whoever asked may already be gone.
        if (std::exchange(*done, true) || QCoreApplication::closingDown())
            return;
        qCWarning(lcDesktopDocuments) << "no program opened" << path << ":" << why;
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

void SetWrittenDocumentFolder(const QString& folder)
{
    WrittenFolderSetting() = folder;
}

QString WrittenDocumentFolder()
{
    if (!WrittenFolderSetting().isEmpty())
        return WrittenFolderSetting();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("Reports"));
}

QString NewWrittenDocumentPath(const QString& stem, const QString& suffix)
{
    const QString folder = WrittenDocumentFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    // The stem is a name, never a way into another folder.
    QString name = stem;
    for (const QChar c : QStringLiteral("/\\:*?\"<>|"))
        name.replace(c, QLatin1Char('_'));
    name = name.trimmed();
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    const QString base = name.isEmpty() ? stamp : name + QLatin1Char(' ') + stamp;
    const QDir dir(folder);
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = dir.filePath(
            n == 1 ? base + suffix : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return {};
}

void OpenWrittenDocument(const QString& path, const QString& missingText, QWidget* owner)
{
    QPointer<QWidget> parent(owner);
    const QString text =
        missingText + QStringLiteral("\n\n") +
        i18n_string(QStringLiteral("ids_filesavedas")).arg(QDir::toNativeSeparators(path));
    OpenWithDesktopProgram(
        path, [parent, text] { ShowDialogMessage(parent.data(), MsgIcon::Exclamation, text); });
}
