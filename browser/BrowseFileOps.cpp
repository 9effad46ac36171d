#include "browser/BrowseFileOps.h"

#include "browser/DesktopTrash.h"
#include "platform/win/WholeFileWrite.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

QString CanonicalBrowseFolder(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QFileInfo info(folder);
    if (!info.isDir())
        return {};
    return info.canonicalFilePath();
}

namespace {

bool PlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(QChar(0));
}

// Whether the entry exists, a dangling link included.
bool EntryExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool RemoveEntry(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

QString FileReason(const QString& path, const QString& why)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why);
}

// A file appears whole at its target or not at all; reason names the file and says why.
bool CopyTree(const QString& source, const QString& target, QString& reason)
{
    const QFileInfo info(source);
    if (!info.isDir()) {
        QString why;
        if (CopyWholeFile(source, target, &why))
            return true;
        reason = FileReason(target, why);
        return false;
    }
    if (::mkdir(QFile::encodeName(target).constData(), 0755) != 0) {
        reason = FileReason(target, SystemReasonText(errno));
        return false;
    }
    const QDir from(source);
    for (const QFileInfo& child : from.entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot)) {
        if (!CopyTree(child.filePath(), target + u'/' + child.fileName(), reason))
            return false;
    }
    return true;
}

} // namespace

QString FreeCopyName(const QString& folder, const QString& name)
{
    // "photo.png" -> "photo (2).png"; a name without extension, or one that is all extension
    // (".hidden"), gets the number at its end.
    const qsizetype dot = name.lastIndexOf(u'.');
    const bool split = dot > 0;
    const QString stem = split ? name.left(dot) : name;
    const QString extension = split ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
        if (!EntryExists(folder + u'/' + candidate))
            return candidate;
    }
}

std::optional<QString> BrowseEntryInFolder(const QString& folder, const QString& path)
{
    const QString root = CanonicalBrowseFolder(folder);
    if (root.isEmpty() || path.isEmpty())
        return std::nullopt;
    const QFileInfo entry(QDir::cleanPath(QDir(root).absoluteFilePath(path)));
    const QString name = entry.fileName();
    if (!PlainName(name))
        return std::nullopt;
    // The entry's own folder is resolved; the entry itself is not.
    const QString parent = QFileInfo(entry.absolutePath()).canonicalFilePath();
    if (parent != root)
        return std::nullopt;
    return root + u'/' + name;
}

BrowseFileOpResult DeleteBrowseFiles(const QString& folder, const QStringList& paths,
                                     bool permanent)
{
    BrowseFileOpResult result;
    for (const QString& path : paths) {
        const std::optional<QString> entry = BrowseEntryInFolder(folder, path);
        if (!entry || !EntryExists(*entry)) {
            result.failed << path;
            continue;
        }
        const bool ok = permanent ? RemoveEntry(*entry) : MoveToDesktopTrash(*entry).isEmpty();
        (ok ? result.done : result.failed) << path;
    }
    return result;
}

BrowseFileOpResult TransferBrowseFiles(const QStringList& sources, const QString& folder, bool move,
                                       const BrowseClashQuestion& clash)
{
    BrowseFileOpResult result;
    const QString root = CanonicalBrowseFolder(folder);
    auto fail = [&result](const QString& source, const QString& reason) {
        result.failed << source;
        result.reasons << reason;
    };
    if (root.isEmpty()) {
        for (const QString& source : sources)
            fail(source, FileReason(folder, SystemReasonText(ENOENT)));
        return result;
    }
    for (const QString& source : sources) {
        const QFileInfo from(QDir::cleanPath(QFileInfo(source).absoluteFilePath()));
        const QString name = from.fileName();
        if (!PlainName(name) || !EntryExists(from.filePath())) {
            fail(source, FileReason(source, SystemReasonText(ENOENT)));
            continue;
        }
        // A folder into itself or one of its own subfolders would copy without end.
        const QString canonical = from.canonicalFilePath();
        if (from.isDir() && !from.isSymLink() &&
            (root == canonical || root.startsWith(canonical + u'/'))) {
            fail(source, FileReason(source, QStringLiteral("a folder cannot go into itself")));
            continue;
        }
        QString target = root + u'/' + name;
        // Into its own folder: a move has nothing to do, and a copy takes a free name beside the
        // original, as file managers do, rather than writing over it.
        const bool ownFolder = QFileInfo(from.absolutePath()).canonicalFilePath() == root;
        if (ownFolder && move) {
            result.done << source;
            continue;
        }
        if (ownFolder) {
            target = root + u'/' + FreeCopyName(root, name);
        } else if (EntryExists(target)) {
            const BrowseClash answer = clash ? clash(target) : BrowseClash::Skip;
            if (answer == BrowseClash::Cancel) {
                result.cancelled = true;
                return result;
            }
            if (answer == BrowseClash::Skip)
                continue;
            // The existing entry goes; a link there is removed, never followed.
            if (!RemoveEntry(target)) {
                fail(source, FileReason(target, SystemReasonText(errno)));
                continue;
            }
        }
        bool ok = false;
        QString reason;
        if (move) {
            ok = ::rename(QFile::encodeName(from.filePath()).constData(),
                          QFile::encodeName(target).constData()) == 0;
            const int code = ok ? 0 : errno;
            if (!ok && code != EXDEV) {
                reason = FileReason(target, SystemReasonText(code));
            } else if (!ok && from.isSymLink()) {
                // Across file systems a link is made again rather than copied through.
                ok = QFile::link(from.symLinkTarget(), target) && QFile::remove(from.filePath());
                if (!ok)
                    reason = FileReason(target, SystemReasonText(errno));
            } else if (!ok) {
                // Across file systems: a copy, and the original goes only once it is whole.
                ok = CopyTree(from.filePath(), target, reason) &&
                     (from.isDir() ? QDir(from.filePath()).removeRecursively()
                                   : QFile::remove(from.filePath()));
                if (!ok && reason.isEmpty())
                    reason = FileReason(from.filePath(), SystemReasonText(errno));
            }
        } else {
            ok = CopyTree(from.filePath(), target, reason);
        }
        if (ok)
            result.done << source;
        else
            fail(source, reason);
    }
    return result;
}

