// FITS writing: displayed images as one or three planes and raw camera frames, top row first.
#include "browser/files/FitsFile.h"

#include "browser/files/FitsHeader.h"
#include "platform/imgora/Imgora.h"
#include "video/BayerPattern.h"
#include "platform/win/FileNameText.h"

#include <fitsio.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The new file is written in a folder of its own made beside the target (mode 0700, so no other
// user can put a name in it while the library creates the file there), reaches the disk, gets
// the permissions of the file it replaces, and is renamed over the target; the old file stays
// whole until then, and a failure leaves neither file nor folder behind. The name is a plain
// disk file name for the library: no extended-name syntax applies.
class FitsTarget {
public:
    // The order matters: the library must let go of the file before it is unlinked, and rmdir
    // succeeds only on an empty folder. After a successful Finish, file_ is null and temp_ is
    // empty, so only the folder is left to remove.
    ~FitsTarget()
    {
        if (file_) {
            int status = 0;
            fits_close_file(file_, &status);
        }
        if (!temp_.empty())
            ::unlink(temp_.c_str());
        if (!folder_.empty())
            ::rmdir(folder_.c_str());
    }

    // Returns 0 or a CFITSIO status. For "/a/m.fits" the data goes to "/a/.m.fits.XXXXXX/m.fits",
    // with the six X replaced by mkdtemp. Being beside the target keeps both names on one file
    // system, which rename needs.
    int Create(const std::u16string& path)
    {
        target_ = EncodeFileName(path);
        const std::filesystem::path t(target_);
        std::string pattern =
            (t.parent_path() / ("." + t.filename().string() + ".XXXXXX")).string();
        // mkdtemp rewrites the X characters in place. The name goes into folder_ only after
        // success, so the destructor never tries to remove a folder that was not made.
        if (!::mkdtemp(pattern.data()))
            return FILE_NOT_CREATED;
        folder_ = pattern;
        temp_ = folder_ + "/" + t.filename().string();
        int status = 0;
        if (fits_create_diskfile(&file_, temp_.c_str(), &status) != 0) {
            // A null handle keeps the destructor from closing a file that was never opened; it
            // still removes the folder.
            file_ = nullptr;
            return status;
        }
        return 0;
    }

    // The handle stays owned by this object and is usable only between a successful Create and
    // Finish.
    fitsfile* get() const { return file_; }

    // Closes the file and, when everything succeeded, moves it into place.
    int Finish(int status)
    {
        // The close gets a status of its own, so an earlier write error is the one reported and a
        // close error counts only when the writes went well.
        int closeStatus = 0;
        fits_close_file(file_, &closeStatus);
        file_ = nullptr;
        fits_clear_errmsg();
        if (status != 0)
            return status;
        if (closeStatus != 0)
            return closeStatus;
        struct stat old {};
        // The mask keeps the permission bits and the set-id and sticky bits of an existing target;
        // a new file gets 0644.
        const mode_t mode = ::stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
        const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return FILE_NOT_OPENED;
        // The data must be on the disk before the rename, or a crash could leave the target name
        // on an incomplete file.
        const bool settled = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
        ::close(fd);
        if (!settled)
            return WRITE_ERROR;
        if (std::rename(temp_.c_str(), target_.c_str()) != 0)
            return FILE_NOT_CREATED;
        // The temporary name no longer exists after the rename, so the destructor must not unlink
        // it.
        temp_.clear();
        return 0;
    }

private:
    fitsfile* file_ = nullptr;
    std::string target_;
    std::string folder_;
    std::string temp_;
};

// Must run before fits_create_img, because the library applies the chosen type when it creates the
// image. A value other than none, Rice or Hcompress selects GZIP_1.
void SetCompression(fitsfile* f, int32_t compression, int* status)
{
    if (compression == FitsNoCompression)
        return;
    int type = GZIP_1;
    if (compression == FitsRice)
        type = RICE_1;
    else if (compression == FitsHcompress)
        type = HCOMPRESS_1;
    fits_set_compression_type(f, type, status);
}

// Writes one plane whose memory rows are bottom-up: the last row goes first.
// Readers disagree on which row of a FITS array is on top unless the file says so: ours
// always store the top row first.
void WriteTopDownRowOrder(fitsfile* f, int* status)
{
    // The const_cast is there only because fits_write_key takes a non-const pointer.
    fits_write_key(f, TSTRING, "ROWORDER", const_cast<char*>("TOP-DOWN"), "Order of the rows",
                   status);
}

