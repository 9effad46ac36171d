// Checks of the compressed tiles of a tile-compressed FITS image: sizes, descriptors, GZIP streams.
#include "browser/files/FitsTiles.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int64_t kFloorBytes = int64_t(64) << 20;
constexpr int64_t kMaxRatio = 4096;

struct FileClose {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

struct Inflater {
    z_stream stream{};
    bool open = false;
    ~Inflater()
    {
        if (open)
            inflateEnd(&stream);
    }
};

// True when the bytes are one complete GZIP (or zlib) stream whose output is
// at most limit bytes.
bool InflatesWithin(const std::vector<uint8_t>& input, int64_t limit)
{
    Inflater z;
    if (inflateInit2(&z.stream, 15 + 32) != Z_OK)
        return false;
    z.open = true;
    z.stream.next_in = const_cast<Bytef*>(input.data());
    z.stream.avail_in = uInt(input.size());
    uint8_t sink[16384];
    int64_t produced = 0;
    for (;;) {
        z.stream.next_out = sink;
        z.stream.avail_out = sizeof sink;
        const int result = inflate(&z.stream, Z_NO_FLUSH);
        produced += int64_t(sizeof sink - z.stream.avail_out);
        if (produced > limit)
            return false;
        if (result == Z_STREAM_END)
            return true;
        // Anything but progress (an error, or input used up before the end).
        if (result != Z_OK || (z.stream.avail_in == 0 && z.stream.avail_out != 0))
            return false;
    }
}

} // namespace

bool CompressedTilesAreSound(fitsfile* f, const std::string& path, int64_t imageBytes)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    const int64_t fileSize = st.st_size;
    const int64_t limit =
        std::max(kFloorBytes, std::min<int64_t>(fileSize, INT64_MAX / kMaxRatio) * kMaxRatio);
    if (imageBytes > limit)
        return false;

    // One tile, counted at the widest sample (8 bytes) a tile may hold.
    int status = 0;
    int64_t tileBytes = 8;
    for (const char* key : {"ZTILE1", "ZTILE2", "ZTILE3"}) {
        long length = 0;
        status = 0;
        if (fits_read_key_lng(f, key, &length, nullptr, &status) != 0)
            continue; // absent: a row, or one plane
        if (length <= 0 || tileBytes > limit / length)
            return false;
        tileBytes *= length;
    }
    if (tileBytes > limit)
        return false;
    char method[FLEN_VALUE] = {};
    status = 0;
    if (fits_read_key_str(f, "ZCMPTYPE", method, nullptr, &status))
        return false;
    const bool gzip = std::strncmp(method, "GZIP_", 5) == 0;

    LONGLONG headerStart = 0, dataStart = 0, dataEnd = 0;
    long rowBytes = 0, rows = 0, heapStart = 0;
    int columns = 0;
    if (fits_get_hduaddrll(f, &headerStart, &dataStart, &dataEnd, &status) ||
        fits_read_key_lng(f, "NAXIS1", &rowBytes, nullptr, &status) ||
        fits_get_num_rows(f, &rows, &status) || fits_get_num_cols(f, &columns, &status))
        return false;
    if (fits_read_key_lng(f, "THEAP", &heapStart, nullptr, &status)) {
        status = 0;
        heapStart = rowBytes * rows;
    }
    const int64_t dataBytes = std::min<int64_t>(dataEnd, fileSize) - dataStart;
    if (rowBytes < 0 || rows < 0 || heapStart < 0 || dataBytes < 0 || heapStart > dataBytes)
        return false;
    const int64_t heapBytes = dataBytes - heapStart;

    int compressedColumn = 0;
    char name[] = "COMPRESSED_DATA";
    if (fits_get_colnum(f, CASESEN, name, &compressedColumn, &status)) {
        status = 0;
        compressedColumn = 0;
    }
    std::unique_ptr<std::FILE, FileClose> file;
    if (gzip && compressedColumn > 0) {
        file.reset(std::fopen(path.c_str(), "rb"));
        if (!file)
            return false;
    }
    std::vector<uint8_t> tile;
    for (int column = 1; column <= columns; ++column) {
        int type = 0;
        long repeat = 0, width = 0;
        if (fits_get_coltype(f, column, &type, &repeat, &width, &status))
            return false;
        if (type >= 0)
            continue; // a fixed-width column: no heap data
        for (long row = 1; row <= rows; ++row) {
            LONGLONG count = 0, offset = 0;
            if (fits_read_descriptll(f, column, row, &count, &offset, &status))
                return false;
            if (count < 0 || offset < 0 || offset > heapBytes ||
                (width > 0 && count > (heapBytes - offset) / width))
                return false;
            if (!file || column != compressedColumn || count == 0)
                continue;
            tile.resize(size_t(count * std::max(width, 1L)));
            if (fseeko(file.get(), off_t(dataStart + heapStart + offset), SEEK_SET) != 0 ||
                std::fread(tile.data(), 1, tile.size(), file.get()) != tile.size() ||
                !InflatesWithin(tile, tileBytes))
                return false;
        }
    }
    return true;
}
