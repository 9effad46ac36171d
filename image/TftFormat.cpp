// Header checks and bounded pixel reading shared by the ".tft" readers.
#include "image/TftFormat.h"
#include "platform/win/FileNameText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tft {

// Supplies the steps for reading a file: open it, recognise the 14-byte header, check the info
// header, then read table and pixels into one block. CheckInfoHeader must have returned Ok before
// ReadDibBody runs, because it computes the n that ReadDibBody takes. Failures come back as null,
// false or an InfoCheck, which InfoCheckText turns into a message.
FilePtr OpenForReading(const std::u16string& path)
{
    return FilePtr(std::fopen(EncodeFileName(path).c_str(), "rb"));
}

uint32_t ReadLe32(const uint8_t* p)
{
    // Each byte is widened before the shift, since p[3] << 24 on a plain int could run into the
    // sign bit. Assembling bytes also works at any alignment and host byte order.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t ReadLe16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

bool IsBitmapFileHeader(const uint8_t header[14])
{
    return header[0] == 'B' && header[1] == 'M' && ReadLe16(header + 6) == 0 &&
           ReadLe16(header + 8) == 0;
}

bool IsJpegVariantHeader(const uint8_t header[14])
{
    return std::memcmp(header, "pjpjpjpjpj", 10) == 0;
}

InfoCheck CheckInfoHeader(const BitmapInfoHeader& info, int64_t& tableBytes, int64_t& n)
{
    if (info.biSize != 40 || info.biPlanes != 1 || info.biCompression != BI_RGB)
        return InfoCheck::BadInfoHeader;
    // The table takes four bytes for each of the 2^biBitCount colours, so 8 bits give 256 * 4 =
    // 1024; 24-bit images have no table.
    switch (info.biBitCount) {
    case 1:
        tableBytes = 8;
        break;
    case 4:
        tableBytes = 64;
        break;
    case 8:
        tableBytes = 1024;
        break;
    case 24:
        tableBytes = 0;
        break;
    default:
        return InfoCheck::BadBitCount;
    }
    // Checked before any arithmetic: a hostile header must not wrap the size.
    if (info.biWidth <= 0 || info.biHeight <= 0)
        return InfoCheck::BadInfoHeader;
    const int64_t block = DibBlockSize(info.biWidth, info.biHeight, info.biBitCount);
    if (block < 0)
        return InfoCheck::TooLarge;
    // ReadDibBody adds the 40 header bytes itself, so n leaves them out. On any failure n is not
    // set.
    n = block - 40;
    return InfoCheck::Ok;
}

PackedDibPtr ReadDibBody(const BitmapInfoHeader& info, int64_t n, const ByteSource& source,
                         bool& outOfMemory)
{
    outOfMemory = false;
    constexpr int64_t firstChunk = int64_t(1) << 20;
    // Starts with at most 1 MiB and doubles up to n: for an n of 3 MiB the capacity goes 1, 2, 3
    // MiB.
    int64_t capacity = std::min(n, firstChunk);
    PackedDibPtr block(static_cast<PackedDib*>(std::malloc(size_t(40 + capacity))));
    if (!block) {
        outOfMemory = true;
        return nullptr;
    }
    std::memcpy(block.get(), &info, 40);
    // The file always holds the full colour table, whatever biClrUsed says.
    block->header.biClrUsed = FullTableClrUsed(info.biClrUsed, info.biBitCount);
    int64_t have = 0;
    while (have < n) {
        if (have == capacity) {
            const int64_t grown = std::min(n, capacity * 2);
            // A failed realloc leaves the old memory valid and still owned by block, which frees
            // it on return. After a success the old pointer is dead, so it has to be released
            // before reset takes the new one.
            void* bigger = std::realloc(block.get(), size_t(40 + grown));
            if (!bigger) {
                outOfMemory = true;
                return nullptr;
            }
            (void)block.release();
            block.reset(static_cast<PackedDib*>(bigger));
            capacity = grown;
        }
        uint8_t* dst = reinterpret_cast<uint8_t*>(block.get()) + 40 + have;
        // A source may deliver less than asked for; the loop goes on until n bytes are there, and
        // only a result of 0 counts as the end.
        const size_t got = source(dst, size_t(capacity - have));
        if (got == 0)
            return nullptr;
        have += int64_t(got);
    }
    return block;
}

const char16_t* InfoCheckText(InfoCheck check)
{
    switch (check) {
    case InfoCheck::BadInfoHeader:
        return kBadInfoHeader;
    case InfoCheck::BadBitCount:
        return kBitCount;
    case InfoCheck::TooLarge:
        return kInvalidSize;
    case InfoCheck::Ok:
        break;
    }
    return nullptr;
}

} // namespace tft
