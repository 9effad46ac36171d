// Raw FITS header cards, read and checked before the FITS library parses a header it cannot
// survive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The 80-character cards of the header that starts at offset, up to and with
// its END card; nothing when the file ends first or the header is longer than
// any real one (1000 blocks of 36 cards).
std::optional<std::vector<std::string>> ReadFitsHeaderCards(const std::string& path,
                                                            int64_t offset);

// The integer value of the one card of that keyword, as the FITS library
// reads it (free format: optional sign and digits, then blanks or a comment);
// nothing when the card is missing, appears twice or holds no integer.
std::optional<int64_t> FitsCardInteger(const std::vector<std::string>& cards,
                                       const std::string& keyword);

// False for a tile-compressed image header whose sizes the FITS library
// divides by or allocates from without checking them: image axes and tile
// sizes that are not positive integers, any of these cards twice, or the
// RICE block size and bytes per pixel (ZVAL1, ZVAL2) out of their range.
// Headers of anything else are fine.
bool TileCompressionHeaderIsSound(const std::vector<std::string>& cards);

// True only for the header of a binary table extension that holds a tile-compressed image
// (XTENSION 'BINTABLE', ZIMAGE T) and whose table the FITS library can take as it stands:
// cards of printable ASCII only, BITPIX 8, NAXIS 2, GCOUNT 1, 1 to 999 columns (TFIELDS), a row
// length (NAXIS1), row count (NAXIS2) and heap size (PCOUNT) that are not negative and together fit
// in the dataBytes the file holds after the header, each of these cards present once. The library
// allocates its column table and sizes the data area from them as it moves to the extension, before
// anything has checked them.
bool CompressedImageExtensionIsSound(const std::vector<std::string>& cards, int64_t dataBytes);