// Copies the whole plane in reverse row order and writes it in one call. Rows are read as tightly
// packed: width 5 with TUSHORT means 10 bytes from one row to the next.
int WriteFitsRowsReversed(fitsfile* f, int dataType, int64_t width, int64_t height,
                          const void* samples, int* status)
{
    const size_t sampleBytes = dataType == TBYTE ? 1 : 2;
    const size_t rowBytes = size_t(width) * sampleBytes;
    std::vector<uint8_t> rows;
    try {
        rows.resize(rowBytes * size_t(height));
    } catch (const std::bad_alloc&) {
        return *status = MEMORY_ALLOCATION;
    }
    for (int64_t y = 0; y < height; ++y)
        std::memcpy(rows.data() + size_t(y) * rowBytes,
                    static_cast<const uint8_t*>(samples) + size_t(height - 1 - y) * rowBytes,
                    rowBytes);
    // The library counts pixels from 1, so 1 is the first sample of the image.
    return fits_write_img(f, dataType, 1, LONGLONG(width) * height, rows.data(), status);
}

} // namespace

int32_t SaveFitsBayer(const std::u16string& path, const RawFrame* frame, bool withMetadata,
                      const FitsHeaderValues& values, int32_t compression, bool stretch)
{
    if (!frame)
        return NULL_INPUT_PTR;
    const BitmapInfoHeader& h = frame->header;
    const int bits = h.biBitCount;
    // Rejected before a file is created, so bad dimensions leave the disk untouched.
    if (h.biWidth <= 0 || h.biHeight <= 0 || bits < 1 || bits > 16)
        return BAD_DIMEN;
    const int64_t width = h.biWidth;
    const int64_t height = h.biHeight;
    // Depths of 1 to 8 bits take one byte per sample, 9 to 16 bits take two.
    const bool deep = bits > 8;
    const int dataType = deep ? TUSHORT : TBYTE;
    // The samples start right behind the 40-byte bitmap header.
    const void* samples = reinterpret_cast<const uint8_t*>(frame) + 40;

    // One copy serves the whole save, so edits made to the list meanwhile cannot mix into this
    // header.
    const MetadataList metadata = MetadataListSnapshot();
    FitsTarget target;
    if (int status = target.Create(path))
        return status;
    fitsfile* f = target.get();
    int status = 0;
    SetCompression(f, compression, &status);
    long axes[2] = {long(width), long(height)};
    // FITS has no unsigned 16-bit type; USHORT_IMG makes the library store signed values with a
    // BZERO offset of 32768.
    fits_create_img(f, deep ? USHORT_IMG : BYTE_IMG, 2, axes, &status);

    std::vector<uint16_t> stretched;
    // Shifts samples up to fill 16 bits: for 12 bits the shift is 4, so 4095 becomes 65520. At 16
    // bits there is nothing to shift, and samples of up to 8 bits stay bytes.
    if (status == 0 && stretch && bits >= 9 && bits <= 15) {
        try {
            stretched.resize(size_t(width * height));
        } catch (const std::bad_alloc&) {
            // Finish closes the file and hands this status back without touching the target.
            return target.Finish(MEMORY_ALLOCATION);
        }
        const auto* in = static_cast<const uint8_t*>(samples);
        for (size_t i = 0; i < stretched.size(); ++i) {
            uint16_t v;
            // memcpy reads the sample without asking for 2-byte alignment of the source.
            std::memcpy(&v, in + 2 * i, 2);
            stretched[i] = uint16_t(v << (16 - bits));
        }
        samples = stretched.data();
    }
    if (status == 0)
        WriteFitsRowsReversed(f, dataType, width, height, samples, &status);
    if (status == 0)
        WriteTopDownRowOrder(f, &status);
    if (status == 0)
        WriteFitsHeader(f, withMetadata, values, metadata);

    const std::string pattern = FilePatternForSdkFourcc(h.biCompression, height);
    // CFITSIO calls do nothing when status already holds an error, so the key writes below need no
    // checks. The pattern is read as a 2x2 cell, row by row: "GRBG" has R at index 1, giving X 1
    // and Y 0, while "GBRG" has it at index 2, giving X 0 and Y 1.
    if (!pattern.empty()) {
        // The offsets say where the red site sits in the file's pattern.
        const unsigned offX = pattern[0] == 'R' || pattern[2] == 'R' ? 0 : 1;
        const unsigned offY = pattern[0] == 'R' || pattern[1] == 'R' ? 0 : 1;
        fits_write_key(f, TSTRING, "COLORTYP", const_cast<char*>(pattern.c_str()), "Bayer mosaic",
                       &status);
        fits_write_key(f, TSTRING, "BAYERPAT", const_cast<char*>(pattern.c_str()), "Bayer pattern",
                       &status);
        fits_write_key(f, TUINT, "BAYOFFX", const_cast<unsigned*>(&offX), "Bayer offset X",
                       &status);
        fits_write_key(f, TUINT, "BAYOFFY", const_cast<unsigned*>(&offY), "Bayer offset Y",
                       &status);
    }
    // Unstretched samples sit in the low bits of a 16-bit word, so the real depth is recorded;
    // after stretching, the samples span the word and the key is left out.
    if (bits >= 9 && bits <= 15 && !stretch) {
        unsigned depth = unsigned(bits);
        fits_write_key(f, TUINT, "BITDEPTH", &depth, "Bit Depth", &status);
    }
    return target.Finish(status);
}

