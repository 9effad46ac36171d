// SerRecordWriter: frames into a SER file whose header follows the frames on disk (kind, depth,
// count and date as soon as a frame has landed), one UTC time stamp a frame at the end. Raw
// frames (a camera's mosaic or mono samples) are stored as they are, at their depth; pictures of
// a monochrome camera as mono bytes, other pictures as an RGGB mosaic of 8-bit sites. The rows of
// one frame are prepared while the disk writes the one before. A disk that fills up ends the file
// with the frames that fit.
#include "platform/tesvik/RawMosaicCode.h"
#include "platform/tesvik/RecordFileWriter.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace {

#pragma pack(push, 1)
struct SerFileHeader {
    char fileId[14];
    int32_t luId;
    int32_t colorId;
    int32_t littleEndian;
    int32_t imageWidth;
    int32_t imageHeight;
    int32_t pixelDepthPerPlane;
    int32_t frameCount;
    char observer[40];
    char instrument[40];
    char telescope[40];
    int64_t dateTime;
    int64_t dateTimeUtc;
};
#pragma pack(pop)
static_assert(sizeof(SerFileHeader) == 178);
static_assert(offsetof(SerFileHeader, frameCount) == 38);
static_assert(offsetof(SerFileHeader, dateTime) == 162);

constexpr int32_t ColorMono = 0;
constexpr int32_t ColorRggb = 8;

// The SER colour id of a raw frame's code, for the file's rows (top row first); -1 for a layout
// SER cannot name. SER names a pattern row by row, the code column by column.
int32_t SerColorOf(const TesvikFrame& frame)
{
    const uint32_t code = RawCodeRowWise(
        frame.topDown ? frame.fourcc : RawCodeRowsReversed(frame.fourcc, frame.height));
    switch (code) {
    case RawCodeOf("YYYY"):
    case RawCodeOf("MONO"):
        return ColorMono;
    case RawCodeOf("RGGB"):
        return 8;
    case RawCodeOf("GRBG"):
        return 9;
    case RawCodeOf("GBRG"):
        return 10;
    case RawCodeOf("BGGR"):
        return 11;
    default:
        return -1;
    }
}

// Room on the file's disk for this many more bytes; a disk that cannot tell has room.
bool HasRoom(int fd, uint64_t bytes)
{
    struct statvfs s {};
    if (::fstatvfs(fd, &s) != 0)
        return true;
    return uint64_t(s.f_bavail) * uint64_t(s.f_frsize) >= bytes;
}

// Kept free beyond a frame and the time stamps, for the file system's own blocks.
constexpr uint64_t RoomSlack = uint64_t(64) << 10;
// 100-ns ticks from 1 January of year 1 to 1 January 1970.
constexpr int64_t TicksTo1970 = 621355968000000000LL;

int64_t Ticks(int64_t unixMicroseconds)
{
    return TicksTo1970 + unixMicroseconds * 10;
}

// Writes at an offset; false with errno set when not everything went.
bool WriteAllAt(int fd, const void* data, size_t size, uint64_t offset)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
    return true;
}

// The green sample of each BGR pixel of a row: a grey picture's one value.
void MonoRow(const uint8_t* src, uint8_t* dst, int32_t width)
{
    for (int32_t x = 0; x < width; ++x)
        dst[x] = src[3 * size_t(x) + 1];
}