int CreateBrowseShortcut(const QString& folder, const QString& path,
                         const BrowseClashQuestion& clash)
{
    const QString root = CanonicalBrowseFolder(folder);
    const QFileInfo source(path);
    QString name = source.fileName();
    if (root.isEmpty() || !source.isAbsolute() || !PlainName(name))
        return -1;
    if (source.suffix().compare(QLatin1String("lnk"), Qt::CaseInsensitive) != 0)
        name += QLatin1String(".lnk");
    const QString link = root + u'/' + name;
    if (EntryExists(link)) {
        const BrowseClash answer = clash ? clash(link) : BrowseClash::Skip;
        if (answer == BrowseClash::Cancel)
            return 0;
        if (answer == BrowseClash::Skip || !RemoveEntry(link))
            return -1;
    }
    return QFile::link(QDir::cleanPath(path), link) ? 1 : -1;
}

QString RenameBrowseFile(const QString& folder, const QString& path, const QString& newName)
{
    const std::optional<QString> entry = BrowseEntryInFolder(folder, path);
    if (!entry || !EntryExists(*entry))
        return QStringLiteral("The file is not in the browse folder.");
    if (!PlainName(newName))
        return QStringLiteral("The name is not a valid file name.");
    const QString target = QFileInfo(*entry).absolutePath() + u'/' + newName;
    if (target == *entry)
        return {};
    if (EntryExists(target))
        return QStringLiteral("A file of that name exists already.");
    if (!QFile::rename(*entry, target))
        return QStringLiteral("The file could not be renamed.");
    return {};
}

std::unique_ptr<QMimeData> MakeBrowseFileData(const QStringList& paths, uint32_t effect)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    QByteArray desktop = (effect & BrowseEffectMove) ? "cut" : "copy";
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        const QUrl url = QUrl::fromLocalFile(path);
        urls << url;
        desktop += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    QByteArray value(4, 0);
    const uint32_t le = effect; // little-endian host
    std::memcpy(value.data(), &le, 4);
    data->setData(QString::fromLatin1(PreferredDropEffectFormat), value);
    // The desktop's file managers read their own form of the same.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), desktop);
    return data;
}

QStringList BrowseFilesOf(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url.toLocalFile();
    return files;
}

bool HasBrowseFiles(const QMimeData* data)
{
    return !BrowseFilesOf(data).isEmpty();
}

std::optional<uint32_t> PreferredDropEffect(const QMimeData* data)
{
    if (!data)
        return std::nullopt;
    const QString format = QString::fromLatin1(PreferredDropEffectFormat);
    if (data->hasFormat(format)) {
        const QByteArray v = data->data(format);
        if (v.size() >= 4) {
            uint32_t effect = 0;
            std::memcpy(&effect, v.constData(), 4);
            return effect;
        }
    }
    const QString desktop = QStringLiteral("x-special/gnome-copied-files");
    if (data->hasFormat(desktop)) {
        const QByteArray v = data->data(desktop);
        if (v.startsWith("cut"))
            return BrowseEffectMove;
        if (v.startsWith("copy"))
            return BrowseEffectCopy | BrowseEffectLink;
    }
    return std::nullopt;
}

uint32_t BrowseDragEffect(bool folderSet, bool hasFiles, bool fromThisView, bool ctrl, bool shift,
                          bool alt)
{
    if (!folderSet || !hasFiles)
        return BrowseEffectNone;
    if (fromThisView)
        return (alt || (ctrl && shift)) ? BrowseEffectLink : BrowseEffectNone;
    if (ctrl && shift)
        return BrowseEffectLink;
    if (ctrl)
        return BrowseEffectCopy;
    if (alt)
        return BrowseEffectLink;
    return BrowseEffectMove;
}
