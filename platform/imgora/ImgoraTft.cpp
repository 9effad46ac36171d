// The ".tft" writer: plain, bzip2-compressed and JPEG variants, each followed by the measurement
// blob.
#include "platform/imgora/ImgoraTft.h"

#include "platform/imgora/ImgoraFiles.h"
#include "platform/imgora/ImgoraMat.h"

#include <bzlib.h>
#include <opencv2/imgcodecs.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Stores v lowest byte first whatever the machine's byte order: 1078 (0x436) becomes 36 04 00 00.
void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The bitmap as a ".bmp" file image: file header, 40-byte info header, the full colour
// table and the rows; the rows and table are copied from the block.
struct BitmapParts {
    uint8_t fileHeader[14];
    BitmapInfoHeader info;
    std::vector<RgbQuad> table;
    // Points into the image's own block, so the image must outlive the parts.
    const uint8_t* rows;
    size_t rowBytes;
};

BitmapParts MakeBitmapParts(const PackedDib* image)
{
    BitmapParts parts{};
    const int bits = image->header.biBitCount;
    const int entries = DibFullPaletteEntries(bits);
    // Entries the image does not define stay black; the table is written at full length all the
    // same, so the rows begin where the file header says.
    parts.table.assign(size_t(entries), RgbQuad{0, 0, 0, 0});
    const RgbQuad* table = DibColorTable(image);
    for (int i = 0; i < DibColorTableEntries(image); ++i)
        parts.table[size_t(i)] = table[i];
    parts.rows = DibBits(image);
    parts.rowBytes = size_t(DibStride(image) * image->header.biHeight);
    // The copy keeps the size, bit count and resolution; the fields set below are those that must
    // agree with the layout written here.
    parts.info = image->header;
    parts.info.biSize = 40;
    parts.info.biPlanes = 1;
    parts.info.biCompression = BI_RGB;
    parts.info.biSizeImage = uint32_t(parts.rowBytes);
    // In a bitmap header 0 means the full table for the bit count, which matches the padded table
    // above.
    parts.info.biClrUsed = 0;
    parts.info.biClrImportant = 0;
    const uint32_t tableBytes = uint32_t(4 * entries);
    std::memset(parts.fileHeader, 0, sizeof parts.fileHeader);
    parts.fileHeader[0] = 'B';
    parts.fileHeader[1] = 'M';
    // The file size at offset 2 and the start of the rows at offset 10; 54 is the 14-byte file
    // header plus the 40-byte info header. With 256 table entries the rows start at 54 + 1024 =
    // 1078. The measurement blob is not counted in the size.
    PutLe32(parts.fileHeader + 2, uint32_t(54 + tableBytes + parts.rowBytes));
    PutLe32(parts.fileHeader + 10, 54 + tableBytes);
    return parts;
}

// Writes the parts in file order and stops at the first failure, so the reason is taken right
// after the write that failed. The blob follows the rows with no length before it, unlike in the
// compressed variant.
bool WritePlain(std::FILE* f, const BitmapParts& p, const void* blob, uint32_t blobSize,
                std::string& error)
{
    if (WriteAll(f, p.fileHeader, 14) && WriteAll(f, &p.info, 40) &&
        WriteAll(f, p.table.data(), p.table.size() * 4) && WriteAll(f, p.rows, p.rowBytes) &&
        WriteAll(f, blob, blobSize))
        return true;
    error = WriteFailureReason();
    return false;
}

