// Program name and folder from the command line, side files, the per-process temporary folder.
#include "app/ProgramPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

ProgramPaths ProgramPathsFromArgv0(const QString& argv0, const QString& applicationDir)
{
    ProgramPaths p;
    const QFileInfo info(argv0);
    p.name = info.fileName();
    if (argv0.contains(QLatin1Char('/')))
        p.folder = QDir::cleanPath(info.absolutePath());
    else
        p.folder = applicationDir;
    return p;
}

QString FindProgramSideFile(const ProgramPaths& paths, const QString& extension)
{
    const QString file = paths.name + extension;
    QDir parent(paths.folder);
    if (parent.cdUp()) {
        const QString candidate = parent.filePath(file);
        if (QFileInfo(candidate).isFile())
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
    return QDir().mkpath(folder) ? folder : QString();
}

QString GetUserDataPath(const ProgramPaths& paths, const QString& company, const QString& product,
                        const QString& extension)
{
    const QString folder = UserDataFolder(company, product);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + paths.name + extension;
}

QString ProcessTempFolder(const QString& product, qint64 pid)
{
    QString safe = product;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe = QStringLiteral("orbelund");
    return QDir(QDir::tempPath()).filePath(QStringLiteral("%1-%2").arg(safe).arg(pid));
}

bool RemoveProcessTempFolder(const QString& folder, const QString& product, qint64 pid)
{
    if (folder.isEmpty() || folder != ProcessTempFolder(product, pid))
        return false;
    QDir dir(folder);
    return !dir.exists() || dir.removeRecursively();
}
