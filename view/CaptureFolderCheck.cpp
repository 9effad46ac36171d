// Resolving and testing the folders typed on capture settings pages.
#include "view/CaptureFolderCheck.h"

#include "platform/win/HomeFolder.h"
#include "platform/win/FileNameText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include <unistd.h>

QString ResolveFolderText(const QString& text, const QString& captureFolder)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty() || typed.contains(QChar(0)))
        return QString();
    // "~" is the home folder, as a user typing it at a shell means.
    QString path = ExpandHomeFolder(typed);
    if (QFileInfo(path).isRelative()) {
        if (captureFolder.isEmpty())
            return QString();
        path = QDir(captureFolder).filePath(typed);
    }
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

FolderCheck EnsureWritableFolder(const QString& path)
{
    if (path.isEmpty())
        return FolderCheck::Failed;
    // By the folder's bytes: a name that is not text is made and tested as itself.
    const std::filesystem::path folder = FileSystemPath(path);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        std::error_code again;
        if (error && !std::filesystem::is_directory(folder, again)) {
            if (error == std::errc::permission_denied || error == std::errc::read_only_file_system)
                return FolderCheck::NotWritable;
            return FolderCheck::Failed;
        }
    }
    const QByteArray native = EncodeFileNameQt(path);
    return ::access(native.constData(), W_OK | X_OK) == 0 ? FolderCheck::Ok
                                                          : FolderCheck::NotWritable;
}
