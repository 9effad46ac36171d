// ".tft" compressed variant: one bzip2 stream holding a bitmap file and a measurement blob.
#include "platform/imgora/TftFile.h"

#include "image/TftFormat.h"

#include <bzlib.h>

#include <cerrno>
#include <cstring>

using namespace tft;

namespace {

// Owns one bzip2 reader over an open file; reads stop for good at the end
// of the stream or at the first error.
class BzReader {
public:
    explicit BzReader(std::FILE* f)
    {
        int err = BZ_OK;
        bz_ = BZ2_bzReadOpen(&err, f, 0, 0, nullptr, 0);
        if (err != BZ_OK) {
            if (bz_)
                BZ2_bzReadClose(&err, bz_);
            bz_ = nullptr;
        }
    }
    ~BzReader()
    {
        if (bz_) {
            int err = BZ_OK;
            BZ2_bzReadClose(&err, bz_);
        }
    }
    BzReader(const BzReader&) = delete;
    BzReader& operator=(const BzReader&) = delete;

    bool ok() const { return bz_ != nullptr; }
    // A read failed: the data failed its check, ended before the stream's end, or is no
    // compressed stream at all.
    bool failed() const { return failed_; }
    // The failure was in a compressed stream (a failed check or a stream cut short), not a
    // file that is no such stream.
    bool damaged() const { return error_ == BZ_DATA_ERROR || error_ == BZ_UNEXPECTED_EOF; }

    // Up to size bytes; 0 at the end of the stream or after an error.
    size_t Read(void* buffer, size_t size)
    {
        if (!bz_ || done_ || size == 0)
            return 0;
        size_t total = 0;
        while (total < size && !done_) {
            const int want = int(std::min<size_t>(size - total, 1 << 30));
            int err = BZ_OK;
            const int got = BZ2_bzRead(&err, bz_, static_cast<uint8_t*>(buffer) + total, want);
            if (err != BZ_OK && err != BZ_STREAM_END) {
                done_ = true;
                failed_ = true;
                error_ = err;
                break;
            }
            if (got > 0)
                total += size_t(got);
            if (err == BZ_STREAM_END)
                done_ = true;
        }
        return total;
    }

    bool ReadExactly(void* buffer, size_t size) { return Read(buffer, size) == size; }

    // Reads on to the stream's end, so that its last check is made; false when it fails.
    bool ReadToEnd()
    {
        uint8_t rest[4096];
        while (Read(rest, sizeof rest) > 0) {
        }
        return !failed_;
    }

private:
    BZFILE* bz_ = nullptr;
    bool done_ = false;
    bool failed_ = false;
    int error_ = BZ_OK;
};

struct Decoded {
    PackedDibPtr image;
    const char16_t* error = nullptr;
};

Decoded DecodeImage(BzReader& bz, bool checkFileSize)
{
    Decoded d;
    uint8_t header[14];
    if (!bz.ReadExactly(header, 14)) {
        d.error = bz.damaged() ? kDamagedData : kFailedToRead;
        return d;
    }
    if (!IsBitmapFileHeader(header)) {
        d.error = kBadSyntax;
        return d;
    }
    BitmapInfoHeader info{};
    if (!bz.ReadExactly(&info, 40)) {
        d.error = bz.damaged() ? kDamagedData : kFailedToRead;
        return d;
    }
    int64_t table = 0;
    int64_t n = 0;
    const InfoCheck check = CheckInfoHeader(info, table, n);
    if (check != InfoCheck::Ok) {
        d.error = InfoCheckText(check);
        return d;
    }
    if (checkFileSize && int64_t(ReadLe32(header + 2)) != n + 54) {
        d.error = kInvalidSize;
        return d;
    }
    bool oom = false;
    d.image = ReadDibBody(
        info, n, [&bz](void* b, size_t s) { return bz.Read(b, s); }, oom);
    if (!d.image)
        d.error = oom ? kLowMemory : bz.damaged() ? kDamagedData : kFailedToRead;
    return d;
}

} // namespace

PackedDibPtr ReadTftCompressed(std::FILE* file)
{
    BzReader bz(file);
    if (!bz.ok())
        return nullptr;
    return DecodeImage(bz, false).image;
}

TftViewRead ReadTftCompressedForView(const std::u16string& path)
{
    TftViewRead r;
    r.variant = TftCompressed;
    FilePtr f = OpenForReading(path);
    if (!f) {
        const char* text = std::strerror(errno);
        r.hasError = true;
        r.errorText.assign(text, text + std::strlen(text));
        return r;
    }
    BzReader bz(f.get());
    if (!bz.ok())
        return r; // the reader's own allocation failed: no message
    Decoded d = DecodeImage(bz, true);
    if (!d.image) {
        r.hasError = true;
        r.errorText = d.error;
        return r;
    }
    r.image = std::move(d.image);
    // The optional length-prefixed blob, as far as it arrives; then the stream is read to its
    // end, since its last check comes only there.
    uint8_t lengthBytes[4];
    std::vector<uint8_t> blob;
    if (bz.ReadExactly(lengthBytes, 4)) {
        const uint32_t length = ReadLe32(lengthBytes);
        if (length > MaxTftMeasureBlobBytes) {
            r.measureDamaged = true;
        } else {
            uint8_t chunk[64 * 1024];
            while (blob.size() < length) {
                const size_t want = std::min<size_t>(sizeof chunk, length - blob.size());
                const size_t got = bz.Read(chunk, want);
                if (got == 0)
                    break;
                blob.insert(blob.end(), chunk, chunk + got);
            }
            r.measureDamaged = blob.size() < length;
        }
    }
    if (!bz.ReadToEnd()) {
        // Bytes handed out before a failed check cannot be trusted: the measurements are not
        // read, and the window says that the picture may be damaged.
        r.streamDamaged = true;
        r.measureDamaged = false;
        return r;
    }
    r.measureBytes = std::move(blob);
    return r;
}
