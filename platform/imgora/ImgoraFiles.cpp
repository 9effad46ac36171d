// Whole-file reads and replacing writes of the image-file library.
#include "platform/imgora/ImgoraFiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads image files into memory and writes them through a temporary file that is renamed over the
// target. Failures come back as a return value plus the system's text, which this function copies
// out of strerror's buffer at once. Both readers accept regular files only. WriteBytesReplacing is
// WriteFileReplacing with a writer built from WriteAll and WriteFailureReason; those two work as a
// pair through errno, so the reason must be fetched before another call changes it.
std::string SystemReason(int code)
{
    return std::strerror(code);
}

} // namespace

bool WriteAll(std::FILE* file, const void* data, size_t size)
{
    // Cleared so that WriteFailureReason cannot report an error left by some earlier call.
    errno = 0;
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}

std::string WriteFailureReason()
{
    // A short write may leave errno at 0, whose text would describe success; EIO stands in for it.
    return SystemReason(errno != 0 ? errno : EIO);
}

bool ReadWholeFile(const std::string& path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemReason(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // If fstat itself failed, st is still all zero, so the directory test is false and EINVAL
        // is reported.
        error = S_ISDIR(st.st_mode) ? SystemReason(EISDIR) : SystemReason(EINVAL);
        ::close(fd);
        return false;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (uint64_t(st.st_size) > maxBytes) {
        error = SystemReason(EFBIG);
        ::close(fd);
        return false;
    }
    try {
        bytes.resize(size_t(st.st_size));
    } catch (const std::bad_alloc&) {
        error = SystemReason(ENOMEM);
        ::close(fd);
        return false;
    }
    size_t done = 0;
    // One read may deliver less than asked, so the loop goes on until the size fstat gave is
    // reached; bytes appended meanwhile are not read.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero means the file shrank after fstat. The buffer is cleared so that no half-filled
            // data reaches the caller.
            error = n < 0 ? SystemReason(errno) : std::string("the file ended early");
            ::close(fd);
            bytes.clear();
            return false;
        }
        done += size_t(n);
    }
    ::close(fd);
    return true;
}

size_t ReadFileHead(const std::string& path, uint8_t* buffer, size_t size, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = SystemReason(errno);
        return size_t(-1);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? SystemReason(EISDIR) : SystemReason(EINVAL);
        ::close(fd);
        return size_t(-1);
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Here a short file is no failure: the loop ends and the count says how much of buffer is
        // valid. An empty file gives 0, distinct from size_t(-1).
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    return done;
}

bool WriteFileReplacing(const std::string& path,
                        const std::function<bool(std::FILE* file, std::string& error)>& writer,
                        std::string& error)
{
    // The temporary file shares the target's folder because rename cannot cross file systems:
    // "pics/a.png" gets "pics/.a.png.XXXXXX", and a bare name uses ".".
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = folder + "/." + name + ".XXXXXX";
    // mkstemp writes the chosen name into its argument, so it needs a writable, terminated buffer.
    std::vector<char> pattern(temp.begin(), temp.end());
    pattern.push_back('\0');
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = SystemReason(errno);
        return false;
    }
    temp = pattern.data();
    struct stat old {};
    // mkstemp creates the file for its owner alone, so the mode has to be set explicitly.
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    ::fchmod(fd, mode);

    std::FILE* raw = ::fdopen(fd, "wb");
    if (!raw) {
        error = SystemReason(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // From here raw owns fd. The writer must leave it open, since it is flushed, synced and closed
    // below.
    bool ok = writer(raw, error);
    if (ok && std::fflush(raw) != 0) {
        error = SystemReason(errno);
        ok = false;
    }
    // Comes after fflush, which hands the buffered data to the system, and before rename, so the
    // target's name never points at data not yet synced.
    if (ok && ::fsync(::fileno(raw)) != 0) {
        error = SystemReason(errno);
        ok = false;
    }
    // Closes in every case, but reports its own error only when nothing failed before.
    if (std::fclose(raw) != 0 && ok) {
        error = SystemReason(errno);
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        error = SystemReason(errno);
        ok = false;
    }
    if (!ok) {
        if (error.empty())
            error = SystemReason(EIO);
        ::unlink(temp.c_str());
    }
    return ok;
}

// An empty vector produces an empty file, as WriteAll accepts size 0.
bool WriteBytesReplacing(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error)
{
    return WriteFileReplacing(
        path,
        [&bytes](std::FILE* file, std::string& why) {
            if (WriteAll(file, bytes.data(), bytes.size()))
                return true;
            why = WriteFailureReason();
            return false;
        },
        error);
}
