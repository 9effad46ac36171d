// What an encoded image's header says its picture takes, weighed against the size of the file
// before any decoder allocates for it: a header may promise any size, and the decoders allocate
// and clear the whole picture before they find that the data is not there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// A header's promise. pictureBytes: what the decoders allocate for the picture. codedBytes:
// the sample data the coding must deliver (rows as the format stores them, before any
// compression). expansion: the most bytes of sample data one byte of the file can give under
// the header's coding (1 for uncompressed data).
struct PictureClaim {
    uint64_t pictureBytes = 0;
    uint64_t codedBytes = 0;
    uint64_t expansion = 1;
};

// Expansions of the codings. Bounded: deflate gives at most 1032 bytes a byte, LZW about 1400,
// Huffman-coded JPEG about 3500 for a flat picture in the most contrived sampling. Codings that
// pack a blank picture with no such limit (arithmetic JPEG, WebP, JPEG 2000, the fax and newer
// TIFF codings) get a bound above what the encoders make of a blank picture (about 100,000 for
// lossless WebP, 150,000 for JPEG 2000).
inline constexpr uint64_t kBoundedExpansion = 8192;
// Deflate codes at most 258 bytes in two bits.
inline constexpr uint64_t kDeflateExpansion = 1032;
inline constexpr uint64_t kBlankPackingExpansion = uint64_t(1) << 18;

// Products of header fields, held at the largest value instead of wrapping.
uint64_t SaturatingProduct(uint64_t a, uint64_t b);

// True for pictures up to 64 MB: they may be allocated whatever their file holds.
bool ClaimAlwaysFits(const PictureClaim& claim);

// True when a file of fileBytes bytes can hold what the claim says: pictures up to 64 MB pass
// whatever their file, larger ones only when the coding could give their sample data from
// that many bytes.
bool ClaimFitsFile(const PictureClaim& claim, uint64_t fileBytes);

// The claim of a JPEG, PNG, BMP, PNM, WebP or JPEG 2000 header (format as SniffFormat tells it)
// found in the first bytes of the file; nothing when the bytes hold no complete header of
// that format (the decoders then refuse the file by themselves).
std::optional<PictureClaim> ClaimOfHeader(int32_t format, const uint8_t* bytes, size_t size);

// The checks the open roads make before decoding: the header's claim (a TIFF's through
// libtiff) against what the coded data can give, for encoded bytes held in memory or for a
// file whose first headBytes bytes are in head. A picture up to 64 MB always passes.
bool EncodedClaimFits(int32_t format, const uint8_t* bytes, size_t size);
bool FileClaimFits(int32_t format, const std::string& file, const uint8_t* head, size_t headBytes);
