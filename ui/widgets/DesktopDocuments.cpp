// Files handed to the desktop's programs.
#include "ui/widgets/DesktopDocuments.h"

#include "platform/i18n/I18n.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FolderMaking.h"
#include "platform/win/ProgramStart.h"
#include "platform/win/WholeFileWrite.h"
#include "ui/widgets/DialogMessages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <cerrno>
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
    // The opener may wait for the program it starts: it runs beside the UI, and gets the
    // file's name as its bytes, so a name that is not text names the file itself.
    const auto fail = [failed, path](const QString& why) {
        // An opener still running when the program ends is no failure to report, and whoever
        // asked may already be gone.
        if (QCoreApplication::closingDown())
            return;
        qCWarning(lcDesktopDocuments) << "no program opened" << ShownFileName(path) << ":" << why;
        if (failed)
            failed();
    };
    QString error;
    if (!StartProgram(
            opener.isEmpty() ? OpenerProgram() : opener, {path},
            [fail](ProgramEnd end) {
                if (end.signalled || end.code != 0)
                    fail(end.signalled ? QStringLiteral("ended by signal %1").arg(end.code)
                                       : QStringLiteral("exit code %1").arg(end.code));
            },
            &error))
        // Told later, as an opener that ends without success is.
        QTimer::singleShot(0, QCoreApplication::instance(), [fail, error] { fail(error); });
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

QString NewWrittenDocumentPath(const QString& stem, const QString& suffix, QString* reason)
{
    const QString folder = WrittenDocumentFolder();
    if (!MakeFolderPath(folder, reason))
        return {};
    // The stem is a name, never a way into another folder.
    QString name = stem;
    for (const QChar c : QStringLiteral("/\\:*?\"<>|"))
        name.replace(c, QLatin1Char('_'));
    name = name.trimmed();
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    const QString base = name.isEmpty() ? stamp : name + QLatin1Char(' ') + stamp;
    for (int n = 1; n < 1000; ++n) {
        const QString candidate = QDir(folder).filePath(
            n == 1 ? base + suffix : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
        if (!EntryExists(candidate))
            return candidate;
    }
    if (reason)
        *reason = SystemReasonText(EEXIST);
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
