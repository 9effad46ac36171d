// The browser's file commands on disk and the file lists of the clipboard and of drag and drop.
// Every name is handled by its real bytes (platform/win/FileNameText.h): a file whose name is not
// text is copied, moved, linked and deleted as itself.
#include "browser/BrowseFileOps.h"

#include "browser/DesktopTrash.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FileUriList.h"
#include "platform/win/WholeFileWrite.h"

#include <QDir>
#include <QMimeData>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

QString CanonicalBrowseFolder(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    if (!IsFolderPath(folder))
        return {};
    return CanonicalFilePath(folder);
}

namespace {

bool PlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(QChar(0));
}

// The last part of a path (the path is never a folder with a trailing separator here).
QString BaseName(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The folder part of an absolute path.
QString ParentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// A link is removed itself, a folder with its contents, never what a link inside points to.
bool RemoveEntry(const QString& path)
{
    return RemovePathTree(path);
}

QString FileReason(const QString& path, const QString& why)
{
    return QStringLiteral("%1: %2").arg(ShownFileName(path), why);
}

// A file appears whole at its target or not at all; reason names the file and says why.
bool CopyTree(const QString& source, const QString& target, QString& reason)
{
    if (!IsFolderPath(source)) {
        QString why;
        if (CopyWholeFile(source, target, &why))
            return true;
        reason = FileReason(target, why);
        return false;
    }
    if (::mkdir(EncodeFileNameQt(target).constData(), 0755) != 0) {
        reason = FileReason(target, SystemReasonText(errno));
        return false;
    }
    // Every entry, also those whose names are not text (Qt's listing leaves them out).
    for (const QString& child : FolderEntryNames(source)) {
        if (!CopyTree(source + u'/' + child, target + u'/' + child, reason))
            return false;
    }
    return true;
}

// A link made anew at target that points where the link at from points, as an absolute path.
bool RelinkElsewhere(const QString& from, const QByteArray& target)
{
    const QByteArray link = EncodeFileNameQt(from);
    QByteArray content(4096, '\0');
    const ssize_t n = ::readlink(link.constData(), content.data(), size_t(content.size()));
    if (n <= 0 || n >= content.size())
        return false;
    content.truncate(n);
    if (!content.startsWith('/'))
        content = EncodeFileNameQt(QDir::cleanPath(ParentOf(from) + u'/' + DecodeFileNameQt(content)));
    return ::symlink(content.constData(), target.constData()) == 0;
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
    const QString entry = QDir::cleanPath(path.startsWith(u'/') ? path : root + u'/' + path);
    const QString name = BaseName(entry);
    if (!PlainName(name))
        return std::nullopt;
    // The entry's own folder is resolved; the entry itself is not.
    const QString parent = CanonicalFilePath(ParentOf(entry));
    if (parent != root)
        return std::nullopt;
    return root + u'/' + name;
}

BrowseFileOpResult DeleteBrowseFiles(const QString& folder, const QStringList& paths,
                                     bool permanent)
{
    BrowseFileOpResult result;
    auto fail = [&result](const QString& path, const QString& reason) {
        result.failed << path;
        result.reasons << reason;
    };
    for (const QString& path : paths) {
        const std::optional<QString> entry = BrowseEntryInFolder(folder, path);
        if (!entry) {
            fail(path, QStringLiteral("The file is not in the browse folder."));
            continue;
        }
        if (!EntryExists(*entry)) {
            fail(path, SystemReasonText(ENOENT));
            continue;
        }
        QString why;
        if (permanent) {
            errno = 0;
            if (!RemoveEntry(*entry))
                why = SystemReasonText(errno != 0 ? errno : EIO);
        } else {
            why = MoveToDesktopTrash(*entry);
        }
        if (why.isEmpty())
            result.done << path;
        else
            fail(path, why);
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
        const QString from = AbsoluteFilePath(source);
        const QString name = BaseName(from);
        if (!PlainName(name) || !EntryExists(from)) {
            fail(source, FileReason(source, SystemReasonText(ENOENT)));
            continue;
        }
        // A folder into itself or one of its own subfolders would copy without end.
        const QString canonical = CanonicalFilePath(from);
        const bool folder = IsFolderPath(from) && !IsSymLinkPath(from);
        if (folder &&
            (root == canonical || root.startsWith(canonical + u'/'))) {
            fail(source, FileReason(source, QStringLiteral("a folder cannot go into itself")));
            continue;
        }
        QString target = root + u'/' + name;
        // Into its own folder: a move has nothing to do, and a copy takes a free name beside the
        // original, as file managers do, rather than writing over it.
        const bool ownFolder = CanonicalFilePath(ParentOf(from)) == root;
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
            const QByteArray fromBytes = EncodeFileNameQt(from);
            const QByteArray targetBytes = EncodeFileNameQt(target);
            ok = ::rename(fromBytes.constData(), targetBytes.constData()) == 0;
            const int code = ok ? 0 : errno;
            if (!ok && code != EXDEV) {
                reason = FileReason(target, SystemReasonText(code));
            } else if (!ok && IsSymLinkPath(from)) {
                // Across file systems a link is made again rather than copied through, pointing
                // where it pointed from its old place.
                ok = RelinkElsewhere(from, targetBytes) && ::unlink(fromBytes.constData()) == 0;
                if (!ok)
                    reason = FileReason(target, SystemReasonText(errno));
            } else if (!ok) {
                // Across file systems: a copy, and the original goes only once it is whole.
                ok = CopyTree(from, target, reason) && RemovePathTree(from);
                if (!ok && reason.isEmpty())
                    reason = FileReason(from, SystemReasonText(errno));
            }
        } else {
            ok = CopyTree(from, target, reason);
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
    QString name = BaseName(path);
    if (root.isEmpty() || !path.startsWith(u'/') || !PlainName(name))
        return -1;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || name.mid(dot + 1).compare(QLatin1String("lnk"), Qt::CaseInsensitive) != 0)
        name += QLatin1String(".lnk");
    const QString link = root + u'/' + name;
    if (EntryExists(link)) {
        const BrowseClash answer = clash ? clash(link) : BrowseClash::Skip;
        if (answer == BrowseClash::Cancel)
            return 0;
        if (answer == BrowseClash::Skip || !RemoveEntry(link))
            return -1;
    }
    return ::symlink(EncodeFileNameQt(QDir::cleanPath(path)).constData(),
                     EncodeFileNameQt(link).constData()) == 0
               ? 1
               : -1;
}

QString RenameBrowseFile(const QString& folder, const QString& path, const QString& newName)
{
    const std::optional<QString> entry = BrowseEntryInFolder(folder, path);
    if (!entry || !EntryExists(*entry))
        return QStringLiteral("The file is not in the browse folder.");
    if (!PlainName(newName))
        return QStringLiteral("The name is not a valid file name.");
    const QString target = ParentOf(*entry) + u'/' + newName;
    if (target == *entry)
        return {};
    if (EntryExists(target))
        return QStringLiteral("A file of that name exists already.");
    if (::rename(EncodeFileNameQt(*entry).constData(), EncodeFileNameQt(target).constData()) != 0)
        return QStringLiteral("The file could not be renamed.");
    return {};
}

std::unique_ptr<QMimeData> MakeBrowseFileData(const QStringList& paths, uint32_t effect)
{
    auto data = std::make_unique<QMimeData>();
    QByteArray desktop = (effect & BrowseEffectMove) ? "cut" : "copy";
    for (const QString& path : paths) {
        if (!path.isEmpty())
            desktop += '\n' + FileUri(path);
    }
    // Built from the names' bytes: QUrl would put U+FFFD in place of those that are not text.
    data->setData(QStringLiteral("text/uri-list"), FileUriList(paths));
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
    if (!data || !data->hasFormat(QStringLiteral("text/uri-list")))
        return {};
    return LocalFilesOfUriList(data->data(QStringLiteral("text/uri-list")));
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
