// Setting an AVI file's stated frame rate after its frames are written.
#include "platform/tesvik/AviFrameRate.h"

extern "C" {
#include <libavutil/rational.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The headers sit at the start of the file, before the frames; more than this is no file of ours.
constexpr size_t MaxAviHeaderBytes = size_t(1) << 20;

class AviFileHandle {
public:
    explicit AviFileHandle(int fd) : m_fd(fd) {}
    ~AviFileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    AviFileHandle(const AviFileHandle&) = delete;
    AviFileHandle& operator=(const AviFileHandle&) = delete;
    int get() const { return m_fd; }
    // Closes now, so a failure to write the last bytes is seen; true when all went well.
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

uint32_t AviLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsAviTag(const uint8_t* p, const char* tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

// One field to write: its offset in the file and its value.
struct AviFieldPatch {
    size_t offset;
    uint32_t value;
};

// The chunks between begin and end (a list's body); calls visit(tag, data offset, data size)
// for each whole chunk. False when a chunk's size runs past the end.
template <class Visit>
bool EachAviChunk(const std::vector<uint8_t>& bytes, size_t begin, size_t end, Visit visit)
{
    size_t at = begin;
    while (at + 8 <= end) {
        const uint64_t size = AviLe32(bytes.data() + at + 4);
        if (size > end - at - 8)
            return false;
        visit(bytes.data() + at, at + 8, size_t(size));
        at += 8 + size_t(size) + (size & 1);
    }
    return true;
}

} // namespace

AviRate AviRateOfSpan(int64_t frames, int64_t spanUs)
{
    AviRate out;
    if (frames < 2 || spanUs <= 0)
        return out;
    int num = 0, den = 0;
    // Seconds a frame: spanUs / (frames - 1) / 1e6, as close as 31-bit terms allow.
    av_reduce(&num, &den, spanUs, (frames - 1) * 1000000, INT32_MAX);
    if (num <= 0 || den <= 0)
        return out;
    out.scale = uint32_t(num);
    out.rate = uint32_t(den);
    return out;
}

bool SetAviFrameRate(const std::string& path, AviRate rate)
{
    if (rate.scale == 0 || rate.rate == 0) {
        errno = EINVAL;
        return false;
    }
    AviFileHandle file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (file.get() < 0)
        return false;
    std::vector<uint8_t> bytes(MaxAviHeaderBytes);
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(file.get(), bytes.data() + got, bytes.size() - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += size_t(n);
    }
    bytes.resize(got);
    errno = EINVAL;
    if (bytes.size() < 12 || !IsAviTag(bytes.data(), "RIFF") || !IsAviTag(bytes.data() + 8, "AVI "))
        return false;

    const double secondsAFrame = double(rate.scale) / double(rate.rate);
    const auto microseconds =
        uint32_t(std::min<long long>(std::llround(secondsAFrame * 1e6), UINT32_MAX));
    const auto perSecond =
        uint32_t(std::min<long long>(std::llround(1.0 / secondsAFrame), UINT32_MAX));
    std::vector<AviFieldPatch> patches;
    bool mainHeader = false, videoHeader = false;
    // The header list comes first; the frames behind it may run past what was read (the walk
    // then stops there), but the header list itself must be whole.
    EachAviChunk(bytes, 12, bytes.size(), [&](const uint8_t* chunk, size_t data, size_t size) {
        if (mainHeader || !IsAviTag(chunk, "LIST") || size < 4 ||
            !IsAviTag(bytes.data() + data, "hdrl"))
            return;
        EachAviChunk(bytes, data + 4, data + size, [&](const uint8_t* inner, size_t at, size_t n) {
            if (IsAviTag(inner, "avih") && n >= 4) {
                mainHeader = true;
                patches.push_back({at, microseconds});
                return;
            }
            if (!IsAviTag(inner, "LIST") || n < 4 || !IsAviTag(bytes.data() + at, "strl"))
                return;
            bool video = false;
            EachAviChunk(bytes, at + 4, at + n, [&](const uint8_t* s, size_t sat, size_t sn) {
                if (IsAviTag(s, "strh") && sn >= 28 && IsAviTag(bytes.data() + sat, "vids")) {
                    video = videoHeader = true;
                    patches.push_back({sat + 20, rate.scale});
                    patches.push_back({sat + 24, rate.rate});
                } else if (video && IsAviTag(s, "vprp") && sn >= 12) {
                    patches.push_back({sat + 8, perSecond});
                }
            });
        });
    });
    if (!mainHeader || !videoHeader)
        return false;
    for (const AviFieldPatch& p : patches) {
        const uint8_t value[4] = {uint8_t(p.value), uint8_t(p.value >> 8), uint8_t(p.value >> 16),
                                  uint8_t(p.value >> 24)};
        if (::pwrite(file.get(), value, 4, off_t(p.offset)) != 4) {
            if (errno == 0)
                errno = EIO;
            return false;
        }
    }
    return file.Close();
}
