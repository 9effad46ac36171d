// SerRecordWriter: frames into a SER file as an RGGB mosaic of the picture, the header's frame
// count and dates written when the file is completed, one UTC time stamp a frame at the end.
#include "platform/tesvik/RecordFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <ctime>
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

constexpr int32_t ColorRggb = 8;
// 100-ns ticks from 1 January of year 1 to 1 January 1970.
constexpr int64_t TicksTo1970 = 621355968000000000LL;

int64_t Ticks(int64_t unixMicroseconds)
{
    return TicksTo1970 + unixMicroseconds * 10;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

class SerRecordWriter final : public RecordFileWriter {
public:
    SerRecordWriter(int fd, int32_t width, int32_t height)
        : m_fd(fd), m_width(width), m_height(height)
    {
        m_mosaic.resize(size_t(width) * size_t(height));
    }
    ~SerRecordWriter() override
    {
        if (m_fd >= 0)
            Finish();
    }
    SerRecordWriter(const SerRecordWriter&) = delete;
    SerRecordWriter& operator=(const SerRecordWriter&) = delete;

    bool WriteHeader()
    {
        const SerFileHeader h = Header();
        m_bytes = sizeof h;
        return WriteAll(m_fd, &h, sizeof h);
    }

    bool Write(const TesvikFrame& frame, int64_t wallClockUs) override
    {
        if (m_fd < 0 || m_failed || frame.width != m_width || frame.height != m_height ||
            frame.stride < int64_t(m_width) * 3 ||
            frame.pixels.size() < size_t(frame.stride) * size_t(m_height))
            return false;
        // Each site keeps the one colour an RGGB sensor has there: red on even rows and even
        // columns, blue on odd rows and odd columns, green elsewhere. BGR rows: blue at 0.
        for (int32_t y = 0; y < m_height; ++y) {
            const int32_t picY = frame.topDown ? y : m_height - 1 - y;
            const uint8_t* src = frame.row(picY);
            uint8_t* dst = m_mosaic.data() + size_t(y) * size_t(m_width);
            const int first = (y & 1) ? 1 : 2;  // green or red at even columns
            const int second = (y & 1) ? 0 : 1; // blue or green at odd columns
            int32_t x = 0;
            for (; x + 1 < m_width; x += 2) {
                dst[x] = src[size_t(x) * 3 + size_t(first)];
                dst[x + 1] = src[size_t(x + 1) * 3 + size_t(second)];
            }
            if (x < m_width)
                dst[x] = src[size_t(x) * 3 + size_t(first)];
        }
        if (!WriteAll(m_fd, m_mosaic.data(), m_mosaic.size())) {
            m_failed = true;
            return false;
        }
        m_bytes += m_mosaic.size();
        if (m_stamps.empty())
            m_firstUs = wallClockUs;
        m_stamps.push_back(Ticks(wallClockUs));
        return true;
    }

    bool Finish() override
    {
        if (m_fd < 0)
            return !m_failed;
        bool ok = !m_failed;
        if (ok && !m_stamps.empty())
            ok = WriteAll(m_fd, m_stamps.data(), m_stamps.size() * sizeof(int64_t));
        if (ok) {
            m_bytes += m_stamps.size() * sizeof(int64_t);
            const SerFileHeader h = Header();
            ok = ::pwrite(m_fd, &h, sizeof h, 0) == ssize_t(sizeof h);
        }
        ok = ::close(m_fd) == 0 && ok;
        m_fd = -1;
        return ok;
    }

    uint64_t BytesWritten() const override { return m_bytes; }

private:
    SerFileHeader Header() const
    {
        SerFileHeader h{};
        std::memcpy(h.fileId, "LUCAM-RECORDER", 14);
        h.colorId = ColorRggb;
        h.littleEndian = 0;
        h.imageWidth = m_width;
        h.imageHeight = m_height;
        h.pixelDepthPerPlane = 8;
        h.frameCount = int32_t(m_stamps.size());
        if (!m_stamps.empty()) {
            // The start of the recording, in UTC and in local time.
            const time_t seconds = time_t(m_firstUs / 1000000);
            tm local{};
            localtime_r(&seconds, &local);
            h.dateTimeUtc = Ticks(m_firstUs);
            h.dateTime = h.dateTimeUtc + int64_t(local.tm_gmtoff) * 10000000LL;
        }
        return h;
    }

    int m_fd;
    int32_t m_width;
    int32_t m_height;
    bool m_failed = false;
    uint64_t m_bytes = 0;
    int64_t m_firstUs = 0;
    std::vector<uint8_t> m_mosaic;
    std::vector<int64_t> m_stamps;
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
                                                int32_t height)
{
    if (width <= 0 || height <= 0 || width > RecordMaxSide || height > RecordMaxSide ||
        int64_t(width) * height > RecordMaxPixels)
        return nullptr;
    // A new file only: a recording never writes over one that is there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    auto writer = std::make_unique<SerRecordWriter>(fd, width, height);
    if (!writer->WriteHeader()) {
        writer.reset();
        ::unlink(path.c_str());
        return nullptr;
    }
    return writer;
}
