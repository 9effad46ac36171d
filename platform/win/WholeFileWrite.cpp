// Whole-file writes and copies through a temporary file renamed into place.
#include "platform/win/WholeFileWrite.h"
#include "platform/win/FileNameText.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A replaced file keeps its permissions; a new one is readable by all, as documents are.
mode_t ModeFor(const QByteArray& target)
{
    struct stat old {};
    return ::stat(target.constData(), &old) == 0 ? (old.st_mode & 07777) : mode_t(0644);
}

// A temporary file beside the target that is removed unless it was renamed into place.
class ReplacingFile {
public:
    explicit ReplacingFile(const QString& target)
        : m_target(EncodeFileNameQt(target)),
          m_temp(EncodeFileNameQt(ParentFolderPath(target) + QStringLiteral("/.") +
                                  QFileInfo(target).fileName() + QStringLiteral(".XXXXXX")))
    {
        m_fd = ::mkstemp(m_temp.data());
        m_made = m_fd >= 0;
        m_code = m_made ? 0 : errno;
    }
    ~ReplacingFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_made && !m_renamed)
            ::unlink(m_temp.constData());
    }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    int fd() const { return m_fd; }
    // 0 while everything went well, else the errno of the first step that failed.
    int code() const { return m_code; }
    // Keeps the first failure; 0 is no failure.
    void fail(int code)
    {
        if (m_code == 0)
            m_code = code;
    }

    // Flushes the data to the disk, gives the file its permissions and puts it in place.
    bool commit()
    {
        if (m_code != 0)
            return false;
        if (::fchmod(m_fd, ModeFor(m_target)) != 0 || ::fsync(m_fd) != 0)
            fail(errno);
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0)
            fail(errno);
        if (m_code == 0 && ::rename(m_temp.constData(), m_target.constData()) != 0)
            fail(errno);
        m_renamed = m_code == 0;
        return m_renamed;
    }

private:
    QByteArray m_target;
    QByteArray m_temp;
    int m_fd = -1;
    int m_code = 0;
    bool m_made = false;
    bool m_renamed = false;
};

bool Finish(ReplacingFile& file, QString* reason)
{
    if (file.commit())
        return true;
    if (reason)
        *reason = SystemReasonText(file.code());
    return false;
}

} // namespace

QString SystemReasonText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

int WriteFully(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        size -= size_t(n);
    }
    return 0;
}

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* reason)
{
    ReplacingFile file(path);
    if (file.fd() >= 0)
        file.fail(WriteFully(file.fd(), bytes.constData(), size_t(bytes.size())));
    return Finish(file, reason);
}

bool CopyWholeFile(const QString& source, const QString& target, QString* reason)
{
    const int in = ::open(EncodeFileNameQt(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (reason)
            *reason = SystemReasonText(errno);
        return false;
    }
    ReplacingFile file(target);
    char buffer[64 * 1024];
    while (file.fd() >= 0 && file.code() == 0) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            file.fail(errno);
        if (n <= 0)
            break;
        file.fail(WriteFully(file.fd(), buffer, size_t(n)));
    }
    ::close(in);
    return Finish(file, reason);
}

bool ReplaceWithFinishedFile(const QString& temporary, const QString& target, QString* reason)
{
    const QByteArray from = EncodeFileNameQt(temporary);
    const QByteArray to = EncodeFileNameQt(target);
    if (::chmod(from.constData(), ModeFor(to)) == 0 &&
        ::rename(from.constData(), to.constData()) == 0)
        return true;
    if (reason)
        *reason = SystemReasonText(errno);
    ::unlink(from.constData());
    return false;
}

QString FolderWriteProblem(const QString& folder)
{
    ReplacingFile probe(QDir(folder).filePath(QStringLiteral("write-probe")));
    if (probe.fd() >= 0) {
        const QByteArray block(4096, '\n');
        probe.fail(WriteFully(probe.fd(), block.constData(), size_t(block.size())));
        if (probe.code() == 0 && ::fsync(probe.fd()) != 0)
            probe.fail(errno);
    }
    // Never renamed into place: the probe goes with the object.
    return probe.code() != 0 ? SystemReasonText(probe.code()) : QString();
}
