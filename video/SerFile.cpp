// SER video files: header check, frame reading and deleting a frame from the file.
#include "video/SerFile.h"

#include "video/BayerPattern.h"
#include "video/SdkDeBayer.h"
#include "video/SerRows.h"
#include "platform/win/FileNameText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t kHeaderBytes = 178;

std::string Narrow(const std::u16string& path)
{
    return EncodeFileName(path);
}

// Reads exactly size bytes at offset; false on error or end of file.
bool ReadAt(int fd, void* buffer, size_t size, int64_t offset)
{
    auto* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t got = ::pread(fd, p, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        size -= size_t(got);
        offset += got;
    }
    return true;
}

bool WriteAll(int fd, const void* buffer, size_t size)
{
    auto* p = static_cast<const uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t put = ::write(fd, p, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        size -= size_t(put);
    }
    return true;
}

// The SDK code for a ColorID; rows reach the SDK bottom row first, so the
// pattern's phase depends on the height's parity.
uint32_t ConversionCode(int32_t colorId, int32_t height)
{
    switch (colorId) {
    case 0:
        return FourccMono;
    case 8:
        return SdkFourccForFilePattern("RGGB", height);
    case 9:
        return SdkFourccForFilePattern("GRBG", height);
    case 10:
        return SdkFourccForFilePattern("GBRG", height);
    case 11:
        return SdkFourccForFilePattern("BGGR", height);
    default:
        return 0;
    }
}

// Frames are tens of megabytes written once: large pages spare most of the
// page faults of touching a fresh block.
void AdviseHugePages(void* p, size_t size)
{
    constexpr uintptr_t huge = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + size) & ~(huge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// A 24- or 48-bit block whose rows the caller fills completely (padding
// included): a handed-back frame of the same size when there is one.
PackedDibPtr FrameBlock(SerFile& ser, int32_t width, int32_t height, int bitCount)
{
    const int64_t size = DibBlockSize(width, height, bitCount);
    if (size < 0)
        return nullptr;
    PackedDibPtr dib;
    if (!ser.spareFrames.empty()) {
        dib = std::move(ser.spareFrames.back());
        ser.spareFrames.pop_back();
    } else {
        dib.reset(static_cast<PackedDib*>(std::malloc(size_t(size))));
        if (!dib)
            return nullptr;
        AdviseHugePages(dib.get(), size_t(size));
    }
    BitmapInfoHeader& hd = dib->header;
    hd = BitmapInfoHeader{};
    hd.biSize = 40;
    hd.biWidth = width;
    hd.biHeight = height;
    hd.biPlanes = 1;
    hd.biBitCount = uint16_t(bitCount);
    hd.biCompression = BI_RGB;
    hd.biSizeImage = uint32_t(DibStride(width, bitCount) * height);
    return dib;
}

// Rows read per call: enough to keep the calls few, few enough that the rows
// are still in the cache when they are converted.
int64_t ChunkRows(int64_t rowBytes)
{
    constexpr int64_t chunkBytes = 256 << 10;
    return std::max<int64_t>(1, chunkBytes / std::max<int64_t>(rowBytes, 1));
}

bool EnsureScratch(SerFile& ser, size_t bytes)
{
    if (ser.scratchBytes == bytes)
        return true;
    ser.scratchBytes = 0;
    ser.scratch.reset(static_cast<uint8_t*>(std::malloc(bytes)));
    if (!ser.scratch)
        return false;
    ser.scratchBytes = bytes;
    AdviseHugePages(ser.scratch.get(), bytes);
    return true;
}

// Mono frames: read a band of rows at a time and spread each sample into the
// three channels, the file's top row into the block's last row.
bool ReadMonoFrame(SerFile& ser, int64_t offset, PackedDib* dib, bool deep, bool swap)
{
    const int64_t w = dib->header.biWidth;
    const int64_t rows = dib->header.biHeight;
    const int64_t inBytes = w * (deep ? 2 : 1);
    const int64_t outBytes = w * (deep ? 6 : 3);
    const int64_t stride = DibStride(w, deep ? 48 : 24);
    const int64_t band = std::min(rows, ChunkRows(inBytes));
    if (!EnsureScratch(ser, size_t(band * inBytes)))
        return false;
    uint8_t* raw = ser.scratch.get();
    for (int64_t y0 = 0; y0 < rows; y0 += band) {
        const int64_t n = std::min(band, rows - y0);
        if (!ReadAt(ser.handle.get(), raw, size_t(n * inBytes), offset + y0 * inBytes))
            return false;
        for (int64_t i = 0; i < n; ++i) {
            uint8_t* out = DibStoredRow(dib, rows - 1 - (y0 + i));
            if (deep)
                SerMonoRow16(raw + i * inBytes, out, w, swap);
            else
                SerMonoRow8(raw + i * inBytes, out, w);
            std::memset(out + outBytes, 0, size_t(stride - outBytes));
        }
    }
    return true;
}

// Bayer frames: the whole plane bottom row first, as the conversion takes it,
// with swapped samples put right. Each band is read into its turned place
// and turned there while it is still in the cache.
bool ReadBayerPlane(SerFile& ser, int64_t offset, int64_t rows, int64_t rowBytes, bool swap)
{
    if (!EnsureScratch(ser, size_t(rows * rowBytes)))
        return false;
    uint8_t* raw = ser.scratch.get();
    const int64_t band = std::min(rows, ChunkRows(rowBytes));
    std::vector<uint8_t> tmp(static_cast<size_t>(rowBytes));
    auto put = [&](const uint8_t* from, uint8_t* to) {
        if (swap)
            SerSwapRow16(from, to, rowBytes / 2);
        else if (from != to)
            std::memcpy(to, from, size_t(rowBytes));
    };
    for (int64_t y0 = 0; y0 < rows; y0 += band) {
        const int64_t n = std::min(band, rows - y0);
        uint8_t* block = raw + (rows - y0 - n) * rowBytes;
        if (!ReadAt(ser.handle.get(), block, size_t(n * rowBytes), offset + y0 * rowBytes))
            return false;
        for (int64_t i = 0; i < n / 2; ++i) {
            uint8_t* a = block + i * rowBytes;
            uint8_t* b = block + (n - 1 - i) * rowBytes;
            std::memcpy(tmp.data(), a, size_t(rowBytes));
            put(b, a);
            put(tmp.data(), b);
        }
        if (n % 2 == 1)
            put(block + (n / 2) * rowBytes, block + (n / 2) * rowBytes);
    }
    return true;
}

} // namespace

