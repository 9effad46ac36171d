// Folders made level by level with the system's reason for a failure.
#include "platform/win/FolderMaking.h"

#include "platform/win/FileNameText.h"
#include "platform/win/WholeFileWrite.h"

#include <QByteArray>
#include <QDir>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

bool MakeFolderPath(const QString& folder, QString* reason, unsigned mode)
{
    const auto fail = [reason](int code) {
        if (reason)
            *reason = SystemReasonText(code);
        return false;
    };
    const QByteArray native = folder.isEmpty() ? QByteArray()
                                               : EncodeFileNameQt(QDir::cleanPath(folder));
    if (native.isEmpty())
        return fail(ENOENT);
    for (qsizetype at = native.indexOf('/', 1);; at = native.indexOf('/', at + 1)) {
        const QByteArray part = at < 0 ? native : native.left(at);
        if (::mkdir(part.constData(), mode_t(mode)) != 0 && errno != EEXIST)
            return fail(errno);
        if (at < 0)
            break;
    }
    // EEXIST also stands for a file of that name.
    return IsFolderPath(folder) || fail(ENOTDIR);
}

QString MissingFolderProblem(const QString& folder)
{
    if (folder.isEmpty() || IsFolderPath(folder))
        return QString();
    // The nearest level that exists decides: a file there, or a folder the program may not
    // write in.
    QByteArray path = EncodeFileNameQt(AbsoluteFilePath(folder));
    struct stat st {};
    while (!path.isEmpty() && ::stat(path.constData(), &st) != 0) {
        const qsizetype slash = path.lastIndexOf('/');
        path.truncate(slash > 0 ? slash : 0);
    }
    if (path.isEmpty())
        path = "/";
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return SystemReasonText(ENOTDIR);
    if (::access(path.constData(), W_OK | X_OK) != 0)
        return SystemReasonText(errno);
    return QString();
}
