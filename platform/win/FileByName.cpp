// Files opened, read, removed, renamed and asked about by the bytes of their names.
#include "platform/win/FileByName.h"

#include "platform/win/FileNameText.h"
#include "platform/win/WholeFileWrite.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Returns false in every case, so callers can write "succeeded || Fail(reason, errno)". The code
// arrives by value, so later calls that change errno do not affect the text.
bool Fail(QString* reason, int code)
{
    if (reason)
        *reason = SystemReasonText(code);
    return false;
}

// The template "<folder>/<stem>XXXXXX<suffix>" as bytes for mkstemps and mkdtemp.
QByteArray UniqueTemplate(const QString& folder, const QString& stem, const QString& suffix)
{
    return EncodeFileNameQt(folder + u'/' + stem + QStringLiteral("XXXXXX") + suffix);
}

} // namespace

// Opens the file by its encoded name with open(2) and hands the descriptor to the QFile. The
// reason is written on failure alone.
bool OpenFileByName(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* reason)
{
    const QByteArray native = EncodeFileNameQt(path);
    if (native.isEmpty())
        return Fail(reason, ENOENT);
    int flags = O_CLOEXEC;
    // ReadWrite is two bits, so both must be compared; a plain test would also match read-only or
    // write-only. Read-write keeps existing content, whereas write-only empties the file unless
    // Append is set.
    if ((mode & QIODevice::ReadWrite) == QIODevice::ReadWrite)
        flags |= O_RDWR | O_CREAT;
    else if (mode & QIODevice::WriteOnly)
        flags |= O_WRONLY | O_CREAT | ((mode & QIODevice::Append) ? O_APPEND : O_TRUNC);
    else
        flags |= O_RDONLY;
    if (mode & QIODevice::Truncate)
        flags |= O_TRUNC;
    // Together with O_CREAT this makes an existing name fail with EEXIST, with no gap between the
    // check and the creation.
    if (mode & QIODevice::NewOnly)
        flags |= O_EXCL;
    const int fd = ::open(native.constData(), flags, 0666);
    if (fd < 0)
        return Fail(reason, errno);
    // The text and unbuffered flags stay the caller's; the handle is the file's from here on.
    if (!file.open(fd, mode & ~(QIODevice::Truncate | QIODevice::NewOnly),
                   QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
}

std::optional<QByteArray> ReadFileByName(const QString& path, qint64 maxBytes, QString* reason)
{
    QFile file;
    if (!OpenFileByName(file, path, QIODevice::ReadOnly, reason))
        return std::nullopt;
    // One byte more than allowed is requested to tell a full file from one that is too big: with a
    // limit of 100, a 100-byte file is returned and a longer one yields 101 bytes and EFBIG.
    QByteArray bytes = file.read(maxBytes + 1);
    // An empty result can mean an empty file or a failed read; the error state tells them apart.
    if (file.error() != QFileDevice::NoError) {
        if (reason)
            *reason = file.errorString();
        return std::nullopt;
    }
    if (bytes.size() > maxBytes) {
        Fail(reason, EFBIG);
        return std::nullopt;
    }
    return bytes;
}

bool RemoveFileByName(const QString& path, QString* reason)
{
    const QByteArray native = EncodeFileNameQt(path);
    if (native.isEmpty())
        return Fail(reason, ENOENT);
    // Unlink removes a symbolic link itself, not its target, and fails on a folder.
    return ::unlink(native.constData()) == 0 || Fail(reason, errno);
}

bool RenamePath(const QString& from, const QString& to, QString* reason)
{
    const QByteArray source = EncodeFileNameQt(from);
    const QByteArray target = EncodeFileNameQt(to);
    if (source.isEmpty() || target.isEmpty())
        return Fail(reason, ENOENT);
    // An existing target file is replaced in one step. A target on another file system fails, as
    // rename does not copy.
    return ::rename(source.constData(), target.constData()) == 0 || Fail(reason, errno);
}

bool SetFileMode(const QString& path, unsigned mode)
{
    const QByteArray native = EncodeFileNameQt(path);
    return !native.isEmpty() && ::chmod(native.constData(), mode_t(mode)) == 0;
}

// Follows symbolic links, so the facts are those of the target and a dangling link gives nothing.
std::optional<FileFacts> FileFactsOf(const QString& path)
{
    const QByteArray native = EncodeFileNameQt(path);
    struct stat st {};
    if (native.isEmpty() || ::stat(native.constData(), &st) != 0)
        return std::nullopt;
    FileFacts facts;
    facts.size = qint64(st.st_size);
    // Whole milliseconds, the rest cut off: 12 s and 345,678,901 ns become 12,345.
    facts.modified = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                                    st.st_mtim.tv_nsec / 1000000);
    facts.isFolder = S_ISDIR(st.st_mode);
    return facts;
}

// These three checks ask about the process's real user and group, and the answer can change before
// the path is used, so opening it can still fail.
bool IsReadablePath(const QString& path)
{
    const QByteArray native = EncodeFileNameQt(path);
    return !native.isEmpty() && ::access(native.constData(), R_OK) == 0;
}

bool IsWritablePath(const QString& path)
{
    const QByteArray native = EncodeFileNameQt(path);
    return !native.isEmpty() && ::access(native.constData(), W_OK) == 0;
}

// For a folder this permission means that it may be entered.
bool IsExecutablePath(const QString& path)
{
    const QByteArray native = EncodeFileNameQt(path);
    return !native.isEmpty() && ::access(native.constData(), X_OK) == 0;
}

QStringList FolderFileNames(const QString& folder, const QStringList& patterns)
{
    std::vector<QRegularExpression> wanted;
    // The wildcard must match the whole name, in any case: "*.jpg" takes "A.JPG" but not
    // "a.jpg.bak". With no patterns nothing matches and the list stays empty.
    for (const QString& pattern : patterns)
        wanted.push_back(QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive));
    QStringList names;
    for (const QString& name : FolderEntryNames(folder)) {
        // Matched as shown: the expression engine takes no text with unpaired surrogates, and a
        // byte that is not text is one character either way.
        const QString shown = ShownFileName(name);
        const bool matches = std::any_of(wanted.begin(), wanted.end(), [&shown](const auto& w) {
            return w.match(shown).hasMatch();
        });
        // Names with a leading dot are left out even when a pattern fits. The file check comes
        // last, so it runs just for names that passed the others.
        if (matches && !name.startsWith(u'.') && IsRegularFilePath(folder + u'/' + name))
            names << name;
    }
    return names;
}

