// ".tft" readers: variant dispatch, the plain variant and the image window's reader.
#include "platform/imgora/TftFile.h"

#include "image/TftFormat.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

using namespace tft;

namespace {

enum class Kind { Short, Plain, Jpeg, Compressed };

// Reads the first 14 bytes and leaves the file positioned behind them. Compressed is the fallback
// rather than a recognised signature, so any 14 bytes that match neither header end up there, and
// it is the bzip2 reader that refuses a file of some other kind.
Kind ReadDispatchHeader(std::FILE* f, uint8_t header[14])
{
    if (std::fread(header, 1, 14, f) != 14)
        return Kind::Short;
    if (IsBitmapFileHeader(header))
        return Kind::Plain;
    if (IsJpegVariantHeader(header))
        return Kind::Jpeg;
    return Kind::Compressed;
}

// The returned source keeps the bare pointer and does not own the file, so it must not outlive the
// FilePtr it came from. A count below size means the end of the file or a read error.
ByteSource FileSource(std::FILE* f)
{
    return [f](void* buffer, size_t size) { return std::fread(buffer, 1, size, f); };
}

// Bytes left between the file position and its end, or -1.
int64_t RemainingBytes(std::FILE* f)
{
    struct stat st {};
    const long pos = std::ftell(f);
    if (pos < 0 || fstat(fileno(f), &st) != 0)
        return -1;
    // A position at or past the end, which fseek permits, counts as nothing left.
    return st.st_size > pos ? int64_t(st.st_size) - pos : 0;
}

// The rest of the file for the controller's blob reader; too large a rest is
// handed over empty, which that reader rejects like a missing blob.
std::vector<uint8_t> ReadTrailer(std::FILE* f)
{
    // An unknown size (-1) and an empty rest both give an empty vector.
    const int64_t rest = RemainingBytes(f);
    std::vector<uint8_t> bytes;
    if (rest <= 0 || rest > int64_t(MaxTftMeasureBlobBytes))
        return bytes;
    bytes.resize(size_t(rest));
    // Trims the buffer to the bytes that really arrived, should the read come up short.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    return bytes;
}

std::u16string ErrorCodeText(int code)
{
    const std::string s = "Error code: " + std::to_string(code);
    return std::u16string(s.begin(), s.end());
}

} // namespace

PackedDibPtr ReadTftFile(const std::u16string& path)
{
    FilePtr f = OpenForReading(path);
    if (!f)
        return nullptr;
    uint8_t header[14];
    switch (ReadDispatchHeader(f.get(), header)) {
    case Kind::Short:
        return nullptr;
    case Kind::Jpeg:
        // The JPEG's length sits in header bytes 10 to 13 and its data begins at byte 14, where
        // the file now stands.
        return ReadTftJpeg(f.get(), ReadLe32(header + 10), 1);
    case Kind::Compressed:
        // The bzip2 stream starts at byte 0, so the 14 bytes already taken must be given back.
        std::rewind(f.get());
        return ReadTftCompressed(f.get());
    case Kind::Plain:
        break;
    }
    BitmapInfoHeader info{};
    if (std::fread(&info, 1, 40, f.get()) != 40)
        return nullptr;
    int64_t table = 0;
    int64_t n = 0;
    // Unlike the window's reader, this one does not compare the size stored in the file header, so
    // a file with a wrong size there can still give a picture.
    if (CheckInfoHeader(info, table, n) != InfoCheck::Ok)
        return nullptr;
    bool oom = false;
    return ReadDibBody(info, n, FileSource(f.get()), oom);
}

TftViewRead ReadTftForView(const std::u16string& path)
{
    TftViewRead r;
    // Moves r out, so each use must return at once and not touch r again.
    auto fail = [&r](std::u16string text) -> TftViewRead {
        r.image.reset();
        r.hasError = true;
        r.errorText = std::move(text);
        return std::move(r);
    };
    FilePtr f = OpenForReading(path);
    if (!f)
        return fail(ErrorCodeText(errno));
    uint8_t header[14];
    switch (ReadDispatchHeader(f.get(), header)) {
    case Kind::Short:
        // Tells a read error, reported with its code, from a file that merely has fewer than 14
        // bytes.
        return fail(std::ferror(f.get()) ? ErrorCodeText(errno) : std::u16string(kFailedToRead));
    case Kind::Compressed:
        // The compressed reader opens the path itself and starts at byte 0, so this handle is
        // closed first.
        f.reset();
        return ReadTftCompressedForView(path);
    case Kind::Jpeg: {
        const uint32_t length = ReadLe32(header + 10);
        r.variant = TftJpeg;
        r.image = ReadTftJpeg(f.get(), length, 0);
        if (!r.image)
            return r; // a failed JPEG variant leaves the text untouched
        f.reset();
        // The blob is read from a second opening of the file, behind the JPEG data.
        FilePtr again = OpenForReading(path);
        // With a length of 1000 the blob starts at byte 1014. If the reopening or the seek fails,
        // the picture is still returned, with no measurement bytes and measureReportsMissing left
        // false.
        if (again && std::fseek(again.get(), long(14 + int64_t(length)), SEEK_SET) == 0) {
            r.measureReportsMissing = true;
            r.measureBytes = ReadTrailer(again.get());
        }
        return r;
    }
    case Kind::Plain:
        break;
    }
    r.variant = TftPlain;
    BitmapInfoHeader info{};
    if (std::fread(&info, 1, 40, f.get()) != 40)
        return fail(kFailedToRead);
    int64_t table = 0;
    int64_t n = 0;
    const InfoCheck check = CheckInfoHeader(info, table, n);
    if (check != InfoCheck::Ok)
        return fail(InfoCheckText(check));
    // The 54 is the 14-byte file header plus the 40-byte info header: for n = 1000 the stored size
    // must be exactly 1054. The blob behind the pixels is not counted in it.
    if (int64_t(ReadLe32(header + 2)) != n + 54)
        return fail(kInvalidSize);
    bool oom = false;
    r.image = ReadDibBody(info, n, FileSource(f.get()), oom);
    if (!r.image)
        return fail(oom ? kLowMemory : kFailedToRead);
    r.measureReportsMissing = true;
    // Continues from where the picture's read stopped, so nothing may move the file position in
    // between.
    r.measureBytes = ReadTrailer(f.get());
    return r;
}
