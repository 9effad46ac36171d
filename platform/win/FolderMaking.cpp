// Folders made level by level with the system's reason for a failure.
#include "platform/win/FolderMaking.h"

#include "platform/win/WholeFileWrite.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

std::filesystem::path NativePath(const QString& folder)
{
    // The bytes the system knows the name by, whatever the locale makes of them.
    return std::filesystem::path(QFile::encodeName(folder).toStdString());
}

} // namespace

bool MakeFolderPath(const QString& folder, QString* reason)
{
    if (folder.isEmpty()) {
        if (reason)
            *reason = SystemReasonText(ENOENT);
        return false;
    }
    const std::filesystem::path path = NativePath(folder);
    std::error_code error;
    std::filesystem::create_directories(path, error);
    std::error_code probe;
    if (std::filesystem::is_directory(path, probe))
        return true;
    if (reason)
        *reason = error ? SystemReasonText(error.value())
                        : SystemReasonText(probe ? probe.value() : ENOTDIR);
    return false;
}

QString MissingFolderProblem(const QString& folder)
{
    std::filesystem::path path = NativePath(folder);
    std::error_code error;
    if (folder.isEmpty() || std::filesystem::is_directory(path, error))
        return QString();
    // The nearest level that exists decides: a file there, or a folder the program may not
    // write in.
    while (path.has_relative_path() && !std::filesystem::exists(path, error))
        path = path.parent_path();
    if (!std::filesystem::is_directory(path, error))
        return SystemReasonText(ENOTDIR);
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return SystemReasonText(errno);
    return QString();
}
