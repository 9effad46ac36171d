// Files opened, read, removed, renamed and asked about by the bytes of their names.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <optional>

// Qt's file classes hand the system a path as UTF-8 text, with U+FFFD in place of the bytes of a
// name that is not text (see FileNameText.h): they would open, ask about or remove another file.
// These go to the system with the real bytes and keep its reason for a failure ("Permission
// denied"). Whole files are written with WholeFileWrite.h, folders made with FolderMaking.h.

// Opens the file into the QFile, which then owns the handle: ReadOnly, WriteOnly (a new or
// emptied file unless Append is given), ReadWrite (made when missing). False with the system's
// reason; the QFile stays closed then.
bool OpenFileByName(QFile& file, const QString& path, QIODevice::OpenMode mode,
                    QString* reason = nullptr);

// The whole file, or nothing when it cannot be read (reason) or holds more than maxBytes.
std::optional<QByteArray> ReadFileByName(const QString& path, qint64 maxBytes,
                                         QString* reason = nullptr);

// Removes a file or a link (never what it points to, never a folder). True when it was removed.
bool RemoveFileByName(const QString& path, QString* reason = nullptr);
// Renames in one step, replacing a file of the new name.
bool RenamePath(const QString& from, const QString& to, QString* reason = nullptr);
// Sets the permission bits (0644 ...); links are followed.
bool SetFileMode(const QString& path, unsigned mode);

// What the system says of the entry (links followed): its size and last change, nothing when it
// does not exist.
struct FileFacts {
    qint64 size = 0;
    QDateTime modified;
    bool isFolder = false;
};
std::optional<FileFacts> FileFactsOf(const QString& path);
// Whether this process may read (or write in) it, as the system decides for its user.
bool IsReadablePath(const QString& path);
bool IsWritablePath(const QString& path);
bool IsExecutablePath(const QString& path);

// The names of the files in a folder (links to files too; hidden ones, "." first, left out) that
// match one of the wildcard patterns ("*.png"), case-insensitively as file choosers match them,
// in the order the system lists them; each name by its bytes (FolderEntryNames).
QStringList FolderFileNames(const QString& folder, const QStringList& patterns);

// Bytes free for this user on the volume that holds the path, or -1 when it cannot be asked.
qint64 FreeBytesAt(const QString& path);

// A new empty file "<stem>XXXXXX<suffix>" in the folder with a name no other file has (the X
// filled in), made only for this user; its path, or empty with the system's reason.
QString MakeUniqueFile(const QString& folder, const QString& stem, const QString& suffix,
                       QString* reason = nullptr);
// A new folder "<stem>XXXXXX" made the same way.
QString MakeUniqueFolder(const QString& folder, const QString& stem, QString* reason = nullptr);

// A private folder of its own in the temporary folder, removed with all it holds when the
// object goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + u'/' + name; }

private:
    QString m_path;
};