SerHandle& SerHandle::operator=(SerHandle&& o) noexcept
{
    if (this != &o) {
        reset(o.fd_);
        o.fd_ = -1;
    }
    return *this;
}

void SerHandle::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

int SerSampleBytes(const SerHeader& h)
{
    return h.pixelDepthPerPlane <= 8 ? 1 : 2;
}

int64_t SerFrameBytes(const SerHeader& h)
{
    return int64_t(h.imageWidth) * h.imageHeight * SerSampleBytes(h);
}

int SerOpen(const std::u16string& path, SerFile& ser)
{
    ser = SerFile{};
    int fd = -1;
    try {
        fd = ::open(Narrow(path).c_str(), O_RDWR | O_CLOEXEC);
    } catch (const std::exception&) {
        return -1;
    }
    if (fd < 0)
        return -1;
    SerHandle handle(fd);
    // No sharing: a second opener (another window, a recorder) is refused.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return -1;
    SerHeader h{};
    if (!ReadAt(fd, &h, sizeof h, 0) || std::memcmp(h.fileId, "LUCAM-RECORDER", 14) != 0)
        return -2;
    if (h.imageWidth < 8 || h.imageWidth > 8192 || h.imageHeight < 8 || h.imageHeight > 8192 ||
        h.frameCount == 0 || h.pixelDepthPerPlane < 1 || h.pixelDepthPerPlane > 16)
        return -2;
    if (h.colorId != 0 && (h.colorId < 8 || h.colorId > 11))
        return -3;
    // A negative count cannot be held by any file.
    if (h.frameCount < 0)
        return -2;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < kHeaderBytes + SerFrameBytes(h) * h.frameCount)
        return -2;
    ser.handle = std::move(handle);
    ser.header = h;
    ser.path = path;
    return 0;
}

PackedDibPtr SerReadFrame(SerFile& ser, int32_t move)
{
    if (!ser.handle)
        return nullptr;
    const SerHeader& h = ser.header;
    if (move == SerMoveFirst)
        ser.currentFrame = 0;
    else if (move == SerMoveNext)
        ser.currentFrame = ser.currentFrame == INT32_MAX ? INT32_MAX : ser.currentFrame + 1;
    else if (move == SerMovePrevious)
        ser.currentFrame = ser.currentFrame == INT32_MIN ? INT32_MIN : ser.currentFrame - 1;
    else if (move < 0)
        ser.currentFrame = ~move;
    if (ser.currentFrame < 0)
        ser.currentFrame = 0;
    if (ser.currentFrame >= h.frameCount)
        ser.currentFrame = h.frameCount - 1;
    if (h.frameCount <= 0)
        return nullptr; // every frame was deleted

    const int64_t frameBytes = SerFrameBytes(h);
    const int64_t offset = kHeaderBytes + int64_t(ser.currentFrame) * frameBytes;
    const bool deep = h.pixelDepthPerPlane > 8;
    const int storageBits = deep ? 48 : 24;
    PackedDibPtr dib = FrameBlock(ser, h.imageWidth, h.imageHeight, storageBits);
    if (!dib)
        return nullptr;
    // A non-zero LittleEndian field marks samples stored high byte first.
    const bool swap = deep && h.littleEndian != 0;
    if (h.colorId == 0) {
        if (!ReadMonoFrame(ser, offset, dib.get(), deep, swap))
            return nullptr;
    } else {
        if (!ReadBayerPlane(ser, offset, h.imageHeight, int64_t(h.imageWidth) * SerSampleBytes(h),
                            swap))
            return nullptr;
        ConvertRawPlane(ConversionCode(h.colorId, h.imageHeight), h.imageWidth, h.imageHeight,
                        ser.scratch.get(), DibBits(dib.get()), h.pixelDepthPerPlane, storageBits);
    }
    // Deep colour: three samples of the file's depth (27 to 48 bits), left
    // unscaled; the display scales by that depth.
    dib->header.biBitCount = uint16_t(deep ? 3 * h.pixelDepthPerPlane : 24);
    return dib;
}

