// Image blobs: files in and out, TBIMGTX rows with the bytes streamed in chunks.
#include "db/DbImageBlob.h"

#include "db/Db.h"
#include "db/DbFieldFormat.h"
#include "db/DbReconnect.h"
#include "db/DbUi.h"
#include "db/OdbcStatement.h"
#include "platform/i18n/I18n.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FolderMaking.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Carries image bytes between disk files, memory and the rows of TBIMGTX. A file is read into a
// blob, the blob is inserted under a fresh id, and the cell text then refers to that id; on the
// way out, a row fills a blob, which can be written to a private file for opening. File
// descriptors sit in a guard that closes them on every return path. Inserting lets a DbException
// reach the caller, while updating and reading report it themselves.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Gives up the descriptor before closing it, so the destructor cannot close the same number
    // twice. The result matters to writers, because a write error may only show up at close; a
    // descriptor already given up counts as success.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

void ShowSystemError(int code)
{
    ShowDbMessage(qt_error_string(code));
}

} // namespace

bool ReadFileIntoBlob(DbImageBlob& blob, const QString& path)
{
    const QByteArray native = EncodeFileNameQt(path);
    FileDescriptor fd(::open(native.constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        ShowSystemError(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        ShowSystemError(errno);
        return false;
    }
    // The old bytes go only once the file has been opened and examined, so a failure before this
    // point leaves the blob as it was. Any failure after it leaves the blob without data but with
    // its former file name.
    blob.clearData();
    if (!S_ISREG(st.st_mode) || st.st_size <= 0)
        return false;
    const uint64_t size = uint64_t(st.st_size);
    // The limit is checked before the allocation, so an oversized file never costs its memory.
    if (size > MaxDbBinaryBytes) {
        ShowSystemError(EFBIG);
        return false;
    }
    std::unique_ptr<uint8_t[]> data;
    try {
        // The buffer is left uninitialised because the loop below either fills all of it or the
        // buffer is dropped.
        data = std::make_unique_for_overwrite<uint8_t[]>(size_t(size));
    } catch (const std::bad_alloc&) {
        ShowSystemError(ENOMEM);
        return false;
    }
    uint64_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd.get(), data.get() + got, size_t(size - got));
        // A signal can interrupt the read before any byte arrives; that is no error, and the same
        // range is asked for again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += uint64_t(n);
    }
    // The file became shorter after its size was taken, or a read failed. The partial buffer is
    // freed and never reaches the blob.
    if (got != size)
        return false;
    blob.data = std::move(data);
    blob.size = size;
    // The database keeps the name as text: bytes of it that are not text are stored as U+FFFD
    // (the picture itself is the blob, whatever its file was called).
    blob.fileName = ShownFileName(QFileInfo(path).fileName());
    return true;
}

void InsertDbBlob(CDb& db, DbImageBlob& blob)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    db.ExecuteSQL(
        SqlStatement(QStringLiteral("INSERT INTO TBIMGTX (CID, CFNAME, CVAL) VALUES (?, ?, ?)"),
                     {DbParam::String(id), DbParam::String(ShownFileName(blob.fileName)),
                      DbParam::Bytes(blob.data.get(), blob.size)}));
    // Set only after the insert returned, so an exception leaves the blob with its previous id.
    blob.id = id;
}

bool UpdateDbBlob(CDb& db, const DbImageBlob& blob)
{
    try {
        DbWaitCursor wait;
        bool found = false;
        RunDbOperation(db, [&] {
            // An update of no row would look like a success: a record deleted meanwhile (here or
            // by another user) takes its images with it, and the picture must stay in the
            // window.
            OdbcStatement count(db.connection());
            count.execute(SqlStatement(QStringLiteral("SELECT COUNT(*) FROM TBIMGTX WHERE CID = ?"),
                                       {DbParam::String(blob.id)}));
            // Assigned inside the operation, so the code after it can tell a missing row from a
            // database error, which arrives as an exception.
            found = count.fetch() && GetDbFieldInt(count, 0) == 1;
            if (found)
                db.ExecuteSQL(SqlStatement(
                    QStringLiteral("UPDATE TBIMGTX SET CVAL = ? WHERE CID = ?"),
                    {DbParam::Bytes(blob.data.get(), blob.size), DbParam::String(blob.id)}));
        });
        if (!found)
            ShowDbMessage(i18n_string(QStringLiteral("ids_dbblobgone")));
        return found;
    } catch (const DbException& e) {
        ReportDbError(DbAction::StoreImage, e);
        return false;
    }
}

