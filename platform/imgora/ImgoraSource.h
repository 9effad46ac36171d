// Encoded image bytes as the size checks read them: bytes in memory, or a file read piece by
// piece so that a large file is never held whole only to be weighed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class EncodedSource {
public:
    // Bytes in memory, which must outlive the source.
    EncodedSource(const uint8_t* bytes, size_t size) noexcept;
    // The file opened for reading; nothing when it cannot be opened or is not a regular file.
    static std::optional<EncodedSource> OpenFile(const std::string& path);

    EncodedSource(EncodedSource&& other) noexcept;
    EncodedSource& operator=(EncodedSource&& other) noexcept;
    EncodedSource(const EncodedSource&) = delete;
    EncodedSource& operator=(const EncodedSource&) = delete;
    ~EncodedSource();

    uint64_t size() const { return m_size; }
    // Copies up to n bytes from offset into to; how many arrived (fewer at the end or on a
    // read error).
    size_t Read(uint64_t offset, uint8_t* to, size_t n) const;

private:
    EncodedSource(int fd, uint64_t size) noexcept;

    const uint8_t* m_bytes = nullptr;
    int m_fd = -1;
    uint64_t m_size = 0;
};

// Reads a source from front to back in pieces.
class SourceCursor {
public:
    SourceCursor(const EncodedSource& source, uint64_t at);

    uint64_t at() const { return m_at; }
    // The next byte; false at the end.
    bool Next(uint8_t& byte);
    // n bytes into to; false when fewer are left.
    bool Take(uint8_t* to, size_t n);
    // Moves n bytes on; false (at the end) when fewer are left.
    bool Skip(uint64_t n);
    // Moves on to the next byte of value, which is then the next one read; false at the end.
    bool SeekByte(uint8_t value);
    // Moves to an offset already passed or still ahead.
    void MoveTo(uint64_t at) { m_at = at; }

private:
    bool Fill();

    const EncodedSource& m_source;
    uint64_t m_at;
    std::vector<uint8_t> m_buffer;
    uint64_t m_bufferAt = 0; // offset of m_buffer[0]
    size_t m_bufferBytes = 0;
};
