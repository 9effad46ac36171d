// Reading, atomic writing and setting aside of one registry file.
#include "platform/win/RegistryFile.h"

#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FolderMaking.h"
#include "platform/win/RegistryText.h"
#include "platform/win/WholeFileWrite.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

// Loads a registry file into a tree, saves a tree back, and moves or copies a damaged file to a
// free name. Reading sorts its outcome into a status, and the root is filled only for Ok, so a
// caller has to look at the status before using or saving the tree. Saving goes through a
// temporary file beside the target, and each failure before the final rename leaves the old file
// untouched. No state is kept between calls.
RegistryFileRead ReadRegistryFile(const QString& path)
{
    RegistryFileRead r;
    QFile f;
    if (!EntryExists(path)) {
        r.status = RegistryFileRead::Missing;
        return r;
    }
    if (!OpenFileByName(f, path, QIODevice::ReadOnly, &r.error)) {
        r.status = RegistryFileRead::Unreadable;
        return r;
    }
    const qint64 size = f.size();
    // A file of exactly 64 MiB still passes; one byte more is refused before anything is read.
    if (size > kMaxRegistryFileSize) {
        r.status = RegistryFileRead::Corrupt;
        r.error = QStringLiteral("file of %1 bytes is larger than the limit").arg(size);
        return r;
    }
    // The buffer is sized by the checked file size; one byte more shows a file that grew
    // after the check (our writers replace the file instead of growing it).
    const QByteArray text = f.read(size + 1);
    if (f.error() != QFileDevice::NoError) {
        r.status = RegistryFileRead::Unreadable;
        r.error = f.errorString();
        return r;
    }
    if (text.size() > size) {
        r.status = RegistryFileRead::Unreadable; // being written by hand: try again later
        r.error = QStringLiteral("file grew while it was read");
        return r;
    }
    QString error;
    auto root = ParseRegistryText(text, &error, &r.dropped);
    if (!root) {
        r.status = RegistryFileRead::Corrupt;
        r.error = error;
        return r;
    }
    r.status = RegistryFileRead::Ok;
    r.root = std::move(*root);
    return r;
}

bool WriteRegistryFile(const QString& path, const RegistryNode& root, QString* error)
{
    auto fail = [&](const QString& what) {
        if (error)
            *error = what;
        return false;
    };
    const QString folder = ParentFolderPath(path);
    if (QString why; !MakeFolderPath(folder, &why))
        return fail(QStringLiteral("cannot create folder %1: %2").arg(folder, why));

    // The temporary name lies in the same folder, hence normally on the same file system, which
    // rename needs.
    const QByteArray temp = EncodeFileNameQt(path + QStringLiteral(".tmp"));
    const QByteArray text = SerializeRegistryText(root);
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(SystemReasonText(errno));
    int code = WriteFully(fd, text.constData(), size_t(text.size()));
    // Flushed before the rename, so the real name is not given to contents that have yet to reach
    // the disk.
    if (code == 0 && ::fsync(fd) != 0)
        code = errno;
    // Closed even after a failed write, but the first error is the one reported.
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code != 0) {
        ::unlink(temp.constData());
        return fail(SystemReasonText(code));
    }
    // rename(2) replaces the old file in one step; QFile::rename refuses an existing target.
    if (std::rename(temp.constData(), EncodeFileNameQt(path).constData()) != 0) {
        // The reason is taken before unlink, which may change errno.
        const QString why = SystemReasonText(errno);
        ::unlink(temp.constData());
        return fail(why);
    }
    return true;
}

namespace {

// The first "<path>.corrupt-<n>" that is not there.
std::optional<QString> FreeCorruptName(const QString& path)
{
    // Numbering starts at 1: with corrupt-1 and corrupt-2 present the answer is corrupt-3. After
    // 9999 taken names it gives up.
    for (int n = 1; n < 10000; ++n) {
        const QString target = QStringLiteral("%1.corrupt-%2").arg(path).arg(n);
        if (!EntryExists(target))
            return target;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> SetAsideCorruptFile(const QString& path)
{
    const std::optional<QString> target = FreeCorruptName(path);
    // With no free name nothing is renamed, and the damaged file stays where it is.
    if (target && RenamePath(path, *target))
        return target;
    return std::nullopt;
}

std::optional<QString> KeepCopyOfCorruptFile(const QString& path)
{
    const std::optional<QString> target = FreeCorruptName(path);
    if (target && CopyWholeFile(path, *target, nullptr))
        return target;
    return std::nullopt;
}