bool WriteCompressed(std::FILE* f, const BitmapParts& p, const void* blob, uint32_t blobSize,
                     std::string& error)
{
    int status = BZ_OK;
    // Block size 9 is bzip2's largest, 900k; the zeros mean no messages and the default work
    // factor.
    BZFILE* bz = BZ2_bzWriteOpen(&status, f, 9, 0, 0);
    if (!bz || status != BZ_OK) {
        error = "the compressor could not start";
        return false;
    }
    // The compressor writes through the stream: when a write fails it says only BZ_IO_ERROR,
    // and the reason is errno as the failed write left it.
    std::string ioReason;
    // Shares status with the code around it: after one failure the loop is not entered again and
    // later calls return false.
    auto put = [&](const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // bzWrite takes an int length: large images go in pieces.
        while (size > 0 && status == BZ_OK) {
            // A piece is at most 1 GiB, which fits an int; 2.5 GiB goes as 1, 1 and 0.5 GiB.
            const int piece = int(std::min<size_t>(size, 1u << 30));
            // Cleared so that an older error is not reported as the reason for this write.
            errno = 0;
            BZ2_bzWrite(&status, bz, const_cast<uint8_t*>(bytes), piece);
            if (status == BZ_IO_ERROR)
                ioReason = WriteFailureReason();
            bytes += piece;
            size -= size_t(piece);
        }
        return status == BZ_OK;
    };
    uint8_t length[4];
    PutLe32(length, blobSize);
    bool ok = put(p.fileHeader, 14) && put(&p.info, 40) &&
              put(p.table.data(), p.table.size() * 4) && put(p.rows, p.rowBytes);
    // The blob's length goes before it as four bytes, inside the compressed stream. Without a blob
    // neither is written and the stream ends with the rows.
    if (ok && blobSize > 0)
        ok = put(length, 4) && put(blob, blobSize);
    int closeStatus = BZ_OK;
    errno = 0;
    if (ok) {
        // Closing compresses and writes what is still buffered, so a disk error may appear only
        // here, after every put has succeeded.
        BZ2_bzWriteClose(&closeStatus, bz, 0, nullptr, nullptr);
        if (closeStatus == BZ_IO_ERROR && ioReason.empty())
            ioReason = WriteFailureReason();
    }
    if (!ok || closeStatus != BZ_OK) {
        // The compressor keeps its buffers while the stream shows an error, and every failed
        // close leaves them: the failure is known by now, so the flag goes and the compressor
        // is abandoned, which frees them.
        std::clearerr(f);
        int abandonStatus = BZ_OK;
        BZ2_bzWriteClose(&abandonStatus, bz, 1, nullptr, nullptr);
        // Without an I/O reason the compressor itself failed, and the general text is used.
        error =
            !ioReason.empty() ? ioReason : std::string("the compressed data could not be written");
        return false;
    }
    return true;
}

} // namespace

// The bit counts the writer takes; 32-bit and deep colour images are refused. The check before
// saving and WriteTftFile both ask here, so they cannot disagree.
bool TftStoresBitCount(int bitCount)
{
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24;
}

bool WriteTftFile(const std::string& path, const PackedDib* image, uint32_t variant, int quality,
                  const void* blob, uint32_t blobSize, std::string& error)
{
    // Checked before anything is measured or opened: the code below multiplies stride by height
    // and relies on a positive height and uncompressed rows.
    if (!image || !TftStoresBitCount(image->header.biBitCount) ||
        image->header.biCompression != BI_RGB || image->header.biHeight <= 0 ||
        DibBlockSize(image->header.biWidth, image->header.biHeight, image->header.biBitCount) < 0) {
        error = "the image cannot be stored in this format";
        return false;
    }
    // A null blob is accepted only with size 0.
    if (blobSize > 0 && !blob) {
        error = "the measurement data is missing";
        return false;
    }
    // Variant 2 is JPEG and 0 is plain; any other value, 1 or 7 alike, is written compressed.
    if (variant == 2) {
        const cv::Mat picture = MatFromDib(image, MatForEncoder{});
        std::vector<uint8_t> jpeg;
        try {
            // A quality of 0 or less becomes 90 and one above 100 becomes 100. A failed
            // conversion, a refused encoding and an exception all end as an empty buffer, tested
            // once below.
            if (picture.empty() || !cv::imencode(".jpg", picture, jpeg,
                                                 {cv::IMWRITE_JPEG_QUALITY,
                                                  quality > 0 ? std::min(quality, 100) : 90}))
                jpeg.clear();
        } catch (const cv::Exception&) {
            jpeg.clear();
        }
        // The length must fit the 32-bit header field.
        if (jpeg.empty() || jpeg.size() > UINT32_MAX) {
            error = "the JPEG data could not be made";
            return false;
        }
        // The header is "pj" five times, then the JPEG's length at offset 10. The blob therefore
        // starts at 14 plus that length.
        uint8_t header[14];
        for (int i = 0; i < 10; i += 2) {
            header[i] = 'p';
            header[i + 1] = 'j';
        }
        PutLe32(header + 10, uint32_t(jpeg.size()));
        return WriteFileReplacing(
            path,
            [&](std::FILE* f, std::string& why) {
                if (WriteAll(f, header, 14) && WriteAll(f, jpeg.data(), jpeg.size()) &&
                    WriteAll(f, blob, blobSize))
                    return true;
                why = WriteFailureReason();
                return false;
            },
            error);
    }
    // Both remaining variants write the same bitmap parts; they differ in compression and in the
    // blob's length field.
    const BitmapParts parts = MakeBitmapParts(image);
    if (variant == 0)
        return WriteFileReplacing(
            path,
            [&](std::FILE* f, std::string& why) {
                return WritePlain(f, parts, blob, blobSize, why);
            },
            error);
    return WriteFileReplacing(
        path,
        [&](std::FILE* f, std::string& why) {
            return WriteCompressed(f, parts, blob, blobSize, why);
        },
        error);
}
