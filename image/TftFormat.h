// Header checks and bounded pixel reading shared by the ".tft" readers.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace tft {

constexpr const char16_t* kFailedToRead = u"Failed to read file";
constexpr const char16_t* kBadSyntax = u"Bad syntax";
constexpr const char16_t* kBadInfoHeader = u"Bad BITMAPINFOHEADER";
constexpr const char16_t* kBitCount = u"BitCount not supported";
constexpr const char16_t* kInvalidSize = u"Invalid file size";
constexpr const char16_t* kLowMemory = u"Low memory";
constexpr const char16_t* kDamagedData = u"Damaged compressed data";

struct FileClose {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

FilePtr OpenForReading(const std::u16string& path);

uint32_t ReadLe32(const uint8_t* p);
uint16_t ReadLe16(const uint8_t* p);

// "BM" with both reserved words zero.
bool IsBitmapFileHeader(const uint8_t header[14]);
// "pj" at 0, 6 and 8 and "pjpj" at 2.
bool IsJpegVariantHeader(const uint8_t header[14]);

// Result of checking the 40-byte info header, in the order the readers report.
enum class InfoCheck { Ok, BadInfoHeader, BadBitCount, TooLarge };

// Checks the info header and computes, in 64 bits, the colour-table bytes and
// table + pixel bytes (n). Dimensions that are not positive are a bad header;
// an image larger than the application accepts is TooLarge (no file of ours holds one, so the
// header is damaged: it reads as an invalid size, not as a lack of memory).
InfoCheck CheckInfoHeader(const BitmapInfoHeader& info, int64_t& tableBytes, int64_t& n);

// Reads up to size bytes; returns how many arrived (less at end or error).
using ByteSource = std::function<size_t(void* buffer, size_t size)>;

// Reads the n bytes of table and pixels behind the 40-byte header into a new
// block. The block grows with the data that really arrives, so a header that
// promises more than the file holds never allocates its full size.
// Returns null on a short read (outOfMemory false) or a failed allocation
// (outOfMemory true).
PackedDibPtr ReadDibBody(const BitmapInfoHeader& info, int64_t n, const ByteSource& source,
                         bool& outOfMemory);

const char16_t* InfoCheckText(InfoCheck check);

} // namespace tft
