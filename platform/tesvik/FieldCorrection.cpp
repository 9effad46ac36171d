// FieldCorrection: averaging, correcting and the bitmap file of a correction frame.
#include "platform/tesvik/FieldCorrection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Averages live 24-bit frames into a correction frame, corrects later frames with it, and loads or
// saves it as a bitmap file. Capture arms the averaging, and Apply, called for each frame, either
// sums the frame or passes it to Correct. The correction frame is held top row first with no row
// padding, whatever the layout of the video or the file. One mutex guards this state, and the
// per-sample gains are derived from the correction frame, so they are cleared whenever it is
// replaced.
constexpr int32_t FieldOk = 0;
constexpr int32_t FieldInvalidArg = int32_t(0x80070057u);
constexpr int32_t FieldFail = int32_t(0x80004005u);
constexpr int32_t Unexpected = int32_t(0x8000FFFFu);
constexpr int32_t AccessDenied = int32_t(0x80070005u);
constexpr size_t FileHeader = 14, InfoHeader = 40;
// The largest frame side a correction file may describe.
constexpr int32_t FieldMaxSide = 32768;

// Built byte by byte, so neither the alignment of p nor the machine's byte order matters.
uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Bitmap rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
int64_t BmpStride(int32_t width)
{
    return (int64_t(width) * 3 + 3) / 4 * 4;
}

} // namespace

// Arms a capture, or restarts one under way. The work is done by Apply as frames arrive, and the
// previous correction frame stays in place until the last of them is in. A count of 0 or less
// still captures one frame.
void FieldCorrection::Capture(int32_t frames)
{
    std::lock_guard lock(m_mutex);
    m_toCapture = std::clamp(frames, 1, 255);
    m_captured = 0;
    m_sum.clear();
}

void FieldCorrection::SetEnabled(bool on)
{
    std::lock_guard lock(m_mutex);
    // Without a correction frame the request is dropped, not remembered: enable again after a
    // capture or an import.
    m_enabled = on && !m_frame.empty();
}

bool FieldCorrection::Enabled() const
{
    std::lock_guard lock(m_mutex);
    return m_enabled;
}

bool FieldCorrection::Present() const
{
    std::lock_guard lock(m_mutex);
    return !m_frame.empty();
}

void FieldCorrection::Apply(TesvikFrame& frame)
{
    if (frame.bitCount != 24 || frame.width <= 0 || frame.height <= 0 ||
        int64_t(frame.pixels.size()) < frame.stride * frame.height)
        return;
    std::lock_guard lock(m_mutex);
    const size_t rowBytes = size_t(frame.width) * 3;
    if (m_toCapture > 0) {
        // A capture: the frames are summed as they come, uncorrected.
        if (m_sum.size() != rowBytes * size_t(frame.height)) {
            // The first frame after Capture finds the sums empty and allocates them here. A frame
            // with a different number of bytes starts the count afresh.
            m_sum.assign(rowBytes * size_t(frame.height), 0);
            m_captured = 0;
        }
        for (int32_t y = 0; y < frame.height; ++y) {
            // Turns bottom-up frames over, so sums and correction frame share one row order and a
            // frame of either layout can be corrected later.
            const int32_t source = frame.topDown ? y : frame.height - 1 - y;
            const uint8_t* row = frame.row(source);
            uint32_t* sum = m_sum.data() + size_t(y) * rowBytes;
            for (size_t i = 0; i < rowBytes; ++i)
                sum[i] += row[i];
        }
        // Frames used for a capture go out unchanged, including the last one.
        if (++m_captured < m_toCapture)
            return;
        m_width = frame.width;
        m_height = frame.height;
        m_frame.resize(m_sum.size());
        // Adding half the count rounds to nearest: a sum of 10 over 4 frames gives (10 + 2) / 4 =
        // 3. With at most 255 frames of 8-bit samples the sums stay far below the 32-bit limit.
        for (size_t i = 0; i < m_sum.size(); ++i)
            m_frame[i] = uint8_t((m_sum[i] + uint32_t(m_captured) / 2) / uint32_t(m_captured));
        m_toCapture = 0;
        m_sum.clear();
        m_gain.clear();
        return;
    }
    if (m_enabled)
        Correct(frame);
}

// Takes no lock itself; Apply calls it with m_mutex held. A frame whose size differs from the
// correction frame is left as it is.
void FieldCorrection::Correct(TesvikFrame& frame)
{
    if (frame.width != m_width || frame.height != m_height)
        return;
    const size_t rowBytes = size_t(frame.width) * 3;
    std::vector<float>& gain = m_gain;
    // The gains are built on first use and kept for later frames, so the division is not repeated
    // for each one.
    if (m_kind == Kind::Flat && gain.empty()) {
        // Each sample is brought to its channel's mean over the flat field.
        double mean[3] = {0, 0, 0};
        // The remainder by 3 picks the channel, which works because m_frame has no padding between
        // rows.
        for (size_t i = 0; i < m_frame.size(); ++i)
            mean[i % 3] += m_frame[i];
        const double pixels = double(m_width) * m_height;
        gain.resize(m_frame.size());
        // With a channel mean of 120, a sample of 100 gets gain 1.2 and lifts a live 200 to 240. A
        // sample of 0 counts as 1 to avoid dividing by zero.
        for (size_t i = 0; i < m_frame.size(); ++i)
            gain[i] = float(mean[i % 3] / pixels / std::max<uint8_t>(m_frame[i], 1));
    }
    for (int32_t y = 0; y < frame.height; ++y) {
        const int32_t target = frame.topDown ? y : frame.height - 1 - y;
        uint8_t* row = frame.pixels.data() + int64_t(target) * frame.stride;
        const size_t at = size_t(y) * rowBytes;
        if (m_kind == Kind::Dark) {
            // Clamped at 0: a live 30 less a dark 40 would otherwise wrap round to a bright 246.
            for (size_t i = 0; i < rowBytes; ++i)
                row[i] = uint8_t(std::max(0, int(row[i]) - int(m_frame[at + i])));
        } else {
            // The half rounds to nearest, and the cap comes before the narrowing, since a result
            // above 255 does not fit the byte.
            for (size_t i = 0; i < rowBytes; ++i)
                row[i] = uint8_t(std::min(255.0f, row[i] * gain[at + i] + 0.5f));
        }
    }
}

