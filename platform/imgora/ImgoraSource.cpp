// Encoded image bytes read from memory or from a file, front to back in pieces.
#include "platform/imgora/ImgoraSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes a cursor asks its source for at a time: 64 << 10 is 65536.
constexpr size_t kPieceBytes = size_t(64) << 10;

} // namespace

// A null pointer gives a size of 0 whatever size was passed, so Read returns before it could fall
// through to the descriptor, which stays -1.
EncodedSource::EncodedSource(const uint8_t* bytes, size_t size) noexcept
    : m_bytes(bytes), m_size(bytes ? size : 0)
{
}

EncodedSource::EncodedSource(int fd, uint64_t size) noexcept : m_fd(fd), m_size(size) {}

std::optional<EncodedSource> EncodedSource::OpenFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    // No object owns the descriptor yet, so it is closed here by hand.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return std::nullopt;
    }
    // The size is fixed at opening: bytes added to the file later are not read, and a file that
    // shrinks shows up as a short Read.
    return EncodedSource(fd, uint64_t(st.st_size));
}

// The source moved from is left with descriptor -1 and size 0, so its destructor closes nothing
// and its reads give 0.
EncodedSource::EncodedSource(EncodedSource&& other) noexcept
    : m_bytes(std::exchange(other.m_bytes, nullptr)), m_fd(std::exchange(other.m_fd, -1)),
      m_size(std::exchange(other.m_size, 0))
{
}

EncodedSource& EncodedSource::operator=(EncodedSource&& other) noexcept
{
    // Moving onto itself would otherwise close the descriptor it is about to keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_bytes = std::exchange(other.m_bytes, nullptr);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

EncodedSource::~EncodedSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

size_t EncodedSource::Read(uint64_t offset, uint8_t* to, size_t n) const
{
    // Tested before the subtraction below, which would wrap for an offset past the end. With size
    // 100, offset 90 and n 64, 10 bytes are read.
    if (offset >= m_size || n == 0)
        return 0;
    n = size_t(std::min<uint64_t>(n, m_size - offset));
    if (m_bytes) {
        std::memcpy(to, m_bytes + offset, n);
        return n;
    }
    size_t done = 0;
    while (done < n) {
        // pread may deliver less than asked, so the loop goes on until n is reached; an
        // interrupted call is repeated, while end of file or an error ends it with what has
        // arrived. It leaves the file position alone, so cursors on the same source do not disturb
        // each other.
        const ssize_t got = ::pread(m_fd, to + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    return done;
}

SourceCursor::SourceCursor(const EncodedSource& source, uint64_t at) : m_source(source), m_at(at)
{
}

// Makes the buffer cover m_at. A position still inside the loaded piece costs no read, which is
// why MoveTo and Skip need only change m_at. A failed read leaves the piece empty, so the next
// call tries again.
bool SourceCursor::Fill()
{
    if (m_at >= m_bufferAt && m_at < m_bufferAt + m_bufferBytes)
        return true;
    if (m_buffer.empty())
        m_buffer.resize(kPieceBytes);
    m_bufferAt = m_at;
    m_bufferBytes = m_source.Read(m_at, m_buffer.data(), m_buffer.size());
    return m_bufferBytes > 0;
}

bool SourceCursor::Next(uint8_t& byte)
{
    if (!Fill())
        return false;
    byte = m_buffer[size_t(m_at - m_bufferAt)];
    ++m_at;
    return true;
}

bool SourceCursor::Take(uint8_t* to, size_t n)
{
    // A request may span several pieces. When the source ends early, the bytes copied so far stay
    // in the target and the position stays after them.
    while (n > 0) {
        if (!Fill())
            return false;
        const size_t from = size_t(m_at - m_bufferAt);
        const size_t piece = std::min(n, m_bufferBytes - from);
        std::memcpy(to, m_buffer.data() + from, piece);
        to += piece;
        n -= piece;
        m_at += piece;
    }
    return true;
}

bool SourceCursor::Skip(uint64_t n)
{
    // MoveTo may have set a position past the end; the min keeps the remainder at 0 instead of
    // wrapping. At 90 of 100, skipping 20 exceeds the 10 left and stops at 100.
    if (n > m_source.size() - std::min(m_at, m_source.size())) {
        m_at = m_source.size();
        return false;
    }
    m_at += n;
    return true;
}

bool SourceCursor::SeekByte(uint8_t value)
{
    while (Fill()) {
        const size_t from = size_t(m_at - m_bufferAt);
        const void* hit = std::memchr(m_buffer.data() + from, value, m_bufferBytes - from);
        if (hit) {
            m_at = m_bufferAt + uint64_t(static_cast<const uint8_t*>(hit) - m_buffer.data());
            return true;
        }
        // Not in this piece: stepping to its end makes Fill load the next one.
        m_at = m_bufferAt + m_bufferBytes;
    }
    return false;
}