// One picture row as its RGGB mosaic: each site keeps the one colour an RGGB sensor has there,
// red on even rows and even columns, blue on odd rows and odd columns, green elsewhere. BGR
// rows: blue at 0. From a pair of pixels' six bytes, offsets 2 and 4 on even rows, 1 and 3 on
// odd ones.
void MosaicRowScalar(const uint8_t* src, uint8_t* dst, int32_t width, bool oddRow)
{
    const uint8_t* s = src + (oddRow ? 1 : 2);
    const uint8_t* const end = dst + (width & ~1);
    while (dst != end) {
        dst[0] = s[0];
        dst[1] = s[2];
        dst += 2;
        s += 6;
    }
    if (width & 1)
        dst[0] = s[0];
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen sites at a time: output byte i is input byte 3i + first - (i & 1) of the 48 bytes
// of sixteen pixels, gathered from the three 16-byte loads by byte shuffles.
__attribute__((target("ssse3"))) void MosaicRowSsse3(const uint8_t* src, uint8_t* dst,
                                                     int32_t width, bool oddRow)
{
    const int first = oddRow ? 1 : 2;
    alignas(16) int8_t pick[3][16];
    for (int i = 0; i < 16; ++i) {
        const int at = 3 * i + first - (i & 1);
        for (int part = 0; part < 3; ++part)
            pick[part][i] = at / 16 == part ? int8_t(at % 16) : int8_t(-128);
    }
    const __m128i pick0 = _mm_load_si128(reinterpret_cast<const __m128i*>(pick[0]));
    const __m128i pick1 = _mm_load_si128(reinterpret_cast<const __m128i*>(pick[1]));
    const __m128i pick2 = _mm_load_si128(reinterpret_cast<const __m128i*>(pick[2]));
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const auto* s = reinterpret_cast<const __m128i*>(src + size_t(x) * 3);
        const __m128i out =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(s), pick0),
                                      _mm_shuffle_epi8(_mm_loadu_si128(s + 1), pick1)),
                         _mm_shuffle_epi8(_mm_loadu_si128(s + 2), pick2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), out);
    }
    // x is even here, so the rest keeps the pattern's phase.
    MosaicRowScalar(src + size_t(x) * 3, dst + x, width - x, oddRow);
}
#endif

void MosaicRow(const uint8_t* src, uint8_t* dst, int32_t width, bool oddRow)
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) {
        MosaicRowSsse3(src, dst, width, oddRow);
        return;
    }
#endif
    MosaicRowScalar(src, dst, width, oddRow);
}

class SerRecordWriter final : public RecordFileWriter {
public:
    SerRecordWriter(int fd, int32_t width, int32_t height)
        : m_fd(fd), m_width(width), m_height(height)
    {
    }
    ~SerRecordWriter() override
    {
        if (m_fd >= 0)
            Finish();
        StopIo();
    }
    SerRecordWriter(const SerRecordWriter&) = delete;
    SerRecordWriter& operator=(const SerRecordWriter&) = delete;

    bool WriteHeader()
    {
        // No frame yet: a header that promises none, replaced once the first frame is down.
        const SerFileHeader h = Header(0);
        m_bytes = sizeof h;
        if (!WriteAllAt(m_fd, &h, sizeof h, 0)) {
            m_error = errno;
            return false;
        }
        // The disk writes one picture while the next is turned into its mosaic.
        m_io = std::thread([this] { RunIo(); });
        return true;
    }

