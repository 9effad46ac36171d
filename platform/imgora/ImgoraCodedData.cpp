// Weighing the coded data of JPEG, PNG and run-length BMP files against the pictures their
// headers claim.
#include "platform/imgora/ImgoraCodedData.h"

#include "platform/imgora/ImgoraBytes.h"
#include "platform/imgora/ImgoraFormats.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

uint64_t CeilDiv(uint64_t a, uint64_t b)
{
    return a / b + (a % b != 0);
}

// What a JPEG's frame header asks of its scans.
struct JpegFrame {
    bool found = false;
    bool arithmetic = false;
    // 8x8 blocks of all components (samples when the coding is lossless): each one takes at
    // least one bit of Huffman-coded data.
    uint64_t units = 0;
};

JpegFrame ReadJpegFrame(uint8_t marker, const uint8_t* f, size_t length)
{
    JpegFrame frame;
    if (length < 6)
        return frame;
    const uint64_t height = ByteOrder::Be16(f + 1);
    const uint64_t width = ByteOrder::Be16(f + 3);
    const size_t components = f[5];
    if (width == 0 || height == 0 || components == 0 || length < 6 + 3 * components)
        return frame;
    uint64_t hMax = 0;
    uint64_t vMax = 0;
    for (size_t c = 0; c < components; ++c) {
        hMax = std::max<uint64_t>(hMax, f[6 + 3 * c + 1] >> 4);
        vMax = std::max<uint64_t>(vMax, f[6 + 3 * c + 1] & 0xF);
    }
    if (hMax == 0 || vMax == 0)
        return frame;
    const bool lossless = marker == 0xC3 || marker == 0xC7 || marker == 0xCB || marker == 0xCF;
    for (size_t c = 0; c < components; ++c) {
        const uint64_t h = f[6 + 3 * c + 1] >> 4;
        const uint64_t v = f[6 + 3 * c + 1] & 0xF;
        const uint64_t w = CeilDiv(width * h, hMax);
        const uint64_t ht = CeilDiv(height * v, vMax);
        frame.units += lossless ? w * ht : CeilDiv(w, 8) * CeilDiv(ht, 8);
    }
    frame.found = true;
    frame.arithmetic = marker >= 0xC9;
    return frame;
}

