// MakeRecordFileName: recording names that never replace a file.
#include "app/RecordFileName.h"

#include "app/AutoFileName.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString Extension(int32_t container)
{
    return container == 1   ? QStringLiteral("avi")
           : container == 2 ? QStringLiteral("mp4")
                            : QStringLiteral("ser");
}

} // namespace

QString RecordFileNameFor(const QString& title, int32_t format, uint32_t number,
                          const QDateTime& now, int32_t container)
{
    const QString ext = Extension(container);
    if (format > 5)
        return title.isEmpty() ? QString::asprintf("%04u.", number) + ext
                               : title + QString::asprintf("-%04u.", number) + ext;
    return title + FormatTimestampName(format, now) + QLatin1Char('.') + ext;
}

std::optional<RecordFileChoice> MakeRecordFileName(const RecordNaming& naming, uint32_t& counter,
                                                   const QDateTime& now, bool allowRename,
                                                   const RecordRenameQuestion& ask)
{
    const QDir folder(naming.folder);
    const QString ext = Extension(naming.container);
    auto exists = [&](const QString& name) { return QFileInfo::exists(folder.filePath(name)); };
    const bool rename = naming.showRename && allowRename && ask;
    QString name;
    if (naming.format > 5) {
        do {
            ++counter;
            name = RecordFileNameFor(naming.title, naming.format, counter, now, naming.container);
        } while (exists(name));
        if (rename) {
            const std::optional<QString> entered = ask(QFileInfo(name).completeBaseName());
            if (!entered)
                return std::nullopt;
            name = *entered + QLatin1Char('.') + ext;
            for (uint32_t k = 1; exists(name); ++k)
                name = QStringLiteral("%1(%2).%3").arg(*entered).arg(k).arg(ext);
        }
    } else {
        const QString stem = FormatTimestampName(naming.format, now);
        name = naming.title + stem;
        std::optional<QString> entered;
        if (rename) {
            entered = ask(name);
            if (!entered)
                return std::nullopt;
            name = *entered;
        }
        name += QLatin1Char('.') + ext;
        for (uint32_t k = 1; exists(name); ++k)
            name = entered ? QStringLiteral("%1(%2).%3").arg(*entered).arg(k).arg(ext)
                           : QStringLiteral("%1%2(%3).%4").arg(naming.title, stem).arg(k).arg(ext);
    }
    RecordFileChoice choice;
    choice.path = folder.filePath(name);
    choice.seconds = naming.limitTimeOn ? naming.limitTime : 0;
    choice.frames = naming.limitFrameOn ? naming.limitFrame : 0;
    return choice;
}
