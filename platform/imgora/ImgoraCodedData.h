// What the coded data of an encoded image can really give, read from the data rather than from
// the header: a header may promise any picture, and other parts of a file (comments, profiles,
// padding) weigh nothing towards it.
#pragma once

#include "platform/imgora/ImgoraClaims.h"
#include "platform/imgora/ImgoraSource.h"

#include <cstdint>

// Whether the coded data can give the picture the header claims: a JPEG needs at least a bit
// of entropy-coded data for every 8x8 block (every sample when lossless) under Huffman coding,
// a PNG's image data chunks at most kDeflateExpansion bytes a byte, and the codes of a
// run-length BMP must give every pixel (a code gives at most 255); other formats weigh the
// whole file under the claim's expansion. True too when the data is too damaged to weigh:
// the decoders then refuse it by themselves.
bool CodedDataFillsClaim(int32_t format, const PictureClaim& claim, const EncodedSource& source);