// Colour pixels are split into three planes, red, green and blue; an 8-bit grey image becomes a
// single plane. Unsupported formats and bad sizes return before a file is created.
int32_t SaveFitsImage(const std::u16string& path, const PackedDib* image, bool withMetadata,
                      const FitsHeaderValues& values, int32_t compression, bool stretch,
                      bool greyAsOnePlane)
{
    if (!image)
        return NULL_INPUT_PTR;
    const int bits = image->header.biBitCount;
    // A colour image that holds only grey can be saved as one plane through SaveFitsBayer. If the
    // conversion gives null, the normal three-plane path below takes over.
    if (greyAsOnePlane && bits % 3 == 0 && (bits == 24 || IsDeepColorDib(image)) &&
        imgora_checkgreyscale(image)) {
        if (PackedDib* grey = imgora_convertgreyscale(image, 0)) {
            // SaveFitsBayer derives its Bayer keywords from this field, so the mono code has to be
            // set before the call.
            grey->header.biCompression = FourccMono;
            const int32_t result = SaveFitsBayer(path, reinterpret_cast<const RawFrame*>(grey),
                                                 withMetadata, values, compression, stretch);
            Imgora_Free(grey);
            return result;
        }
    }
    const bool deep = IsDeepColorDib(image);
    const bool grey8 = bits == 8 && IsGreyDib(image);
    if (!deep && bits != 24 && !grey8)
        return FitsNotImplemented;
    const int64_t width = image->header.biWidth;
    const int64_t height = image->header.biHeight;
    if (width <= 0 || height <= 0)
        return BAD_DIMEN;
    const int planes = grey8 ? 1 : 3;
    const size_t sampleBytes = deep ? 2 : 1;
    const size_t planeSamples = size_t(width) * size_t(height);
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(planeSamples * planes * sampleBytes);
    } catch (const std::bad_alloc&) {
        return MEMORY_ALLOCATION;
    }
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = DibStoredRow(image, height - 1 - y); // top row first
        for (int64_t x = 0; x < width; ++x) {
            for (int p = 0; p < planes; ++p) {
                // Plane 1 red (third sample of a pixel), 2 green, 3 blue.
                const size_t from = planes == 1 ? size_t(x) : size_t(x) * 3 + size_t(2 - p);
                // For a 4x2 colour image, pixel x=1, y=0 has its red sample at index 1*3+2 = 5 of
                // the row and it goes to index 1; its blue sample, index 3, goes to 2*8+1 = 17.
                // Both indexes count samples and are scaled to bytes in the copy.
                const size_t to = size_t(p) * planeSamples + size_t(y) * size_t(width) + size_t(x);
                std::memcpy(buffer.data() + to * sampleBytes, row + from * sampleBytes,
                            sampleBytes);
            }
        }
    }

    const MetadataList metadata = MetadataListSnapshot();
    FitsTarget target;
    if (int status = target.Create(path))
        return status;
    fitsfile* f = target.get();
    int status = 0;
    SetCompression(f, compression, &status);
    long axes[3] = {long(width), long(height), 3};
    // With two axes the third entry of the array is not read.
    fits_create_img(f, deep ? USHORT_IMG : BYTE_IMG, planes == 1 ? 2 : 3, axes, &status);
    // Safe to call after a failed create, since the library returns at once on an error status.
    // The element count is in samples, not bytes.
    fits_write_img(f, deep ? TUSHORT : TBYTE, 1, LONGLONG(buffer.size() / sampleBytes),
                   buffer.data(), &status);
    if (status == 0)
        WriteTopDownRowOrder(f, &status);
    if (bits > 8)
        fits_write_key(f, TSTRING, "COLORTYP", const_cast<char*>("RGB"), "Color type", &status);
    if (deep) {
        unsigned depth = unsigned(bits);
        fits_write_key(f, TUINT, "BITDEPTH", &depth, "Bit Depth", &status);
    }
    if (status == 0)
        WriteFitsHeader(f, withMetadata, values, metadata);
    return target.Finish(status);
}