qint64 FreeBytesAt(const QString& path)
{
    const QByteArray native = EncodeFileNameQt(path);
    struct statvfs vfs {};
    if (native.isEmpty() || ::statvfs(native.constData(), &vfs) != 0)
        return -1;
    // Counts the blocks open to ordinary users, in fragment-size units: 1000 blocks of 4096 bytes
    // give 4,096,000. A full disk gives 0, distinct from the -1 of a failure.
    return qint64(vfs.f_bavail) * qint64(vfs.f_frsize);
}

QString MakeUniqueFile(const QString& folder, const QString& stem, const QString& suffix,
                       QString* reason)
{
    QByteArray name = UniqueTemplate(folder, stem, suffix);
    // Replaces the six X's in the buffer itself, so name then holds the real path. The suffix
    // length is counted in encoded bytes, since a character may take several.
    const int fd = ::mkstemps(name.data(), int(EncodeFileNameQt(suffix).size()));
    if (fd < 0) {
        Fail(reason, errno);
        return QString();
    }
    ::close(fd);
    // The empty file stays behind to hold the name; the caller has to remove it.
    return DecodeFileNameQt(name);
}

QString MakeUniqueFolder(const QString& folder, const QString& stem, QString* reason)
{
    // mkdtemp needs the X's at the very end, hence the empty suffix.
    QByteArray name = UniqueTemplate(folder, stem, QString());
    if (!::mkdtemp(name.data())) {
        Fail(reason, errno);
        return QString();
    }
    return DecodeFileNameQt(name);
}

// Creates the folder at once, named like "temp-" plus six characters when the application has no
// name. On failure the path stays empty.
TemporaryFolder::TemporaryFolder()
{
    const QString program = QCoreApplication::applicationName();
    m_path = MakeUniqueFolder(TemporaryFolderPath(),
                              (program.isEmpty() ? QStringLiteral("temp") : program) + u'-');
}

TemporaryFolder::~TemporaryFolder()
{
    // Removes the folder with its contents; the check keeps a failed creation from passing an
    // empty path to a recursive removal.
    if (!m_path.isEmpty())
        RemovePathTree(m_path);
}