    bool Write(const TesvikFrame& frame, int64_t wallClockUs) override
    {
        if (m_fd < 0 || m_failed || frame.width != m_width || frame.height != m_height)
            return false;
        // The first frame decides what the file holds; the others must be of its kind.
        const bool raw = frame.fourcc != 0;
        if (!m_kindSet) {
            if (raw && (SerColorOf(frame) < 0 || (frame.bitCount != 8 && frame.bitCount != 16)))
                return false;
            m_raw = raw;
            m_mono = !raw && frame.mono;
            m_colorId = raw ? SerColorOf(frame) : m_mono ? ColorMono : ColorRggb;
            m_sampleBytes = raw ? frame.bitCount / 8 : 1;
            m_depth =
                raw && frame.bitCount == 16 ? int32_t(std::clamp(frame.bitDepth, 9u, 16u)) : 8;
            for (auto& buffer : m_mosaic)
                buffer.resize(FrameBytes());
            m_kindSet = true;
        }
        if (raw != m_raw || (!raw && frame.mono != m_mono) ||
            (raw && (SerColorOf(frame) != m_colorId || frame.bitCount != m_sampleBytes * 8)))
            return false;
        const size_t rowBytes = size_t(m_width) * size_t(m_raw ? m_sampleBytes : 3);
        if (frame.stride < int64_t(rowBytes) ||
            frame.pixels.size() < size_t(frame.stride) * size_t(m_height - 1) + rowBytes)
            return false;
        std::vector<uint8_t>& mosaic = m_mosaic[m_next];
        const size_t outRow = size_t(m_width) * size_t(m_sampleBytes);
        for (int32_t y = 0; y < m_height; ++y) {
            const int32_t picY = frame.topDown ? y : m_height - 1 - y;
            uint8_t* out = mosaic.data() + size_t(y) * outRow;
            // Raw samples go as the camera gave them: little-endian words, SER's first row
            // the picture's top.
            if (m_raw)
                std::memcpy(out, frame.row(picY), outRow);
            else if (m_mono)
                MonoRow(frame.row(picY), out, m_width);
            else
                MosaicRow(frame.row(picY), out, m_width, (y & 1) != 0);
        }
        // A failed write of the picture before fails this one.
        if (!WaitIo()) {
            m_failed = true;
            return false;
        }
        // The frame goes only when it, every time stamp and some slack still fit: a disk that
        // fills up ends the file with the frames before, completed.
        const uint64_t stampBytes = (m_stamps.size() + 1) * sizeof(int64_t);
        if (!HasRoom(m_fd, mosaic.size() + stampBytes + RoomSlack)) {
            m_error = ENOSPC;
            m_failed = true;
            return false;
        }
        if (m_stamps.empty())
            m_firstUs = wallClockUs;
        {
            std::lock_guard lock(m_ioMutex);
            m_ioBuffer = &mosaic;
        }
        m_ioWake.notify_one();
        m_next ^= 1;
        m_stamps.push_back(Ticks(wallClockUs));
        return true;
    }

    bool Finish() override
    {
        if (m_fd < 0)
            return !m_failed;
        if (!WaitIo())
            m_failed = true;
        StopIo();
        // Only frames wholly on disk count; a frame cut short by a failed write is dropped.
        const uint64_t frames = m_onDisk;
        const uint64_t dataEnd = sizeof(SerFileHeader) + frames * FrameBytes();
        bool ok = !m_failed;
        if (frames > 0 && !WriteAllAt(m_fd, m_stamps.data(), frames * sizeof(int64_t), dataEnd)) {
            // The time stamps are optional in SER: without them the file still holds its frames.
            if (m_error == 0)
                m_error = errno;
            ok = false;
            m_bytes = dataEnd;
        } else {
            m_bytes = dataEnd + frames * sizeof(int64_t);
        }
        // Nothing of a cut frame or a cut trailer stays behind the end.
        if (::ftruncate(m_fd, off_t(m_bytes)) != 0)
            ok = false;
        const SerFileHeader h = Header(frames);
        if (!WriteAllAt(m_fd, &h, sizeof h, 0)) {
            if (m_error == 0)
                m_error = errno;
            ok = false;
        }
        ok = ::close(m_fd) == 0 && ok;
        m_fd = -1;
        return ok;
    }

    uint64_t BytesWritten() const override { return m_bytes; }
    int Error() const override { return m_error != 0 ? m_error : m_ioError.load(); }

private:
    size_t FrameBytes() const { return size_t(m_width) * size_t(m_height) * size_t(m_sampleBytes); }

    SerFileHeader Header(uint64_t frames) const
    {
        SerFileHeader h{};
        std::memcpy(h.fileId, "LUCAM-RECORDER", 14);
        h.colorId = m_colorId;
        // 0: 16-bit samples little-endian, as the format's readers take it.
        h.littleEndian = 0;
        h.imageWidth = m_width;
        h.imageHeight = m_height;
        h.pixelDepthPerPlane = m_depth;
        h.frameCount = int32_t(std::min<uint64_t>(frames, INT32_MAX));
        if (frames > 0) {
            // The start of the recording, in UTC and in local time.
            const time_t seconds = time_t(m_firstUs / 1000000);
            tm local{};
            localtime_r(&seconds, &local);
            h.dateTimeUtc = Ticks(m_firstUs);
            h.dateTime = h.dateTimeUtc + int64_t(local.tm_gmtoff) * 10000000LL;
        }
        return h;
    }

