// Checks of the compressed tiles of a tile-compressed FITS image: sizes, descriptors, GZIP streams.
#include "browser/files/FitsTiles.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int64_t kFloorBytes = int64_t(64) << 20;
constexpr int64_t kMaxRatio = 4096;

struct FitsTilesFileClose {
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

struct TileAxis {
    int64_t length = 0; // of the image
    int64_t tile = 0;   // of a tile; the last tile along the axis may be cut short
};

// The samples of the tile in that row of the table (0-based): tiles run along the first axis
// fastest.
int64_t TileSamples(const std::vector<TileAxis>& axes, int64_t row)
{
    int64_t samples = 1;
    for (const TileAxis& axis : axes) {
        const int64_t along = (axis.length + axis.tile - 1) / axis.tile;
        const int64_t at = row % along;
        row /= along;
        samples *= std::min(axis.tile, axis.length - at * axis.tile);
    }
    return samples;
}

} // namespace

bool RiceTileStaysInside(const std::vector<uint8_t>& tile, int64_t samples, int64_t blockSize,
                         int64_t bytesPerSample)
{
    // Bits of the block's code, the code of raw samples, and the bytes of the first sample.
    const int codeBits = bytesPerSample == 1 ? 3 : bytesPerSample == 2 ? 4 : 5;
    const int rawCode = bytesPerSample == 1 ? 6 : bytesPerSample == 2 ? 14 : 25;
    const size_t firstBytes = bytesPerSample == 1 ? 1 : bytesPerSample == 2 ? 2 : 4;
    const int rawBits = 1 << codeBits;
    size_t at = firstBytes;
    auto next = [&](uint32_t& byte) {
        if (at >= tile.size())
            return false;
        byte = tile[at++];
        return true;
    };
    // The bit buffer wraps at 32 bits exactly as the decoder's does.
    uint32_t bits = 0;
    uint32_t byte = 0;
    if (!next(bits))
        return false;
    int left = 8; // bits not yet used in the buffer
    // Takes bytes until no bits are owed.
    auto refill = [&] {
        for (; left < 0; left += 8) {
            if (!next(byte))
                return false;
            bits = (bits << 8) | byte;
        }
        return true;
    };
    for (int64_t i = 0; i < samples;) {
        left -= codeBits;
        if (!refill())
            return false;
        const int code = int(bits >> left) - 1;
        bits &= (1u << left) - 1;
        const int64_t end = std::min(samples, i + blockSize);
        if (code < 0) {
            i = end; // a block of equal samples
        } else if (code == rawCode) {
            for (; i < end; ++i) {
                for (int k = rawBits - left - 8; k >= 0; k -= 8)
                    if (!next(bits))
                        return false;
                if (left > 0) {
                    if (!next(byte))
                        return false;
                    bits = byte & ((1u << left) - 1);
                } else {
                    bits = 0;
                }
            }
        } else {
            for (; i < end; ++i) {
                while (bits == 0) {
                    left += 8;
                    if (!next(bits))
                        return false;
                }
                // The leading one of the unary part, then code bits more.
                left = std::bit_width(bits) - 1;
                bits ^= 1u << left;
                left -= code;
                if (!refill())
                    return false;
                bits &= (1u << left) - 1;
            }
        }
    }
    return true;
}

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

    // The image's axes and tiles; one tile counted at the widest sample (8 bytes) a tile may
    // hold. Without its card a tile is the first axis whole, then single rows and planes.
    int status = 0;
    long axisCount = 0;
    if (fits_read_key_lng(f, "ZNAXIS", &axisCount, nullptr, &status) || axisCount < 1 ||
        axisCount > 999)
        return false;
    std::vector<TileAxis> axes(static_cast<size_t>(axisCount));
    int64_t tileBytes = 8;
    for (size_t n = 0; n < axes.size(); ++n) {
        const std::string index = std::to_string(n + 1);
        long length = 0, tile = 0;
        if (fits_read_key_lng(f, ("ZNAXIS" + index).c_str(), &length, nullptr, &status) ||
            length <= 0)
            return false;
        if (fits_read_key_lng(f, ("ZTILE" + index).c_str(), &tile, nullptr, &status)) {
            status = 0;
            tile = n == 0 ? length : 1;
        }
        if (tile <= 0 || tileBytes > limit / tile)
            return false;
        tileBytes *= tile;
        axes[n] = {length, tile};
    }
    char method[FLEN_VALUE] = {};
    if (fits_read_key_str(f, "ZCMPTYPE", method, nullptr, &status))
        return false;
    const bool gzip = std::strncmp(method, "GZIP_", 5) == 0;
    const bool rice = std::strcmp(method, "RICE_1") == 0 || std::strcmp(method, "RICE_ONE") == 0;
    // The Rice decoder's block size and bytes per sample, as the library takes them.
    long blockSize = 32, bytesPerSample = 4;
    if (rice) {
        if (fits_read_key_lng(f, "ZVAL1", &blockSize, nullptr, &status))
            blockSize = 32;
        status = 0;
        if (fits_read_key_lng(f, "ZVAL2", &bytesPerSample, nullptr, &status))
            bytesPerSample = 4;
        status = 0;
        if (blockSize <= 0)
            return false;
    }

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
    std::unique_ptr<std::FILE, FitsTilesFileClose> file;
    if ((gzip || rice) && compressedColumn > 0) {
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
                std::fread(tile.data(), 1, tile.size(), file.get()) != tile.size())
                return false;
            if (gzip && !InflatesWithin(tile, tileBytes))
                return false;
            if (rice &&
                !RiceTileStaysInside(tile, TileSamples(axes, row - 1), blockSize, bytesPerSample))
                return false;
        }
    }
    return true;
}