void SerRecycleFrame(SerFile& ser, PackedDibPtr frame)
{
    // Two spares: the one being filled and the one the viewer just gave up.
    constexpr size_t kSpares = 2;
    if (!frame || ser.spareFrames.size() >= kSpares)
        return;
    const BitmapInfoHeader& h = frame->header;
    const bool deep = ser.header.pixelDepthPerPlane > 8;
    const int bits = deep ? 48 : 24;
    const int shown = deep ? 3 * ser.header.pixelDepthPerPlane : 24;
    if (h.biSize != 40 || h.biWidth != ser.header.imageWidth ||
        h.biHeight != ser.header.imageHeight || (h.biBitCount != bits && h.biBitCount != shown) ||
        h.biCompression != BI_RGB || h.biClrUsed != 0)
        return;
    ser.spareFrames.push_back(std::move(frame));
}

SerDeleteResult SerDeleteCurrentFrame(SerFile& ser)
{
    if (!ser.handle || ser.header.frameCount <= 0)
        return SerDeleteResult::Failed;
    // A file of no frames is refused by every reader (this one included), so
    // the last frame stays.
    if (ser.header.frameCount == 1)
        return SerDeleteResult::OnlyFrame;
    const int fd = ser.handle.get();
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return SerDeleteResult::Failed;
    const int64_t size = st.st_size;
    const int64_t frameBytes = SerFrameBytes(ser.header);
    const int64_t frames = ser.header.frameCount;
    const int64_t current = std::clamp<int64_t>(ser.currentFrame, 0, frames - 1);
    const int64_t start = kHeaderBytes + current * frameBytes;
    const int64_t framesEnd = kHeaderBytes + frames * frameBytes;
    if (start >= size || framesEnd > size)
        return SerDeleteResult::Failed;
    // The time-stamp trailer: one 64-bit stamp per frame right behind the
    // frames. Fewer bytes there are no trailer and move down as they are.
    const bool trailer = size - framesEnd >= 8 * frames;
    const int64_t stamp = framesEnd + 8 * current;

    // The new file is built beside the old one: header, the frames before
    // the current one, those behind it, and the trailer without its stamp.
    std::string target;
    try {
        target = Narrow(ser.path);
    } catch (const std::exception&) {
        return SerDeleteResult::Failed;
    }
    std::string tempName = target + ".XXXXXX";
    SerHandle temp(::mkstemp(tempName.data()));
    if (!temp)
        return SerDeleteResult::Failed;
    struct Unlink {
        std::string* name;
        ~Unlink()
        {
            if (name)
                ::unlink(name->c_str());
        }
    } unlinkTemp{&tempName};
    ::fchmod(temp.get(), st.st_mode & 07777);

    SerHeader header = ser.header;
    header.frameCount -= 1;
    if (!WriteAll(temp.get(), &header, sizeof header))
        return SerDeleteResult::Failed;
    std::vector<uint8_t> buffer(size_t(std::min<int64_t>(frameBytes, 8 << 20)));
    auto copyRange = [&](int64_t from, int64_t to) {
        for (int64_t at = from; at < to;) {
            const size_t n = size_t(std::min<int64_t>(int64_t(buffer.size()), to - at));
            if (!ReadAt(fd, buffer.data(), n, at) || !WriteAll(temp.get(), buffer.data(), n))
                return false;
            at += int64_t(n);
        }
        return true;
    };
    bool copied = copyRange(kHeaderBytes, start);
    if (trailer)
        copied = copied && copyRange(start + frameBytes, stamp) && copyRange(stamp + 8, size);
    else
        copied = copied && copyRange(start + frameBytes, size);
    if (!copied)
        return SerDeleteResult::Failed;
    if (::fsync(temp.get()) != 0 || ::flock(temp.get(), LOCK_EX | LOCK_NB) != 0)
        return SerDeleteResult::Failed;
    if (::rename(tempName.c_str(), target.c_str()) != 0)
        return SerDeleteResult::Failed;
    unlinkTemp.name = nullptr;

    ser.handle = std::move(temp);
    ser.header = header;
    // Frames or a trailer followed: step back so that "next" shows the frame
    // that moved into this place.
    if (start + frameBytes < size)
        ser.currentFrame = int32_t(current - 1);
    return SerDeleteResult::Deleted;
}

const char* SerDeleteMessageKey(SerDeleteResult result)
{
    switch (result) {
    case SerDeleteResult::OnlyFrame:
        return "ids_serdeletelast";
    case SerDeleteResult::Failed:
        return "ids_serdeletefailed";
    case SerDeleteResult::Deleted:
        break;
    }
    return nullptr;
}

PackedDibPtr SerLoadFirstFrame(const std::u16string& path)
{
    SerFile ser;
    if (SerOpen(path, ser) < 0)
        return nullptr;
    return SerReadFrame(ser, SerMoveFirst);
}