    void RunIo()
    {
        std::unique_lock lock(m_ioMutex);
        for (;;) {
            m_ioWake.wait(lock, [this] { return m_ioQuit || m_ioBuffer; });
            if (!m_ioBuffer)
                return;
            const std::vector<uint8_t>* buffer = m_ioBuffer;
            const bool failedBefore = m_ioFailed;
            lock.unlock();
            bool ok = false;
            if (!failedBefore) {
                const uint64_t at = sizeof(SerFileHeader) + m_onDisk * buffer->size();
                ok = WriteAllAt(m_fd, buffer->data(), buffer->size(), at);
                if (ok) {
                    // The header on disk says what is there, so a recording that never gets
                    // completed (the program dies, the power goes) still reads back.
                    ++m_onDisk;
                    m_bytes = at + buffer->size();
                    const SerFileHeader h = Header(m_onDisk);
                    ok = WriteAllAt(m_fd, &h, sizeof h, 0);
                }
                if (!ok)
                    m_ioError = errno;
            }
            lock.lock();
            if (!ok)
                m_ioFailed = true;
            m_ioBuffer = nullptr;
            m_ioDone.notify_all();
        }
    }

    // Waits for the picture being written; false when a write failed.
    bool WaitIo()
    {
        std::unique_lock lock(m_ioMutex);
        m_ioDone.wait(lock, [this] { return !m_ioBuffer; });
        return !m_ioFailed;
    }

    void StopIo()
    {
        if (!m_io.joinable())
            return;
        {
            std::lock_guard lock(m_ioMutex);
            m_ioQuit = true;
        }
        m_ioWake.notify_one();
        m_io.join();
    }

    int m_fd;
    int32_t m_width;
    int32_t m_height;
    bool m_failed = false;
    int m_error = 0;
    std::atomic<uint64_t> m_bytes{0};
    int64_t m_firstUs = 0;
    bool m_kindSet = false;
    bool m_raw = false;
    bool m_mono = false;
    int32_t m_colorId = ColorRggb;
    int32_t m_sampleBytes = 1;
    int32_t m_depth = 8;
    std::vector<uint8_t> m_mosaic[2];
    int m_next = 0;
    std::vector<int64_t> m_stamps;

    std::thread m_io;
    std::mutex m_ioMutex;
    std::condition_variable m_ioWake;
    std::condition_variable m_ioDone;
    const std::vector<uint8_t>* m_ioBuffer = nullptr; // the picture the disk is writing
    bool m_ioFailed = false;
    bool m_ioQuit = false;
    // Frames wholly on disk; the I/O thread counts them, others read it once it is idle.
    uint64_t m_onDisk = 0;
    std::atomic<int> m_ioError{0};
};

} // namespace

RecordContainer RecordContainerOf(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return RecordContainer::Ser;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (ext == "avi")
        return RecordContainer::Avi;
    if (ext == "mp4")
        return RecordContainer::Mp4;
    return RecordContainer::Ser;
}

std::unique_ptr<RecordFileWriter> OpenSerWriter(const std::string& path, int32_t width,
                                                int32_t height, int* error)
{
    if (width <= 0 || height <= 0 || width > RecordMaxSide || height > RecordMaxSide ||
        int64_t(width) * height > RecordMaxPixels)
        return nullptr;
    // A new file only: a recording never writes over one that is there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error)
            *error = errno;
        return nullptr;
    }
    auto writer = std::make_unique<SerRecordWriter>(fd, width, height);
    if (!writer->WriteHeader()) {
        if (error)
            *error = writer->Error();
        writer.reset();
        ::unlink(path.c_str());
        return nullptr;
    }
    return writer;
}
