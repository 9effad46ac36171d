// Program name and folder from the command line, side files, the per-process temporary folder.
#include "app/ProgramPaths.h"

#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FolderMaking.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <limits>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

ProgramPaths ProgramPathsFromArgv0(const QString& argv0, const QString& applicationDir)
{
    ProgramPaths p;
    p.name = QFileInfo(argv0).fileName();
    if (argv0.contains(QLatin1Char('/')))
        p.folder = ParentFolderPath(argv0);
    else
        p.folder = applicationDir;
    return p;
}

QString FindProgramSideFile(const ProgramPaths& paths, const QString& extension)
{
    const QString file = paths.name + extension;
    const QString parent = QDir::cleanPath(paths.folder + QStringLiteral("/.."));
    if (parent != QDir::cleanPath(paths.folder) && IsFolderPath(parent)) {
        const QString candidate = QDir(parent).filePath(file);
        if (IsRegularFilePath(candidate))
            return candidate;
    }
    return QDir(paths.folder).filePath(file);
}

QString UserDataFolder(const QString& company, const QString& product)
{
    auto safe = [](QString part) {
        part.replace(QLatin1Char('/'), QLatin1Char('_'));
        return part == QLatin1String("..") || part == QLatin1String(".") ? QStringLiteral("_")
                                                                         : part;
    };
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    const QString folder =
        base + QLatin1Char('/') + safe(company) + QLatin1Char('/') + safe(product);
    return MakeFolderPath(folder) ? folder : QString();
}

QString GetUserDataPath(const ProgramPaths& paths, const QString& company, const QString& product,
                        const QString& extension)
{
    const QString folder = UserDataFolder(company, product);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + paths.name + extension;
}

namespace {

QString TempFolderStem(const QString& product)
{
    QString safe = product;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe = QStringLiteral("orbelund");
    return safe;
}

// Whether a process of that number runs (another user's counts: it may be ours under su). A
// process that has ended but is not yet reaped by its parent (a zombie) runs no more.
bool ProcessRuns(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat;
    if (!OpenFileByName(stat, QStringLiteral("/proc/%1/stat").arg(pid), QIODevice::ReadOnly))
        return true;
    // "pid (name) state ...": the name may hold blanks and brackets; the state follows the last.
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    const char state = close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
    return state != 'Z' && state != 'X';
}

} // namespace

QString ProcessTempFolder(const QString& product, qint64 pid)
{
    return QDir(TemporaryFolderPath())
        .filePath(QStringLiteral("%1-%2").arg(TempFolderStem(product)).arg(pid));
}

bool RemoveProcessTempFolder(const QString& folder, const QString& product, qint64 pid)
{
    if (folder.isEmpty() || folder != ProcessTempFolder(product, pid))
        return false;
    // By the entries' bytes (Qt's listing leaves names that are not text out, and the folder
    // would stay), never following a link inside.
    return RemovePathTree(folder);
}

QStringList RemoveStaleProcessTempFolders(const QString& product, qint64 ownPid)
{
    QStringList removed;
    const QString base = TemporaryFolderPath();
    const QString prefix = TempFolderStem(product) + QLatin1Char('-');
    for (const QString& name : FolderEntryNames(base)) {
        if (!name.startsWith(prefix))
            continue;
        const QString digits = name.mid(prefix.size());
        bool number = !digits.isEmpty() && digits.size() <= 10;
        for (const QChar c : digits)
            number = number && c >= u'0' && c <= u'9';
        const qint64 pid = number ? digits.toLongLong() : 0;
        if (!number || pid == ownPid || ProcessRuns(pid))
            continue;
        // Only our own folder itself: a link of that name, or another user's folder, stays.
        const QString folder = base + QLatin1Char('/') + name;
        struct stat st {};
        if (::lstat(EncodeFileNameQt(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        if (RemovePathTree(folder))
            removed << folder;
    }
    return removed;
}