void ReadDbBlob(CDb& db, DbImageBlob& blob)
{
    try {
        RunDbOperation(db, [&] {
            OdbcStatement stmt(db.connection());
            stmt.execute(
                SqlStatement(QStringLiteral("SELECT CFNAME, CVAL FROM TBIMGTX WHERE CID = ?"),
                             {DbParam::String(blob.id)}));
            if (!stmt.fetch())
                return;
            const QString name = stmt.getText(0).value_or(QString());
            std::optional<DbBytes> bytes = stmt.getBinary(1);
            blob.fileName = name;
            // The name has already been replaced here; a NULL or empty CVAL keeps the bytes the
            // blob held before.
            if (bytes && bytes->size > 0) {
                blob.data = std::move(bytes->data);
                blob.size = bytes->size;
            }
        });
    } catch (const DbException& e) {
        ReportDbError(DbAction::ReadImage, e);
    }
}

void StoreImageFileCell(CDb& db, DbFieldValue& value)
{
    if (!value.blob.hasData())
        return;
    // Must run first, since it creates the id that the cell text below is built from.
    InsertDbBlob(db, value.blob);
    // The value still holds the chosen path here: "/pics/cat.png" becomes "<id>*cat.png".
    const QString fileName = ShownFileName(QFileInfo(value.value.toString()).fileName());
    value.value = QStringLiteral("%1*%2").arg(value.blob.id, fileName);
}

// Cuts the text to its last element, replaces other characters with "_" and strips leading dots
// and dashes: "a/b\..my pic?.png" becomes "my pic_.png". The "*" of a stored cell becomes "_" too,
// so the id stays in the name.
QString SanitizedDbFileName(const QString& cellText)
{
    // Only the last path element, and only characters that mean nothing to a shell or a path.
    QString name = cellText.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    QString clean;
    for (const QChar c : name) {
        const bool plain = c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') ||
                           c == QLatin1Char('-') || c == QLatin1Char(' ') ||
                           c == QLatin1Char('(') || c == QLatin1Char(')');
        clean += plain && c.unicode() >= 0x20 ? c : QLatin1Char('_');
    }
    // A leading dot would hide the file, and a leading dash could be taken for an option by a
    // command.
    while (clean.startsWith(QLatin1Char('.')) || clean.startsWith(QLatin1Char('-')))
        clean.remove(0, 1);
    clean = clean.trimmed();
    // The end is kept rather than the start, so the file's extension survives.
    if (clean.size() > 200)
        clean = clean.right(200);
    // A text such as "..." has nothing left by now, yet the file needs a name.
    if (clean.isEmpty() || clean == QLatin1String(".."))
        clean = QStringLiteral("image");
    return clean;
}

QString WriteDbBlobToPrivateFile(const DbImageBlob& blob, const QString& tempRoot,
                                 const QString& cellText)
{
    if (!blob.hasData() || tempRoot.isEmpty())
        return {};
    if (!MakeFolderPath(tempRoot))
        return {};
    // A new folder per opening, readable by the owner only.
    QString folder;
    for (int attempt = 0; attempt < 16 && folder.isEmpty(); ++attempt) {
        const QString candidate = QDir(tempRoot).filePath(
            QStringLiteral("db-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
        // Creating the folder fails if the name already exists, so success proves it is new; a
        // clash leads to another random name, up to 16 tries.
        if (::mkdir(EncodeFileNameQt(candidate).constData(), 0700) == 0)
            folder = candidate;
    }
    if (folder.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(SanitizedDbFileName(cellText));
    // O_EXCL makes the call fail rather than reuse an existing file, and the mode limits access to
    // the owner.
    FileDescriptor fd(::open(EncodeFileNameQt(path).constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        return {};
    uint64_t written = 0;
    // One write may take only part of the bytes, so the loop continues from the count reached.
    while (written < blob.size) {
        const ssize_t n = ::write(fd.get(), blob.data.get() + written, size_t(blob.size - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += uint64_t(n);
    }
    // The close comes first in the test, so it happens before the removal and its error also
    // counts as a failed write. An incomplete image is never handed out.
    if (!fd.close() || written != blob.size) {
        RemoveFileByName(path);
        return {};
    }
    return path;
}
