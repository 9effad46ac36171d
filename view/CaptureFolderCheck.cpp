// Resolving and testing the folders typed on capture settings pages.
#include "view/CaptureFolderCheck.h"

#include "platform/i18n/I18n.h"
#include "platform/win/FileNameText.h"
#include "platform/win/HomeFolder.h"
#include "platform/win/WholeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <unistd.h>

// Turns typed text into an absolute path, makes and tests that folder, and words the refusal.
// Unusable text gives an empty path, which the folder test answers with Failed and ENOENT rather
// than touching the disk. That test does not resolve relative paths itself, so the text has to be
// resolved first.
QString ResolveFolderText(const QString& text, const QString& captureFolder)
{
    const QString typed = text.trimmed();
    // An embedded NUL would end the path early in system calls that take C strings.
    if (typed.isEmpty() || typed.contains(QChar(0)))
        return QString();
    // "~" is the home folder, as a user typing it at a shell means.
    QString path = ExpandHomeFolder(typed);
    if (QFileInfo(path).isRelative()) {
        if (captureFolder.isEmpty())
            return QString();
        path = QDir(captureFolder).filePath(typed);
    }
    return AbsoluteFilePath(path);
}

FolderCheck EnsureWritableFolder(const QString& path, QString* reason)
{
    // Fills reason on refusals only; after Ok the caller's string is unchanged.
    const auto refuse = [reason](FolderCheck check, int code) {
        if (reason)
            *reason = SystemReasonText(code);
        return check;
    };
    if (path.isEmpty())
        return refuse(FolderCheck::Failed, ENOENT);
    // By the folder's bytes: a name that is not text is made and tested as itself.
    const std::filesystem::path folder = FileSystemPath(path);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        // A second error code keeps the creation's error for the report. Looking again accepts a
        // folder that appeared in the meantime, for instance made by another process.
        std::error_code again;
        if (error && !std::filesystem::is_directory(folder, again)) {
            // Only these two errors become NotWritable; others, such as a full disk, are Failed.
            if (error == std::errc::permission_denied || error == std::errc::read_only_file_system)
                return refuse(FolderCheck::NotWritable, error.value());
            return refuse(FolderCheck::Failed, error.value());
        }
    }
    const QByteArray native = EncodeFileNameQt(path);
    // Creating a file in a folder needs search permission as well as write permission. errno is
    // passed on at once, before another call can change it.
    if (::access(native.constData(), W_OK | X_OK) != 0)
        return refuse(FolderCheck::NotWritable, errno);
    return FolderCheck::Ok;
}

QString UnwritableFolderText(const QString& folder, const QString& reason)
{
    if (folder.isEmpty())
        return i18n_string(QStringLiteral("ids_writabledir"));
    return i18n_string(QStringLiteral("ids_writabledir")) + u'\n' +
           QStringLiteral("%1: %2").arg(ShownFileName(QDir::toNativeSeparators(folder)), reason);
}