int32_t FieldCorrection::Import(const std::string& path, int32_t width, int32_t height)
{
    // A file that cannot be read is AccessDenied; one that is no whole bitmap (damaged, cut
    // short, another file altogether) Fail; a bitmap of another size or pixel format InvalidArg.
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in)
        return AccessDenied;
    uint8_t header[FileHeader + InfoHeader] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header))
        return FieldFail;
    const uint8_t* info = header + FileHeader;
    const uint32_t infoSize = Le32(info);
    const int32_t w = int32_t(Le32(info + 4));
    const int32_t rawHeight = int32_t(Le32(info + 8));
    const uint32_t planes = uint32_t(info[12]) | uint32_t(info[13]) << 8;
    const uint32_t bits = uint32_t(info[14]) | uint32_t(info[15]) << 8;
    const uint32_t compression = Le32(info + 16);
    const uint32_t offset = Le32(header + 10);
    // INT32_MIN is refused before std::abs, which cannot represent its positive value. Larger info
    // headers are accepted, as the pixels are found through the offset.
    if (header[0] != 'B' || header[1] != 'M' || infoSize < InfoHeader || planes != 1 || w <= 0 ||
        rawHeight == 0 || rawHeight == INT32_MIN || w > FieldMaxSide ||
        std::abs(rawHeight) > FieldMaxSide || offset < sizeof header)
        return FieldFail;
    const int32_t h = std::abs(rawHeight);
    if (bits != 24 || compression != 0 || w != width || h != height)
        return FieldInvalidArg;
    const int64_t stride = BmpStride(w);
    std::error_code error;
    const auto size = std::filesystem::file_size(std::filesystem::u8path(path), error);
    // Compares in 64 bits, before the row buffer is allocated, so a file cut short costs no large
    // allocation.
    if (error || uint64_t(offset) + uint64_t(stride) * h > size)
        return FieldFail;
    std::vector<uint8_t> rows(size_t(stride) * size_t(h));
    in.seekg(offset);
    if (!in.read(reinterpret_cast<char*>(rows.data()), std::streamsize(rows.size())))
        return FieldFail;
    const size_t rowBytes = size_t(w) * 3;
    std::vector<uint8_t> frame(rowBytes * size_t(h));
    for (int32_t y = 0; y < h; ++y) {
        // Rows are stored bottom first unless the height is negative.
        const int32_t stored = rawHeight > 0 ? h - 1 - y : y;
        std::memcpy(frame.data() + size_t(y) * rowBytes,
                    rows.data() + size_t(stored) * size_t(stride), rowBytes);
    }
    // The lock is taken after all file work, so Apply does not wait on the disk and a failed
    // import leaves the former frame in use.
    std::lock_guard lock(m_mutex);
    m_width = w;
    m_height = h;
    m_frame = std::move(frame);
    m_gain.clear();
    return FieldOk;
}

int32_t FieldCorrection::Export(const std::string& path) const
{
    std::vector<uint8_t> frame;
    int32_t w = 0, h = 0;
    {
        // The frame is copied under the lock and written after its release, so a slow disk does
        // not hold up Apply.
        std::lock_guard lock(m_mutex);
        if (m_frame.empty())
            return Unexpected;
        frame = m_frame;
        w = m_width;
        h = m_height;
    }
    const int64_t stride = BmpStride(w);
    const uint32_t imageBytes = uint32_t(stride * h);
    uint8_t header[FileHeader + InfoHeader] = {};
    header[0] = 'B';
    header[1] = 'M';
    Put32(header + 2, uint32_t(sizeof header) + imageBytes);
    Put32(header + 10, uint32_t(sizeof header));
    uint8_t* info = header + FileHeader;
    Put32(info, InfoHeader);
    Put32(info + 4, uint32_t(w));
    // A positive height declares the rows bottom first, which is why the loop below runs from the
    // last row up.
    Put32(info + 8, uint32_t(h));
    info[12] = 1;
    info[14] = 24;
    Put32(info + 20, imageBytes);
    // Written under a temporary name, then put in place, so a failed save leaves no half file.
    const std::filesystem::path target = std::filesystem::u8path(path);
    std::filesystem::path temporary = target;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return FieldFail;
        out.write(reinterpret_cast<const char*>(header), sizeof header);
        // Starts as zeros, and memcpy covers just the pixel bytes, so the padding at the end of
        // each row stays zero.
        std::vector<uint8_t> row(size_t(stride), 0);
        const size_t rowBytes = size_t(w) * 3;
        for (int32_t y = h - 1; y >= 0; --y) {
            std::memcpy(row.data(), frame.data() + size_t(y) * rowBytes, rowBytes);
            out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
        }
        // A failed write leaves the stream in error, so this one test covers the header and all
        // the rows.
        if (!out.flush()) {
            out.close();
            std::filesystem::remove(temporary);
            return FieldFail;
        }
    }
    std::error_code error;
    // By now the inner scope has closed the file, which Windows needs before it can be renamed. An
    // existing target is replaced.
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return FieldFail;
    }
    return FieldOk;
}
