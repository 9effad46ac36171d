// Checks of the compressed tiles of a tile-compressed FITS image before the FITS library decodes
// them.
#pragma once

#include <fitsio.h>

#include <cstdint>
#include <string>
#include <vector>

// The library sizes its buffers from the header and from each tile's
// descriptor, and inflates GZIP tiles without bounding their output, all
// without checking them against the file. For the current HDU, a
// tile-compressed image of imageBytes uncompressed bytes in the file at
// path, true only when:
// - every tile's compressed bytes lie inside the heap the file really holds;
// - the image and one tile stay within what the file could hold at a real
//   compression ratio (lossless compression of even a blank frame stays well
//   below 4096:1); images up to 64 MB always pass;
// - every GZIP tile is one complete stream that inflates to no more than a
//   tile's bytes;
// - every Rice tile holds all of its samples (RiceTileStaysInside).
bool CompressedTilesAreSound(fitsfile* f, const std::string& path, int64_t imageBytes);

// The tile's Rice stream read as the FITS library's decoder reads it, for that many samples in
// blocks of blockSize, with samples of bytesPerSample (1, 2, else 4) bytes: false when the
// decoder would read past the tile's bytes. The decoder compares its position with the end
// only after each block and reads on through runs of zero bytes, so a damaged tile sends it
// past its buffer before it notices.
bool RiceTileStaysInside(const std::vector<uint8_t>& tile, int64_t samples, int64_t blockSize,
                         int64_t bytesPerSample);
