#include "browser/DesktopTrash.h"

#include "platform/win/FileNameText.h"
#include "platform/win/FolderMaking.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool DeviceOf(const QString& path, dev_t& dev, bool follow)
{
    struct stat st {};
    const QByteArray p = EncodeFileNameQt(path);
    if ((follow ? ::stat(p.constData(), &st) : ::lstat(p.constData(), &st)) != 0)
        return false;
    dev = st.st_dev;
    return true;
}

// The nearest existing folder of a path (the trash folder may not exist yet).
QString ExistingAncestor(QString path)
{
    while (!path.isEmpty() && !PathExists(path)) {
        const QString up = ParentFolderPath(path);
        if (up == path)
            break;
        path = up;
    }
    return path;
}

// The top folder of the mount that holds the folder.
QString MountTop(const QString& folder, dev_t dev)
{
    QString top = CanonicalFilePath(folder);
    while (top != QLatin1String("/")) {
        const QString up = ParentFolderPath(top);
        dev_t d = 0;
        if (!DeviceOf(up, d, true) || d != dev)
            break;
        top = up;
    }
    return top;
}

bool MakePrivateFolder(const QString& path)
{
    const QByteArray p = EncodeFileNameQt(path);
    if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // Never a link planted in its place, and never another user's.
    return ::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The trash folder for a file on another mount than the home trash: $top/.Trash/$uid when an
// administrator prepared $top/.Trash (sticky, no link), else $top/.Trash-$uid.
QString MountTrash(const QString& top)
{
    const QString uid = QString::number(::getuid());
    const QString shared = top + QStringLiteral("/.Trash");
    struct stat st {};
    if (::lstat(EncodeFileNameQt(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
        (st.st_mode & S_ISVTX)) {
        const QString mine = shared + u'/' + uid;
        if (MakePrivateFolder(mine))
            return mine;
    }
    const QString own = top + QStringLiteral("/.Trash-") + uid;
    return MakePrivateFolder(own) ? own : QString();
}

QString DeletionDate()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

} // namespace

QString HomeTrashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Trash");
}

QString MoveToDesktopTrash(const QString& absolutePath)
{
    // Names are taken apart as text (lossless for names that are not text); the disk is asked
    // by the real bytes.
    if (!absolutePath.startsWith(u'/'))
        return QStringLiteral("not an absolute path");
    dev_t fileDev = 0;
    if (!DeviceOf(absolutePath, fileDev, false))
        return QString::fromLocal8Bit(std::strerror(errno));

    QString trash = HomeTrashFolder();
    QString recorded = absolutePath;
    dev_t homeDev = 0;
    if (!DeviceOf(ExistingAncestor(trash), homeDev, true) || homeDev != fileDev) {
        const QString top = MountTop(ParentFolderPath(absolutePath), fileDev);
        trash = MountTrash(top);
        if (trash.isEmpty())
            return QStringLiteral("no trash folder on the file's drive");
        // Inside a mount's trash the place is kept relative to the mount.
        recorded = absolutePath.mid(top.size() + (top.endsWith(u'/') ? 0 : 1));
    }
    QString why;
    if (!MakeFolderPath(trash + QStringLiteral("/files"), &why, 0700) ||
        !MakeFolderPath(trash + QStringLiteral("/info"), &why, 0700))
        return QStringLiteral("the trash folder %1 cannot be made: %2")
            .arg(ShownFileName(QDir::toNativeSeparators(trash)), why);

    // The record is made first and exclusively: its name reserves the name in files/.
    const QString base = QFileInfo(absolutePath).fileName();
    const QString suffix = QFileInfo(absolutePath).completeSuffix();
    const QString stem = suffix.isEmpty() ? base : base.left(base.size() - suffix.size() - 1);
    // The recorded place by its bytes, so the desktop can restore a name that is not text.
    const QByteArray record = "[Trash Info]\nPath=" + EncodeFileNameQt(recorded).toPercentEncoding("/") +
                              "\nDeletionDate=" + DeletionDate().toLatin1() + "\n";
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? base
                                    : stem + u'.' + QString::number(n) +
                                          (suffix.isEmpty() ? QString() : u'.' + suffix);
        const QString info = trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
        const QString target = trash + QStringLiteral("/files/") + name;
        const QByteArray infoPath = EncodeFileNameQt(info);
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return QString::fromLocal8Bit(std::strerror(errno));
        }
        const bool written =
            ::write(fd, record.constData(), size_t(record.size())) == ssize_t(record.size());
        ::close(fd);
        struct stat st {};
        if (written && ::lstat(EncodeFileNameQt(target).constData(), &st) != 0 &&
            ::rename(EncodeFileNameQt(absolutePath).constData(),
                     EncodeFileNameQt(target).constData()) == 0)
            return {};
        const int error = errno;
        ::unlink(infoPath.constData());
        if (written && ::lstat(EncodeFileNameQt(target).constData(), &st) == 0)
            continue; // a stray file of that name without its record
        return QString::fromLocal8Bit(std::strerror(error ? error : EIO));
    }
    return QStringLiteral("no free name in the trash");
}