// Walks a JPEG's segments to its end-of-image marker, counting the bytes of entropy-coded data
// in its scans (a stuffed 0xFF counts once, restart markers not at all).
bool JpegDataFills(const PictureClaim& claim, const EncodedSource& source)
{
    SourceCursor cursor(source, 2);
    JpegFrame frame;
    uint64_t entropy = 0;
    std::array<uint8_t, 2 + 6 + 3 * 255> segment{};
    for (;;) {
        // The next marker; bytes outside any segment are skipped as the decoders skip them.
        if (!cursor.SeekByte(0xFF))
            break;
        uint8_t ff = 0;
        uint8_t marker = 0;
        cursor.Next(ff);
        if (!cursor.Next(marker))
            break;
        if (marker == 0xFF) {
            cursor.MoveTo(cursor.at() - 1);
            continue;
        }
        if (marker == 0xD9)
            break;
        if (marker == 0x00 || marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        uint8_t lengthBytes[2];
        if (!cursor.Take(lengthBytes, 2))
            break;
        const size_t length = ByteOrder::Be16(lengthBytes);
        if (length < 2)
            break;
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                         marker != 0xCC;
        if (sof && !frame.found) {
            const size_t take = std::min(length - 2, segment.size());
            if (!cursor.Take(segment.data(), take))
                break;
            frame = ReadJpegFrame(marker, segment.data(), take);
            cursor.Skip(length - 2 - take);
            continue;
        }
        if (!cursor.Skip(length - 2))
            break;
        if (marker != 0xDA)
            continue;
        // Entropy-coded data up to the next marker that is not a restart.
        for (;;) {
            const uint64_t from = cursor.at();
            const bool more = cursor.SeekByte(0xFF);
            entropy += cursor.at() - from;
            if (!more)
                break;
            uint8_t next = 0;
            cursor.Next(ff);
            if (!cursor.Next(next))
                break;
            if (next == 0x00) {
                ++entropy;
                continue;
            }
            if (next >= 0xD0 && next <= 0xD7)
                continue;
            // A marker (or a fill byte before one) ends the scan.
            cursor.MoveTo(cursor.at() - 2);
            break;
        }
    }
    if (!frame.found)
        return true;
    if (frame.arithmetic)
        return claim.codedBytes <= SaturatingProduct(entropy, kBlankPackingExpansion);
    return frame.units <= SaturatingProduct(entropy, 8);
}

// Sums the lengths of a PNG's image data chunks, up to its end chunk.
bool PngDataFills(const PictureClaim& claim, const EncodedSource& source)
{
    SourceCursor cursor(source, 8);
    uint64_t data = 0;
    uint8_t head[8];
    while (cursor.Take(head, 8)) {
        const uint64_t length = ByteOrder::Be32(head);
        if (length > 0x7FFFFFFFu)
            return true; // the decoder refuses the chunk
        const uint64_t left = source.size() - std::min(cursor.at(), source.size());
        if (std::memcmp(head + 4, "IDAT", 4) == 0)
            data += std::min(length, left);
        if (std::memcmp(head + 4, "IEND", 4) == 0 || !cursor.Skip(length + 4))
            break;
    }
    return claim.codedBytes <= SaturatingProduct(data, kDeflateExpansion);
}

// Walks the codes of a run-length BMP and counts the pixels they give: a run (count, value)
// gives count pixels, an absolute stretch (0, count) count pixels; the end of a line, a move
// and the end of the picture give none.
bool BmpRunsFill(const PictureClaim& claim, const EncodedSource& source)
{
    uint8_t header[34] = {};
    if (source.Read(0, header, sizeof header) != sizeof header || ByteOrder::Le32(header + 14) < 40)
        return ClaimFitsFile(claim, source.size());
    const uint32_t compression = ByteOrder::Le32(header + 30);
    const uint32_t bits = ByteOrder::Le16(header + 28);
    const bool runs8 = compression == 1 && bits == 8;
    const bool runs4 = compression == 2 && bits == 4;
    if (!runs8 && !runs4)
        return ClaimFitsFile(claim, source.size());
    const int64_t width = int32_t(ByteOrder::Le32(header + 18));
    const int64_t height = int32_t(ByteOrder::Le32(header + 22));
    if (width <= 0 || height == 0)
        return true;
    const uint64_t pixels = SaturatingProduct(uint64_t(width), uint64_t(height < 0 ? -height : height));
    uint64_t given = 0;
    SourceCursor cursor(source, ByteOrder::Le32(header + 10));
    uint8_t code[2];
    while (given < pixels && cursor.Take(code, 2)) {
        if (code[0] != 0) {
            given += code[0];
            continue;
        }
        if (code[1] == 1)
            break;
        if (code[1] == 0)
            continue;
        if (code[1] == 2) {
            cursor.Skip(2);
            continue;
        }
        // An absolute stretch: its samples, padded to a whole number of 16-bit words.
        given += code[1];
        const uint64_t bytes = runs8 ? code[1] : CeilDiv(code[1], 2);
        cursor.Skip(bytes + (bytes & 1));
    }
    return given >= pixels;
}

} // namespace

bool CodedDataFillsClaim(int32_t format, const PictureClaim& claim, const EncodedSource& source)
{
    switch (format) {
    case ImgoraJpeg:
        return JpegDataFills(claim, source);
    case ImgoraPng:
        return PngDataFills(claim, source);
    case ImgoraBmp:
        return BmpRunsFill(claim, source);
    default:
        return ClaimFitsFile(claim, source.size());
    }
}
