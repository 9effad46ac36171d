// The picture sizes that image headers claim, read from the headers themselves.
#include "platform/imgora/ImgoraClaims.h"

#include "platform/imgora/ImgoraCodedData.h"
#include "platform/imgora/ImgoraBytes.h"
#include "platform/imgora/ImgoraFormats.h"
#include "platform/imgora/ImgoraSource.h"
#include "platform/imgora/TiffHeader.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

// Whatever any file holds, a picture this large may be allocated for it.
constexpr uint64_t kAlwaysAllowedBytes = uint64_t(64) << 20;

// A picture of width x height with channels samples of bytesPerSample, coded without loss of
// size as codedBytes.
PictureClaim Claim(uint64_t width, uint64_t height, uint64_t channels, uint64_t bytesPerSample,
                   uint64_t codedBytes, uint64_t expansion)
{
    // Each product saturates, so huge header fields give a huge claim and cannot wrap round to a
    // small one that would pass.
    PictureClaim c;
    c.pictureBytes = SaturatingProduct(SaturatingProduct(width, height),
                                       SaturatingProduct(channels, bytesPerSample));
    c.codedBytes = codedBytes;
    c.expansion = expansion;
    return c;
}

// The frame header (start of frame) of a JPEG, reached segment by segment.
std::optional<PictureClaim> JpegClaim(const uint8_t* b, size_t n)
{
    // The walk starts behind the two-byte start-of-image marker, which is not checked here.
    size_t i = 2;
    // Four bytes cover a marker and the length behind it; a header cut off earlier gives no claim.
    while (i + 4 <= n) {
        if (b[i] != 0xFF)
            return std::nullopt;
        const uint8_t marker = b[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        // TEM and the restart markers stand alone: no length follows them, so reading one would
        // derail the walk.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return std::nullopt; // scan data before any frame header
        const size_t length = ByteOrder::Be16(b + i + 2);
        // C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) lie within the range
        // of frame markers but carry no frame header.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                           marker != 0xCC;
        if (frame) {
            // The length covers its own two bytes and the six read below: precision, height, width
            // and component count.
            if (length < 8 || i + 2 + 8 > n)
                return std::nullopt;
            const uint8_t* f = b + i + 4;
            const uint32_t precision = f[0];
            const uint32_t height = ByteOrder::Be16(f + 1);
            const uint32_t width = ByteOrder::Be16(f + 3);
            const uint32_t components = f[5];
            // A height of zero is given later by a marker the decoders do not read.
            if (width == 0 || height == 0 || components == 0)
                return std::nullopt;
            const uint64_t bytes = precision > 8 ? 2 : 1;
            const bool arithmetic = marker >= 0xC9;
            // This counts every component at full resolution. CodedDataFillsClaim compares it only
            // for arithmetic coding; Huffman-coded files are weighed there by their number of
            // blocks.
            const uint64_t coded = SaturatingProduct(
                SaturatingProduct(width, height), SaturatingProduct(components, bytes));
            return Claim(width, height, components, bytes, coded,
                         arithmetic ? kBlankPackingExpansion : kBoundedExpansion);
        }
        if (length < 2)
            return std::nullopt;
        // The length includes its own two bytes but not the marker's, hence the extra 2: a segment
        // at 2 with length 16 is followed by one at 20.
        i += 2 + length;
    }
    return std::nullopt;
}

std::optional<PictureClaim> PngClaim(const uint8_t* b, size_t n)
{
    // The 8-byte signature, the chunk's length and type and its 13 bytes of content make 29. IHDR
    // must come first, so its fields have fixed offsets.
    if (n < 29 || ByteOrder::Be32(b + 8) != 13 || std::string_view(reinterpret_cast<const char*>(b + 12), 4) != "IHDR")
        return std::nullopt;
    const uint32_t width = ByteOrder::Be32(b + 16);
    const uint32_t height = ByteOrder::Be32(b + 20);
    const uint32_t depth = b[24];
    uint64_t channels = 0;
    // Samples stored per pixel by colour type: grey and palette index 1, colour 3, grey with alpha
    // 2, colour with alpha 4.
    switch (b[25]) {
    case 0:
    case 3:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return std::nullopt;
    }
    if (width == 0 || height == 0 || depth == 0 || depth > 16)
        return std::nullopt;
    // Each row is a filter byte and its packed samples.
    const uint64_t rowBits = SaturatingProduct(SaturatingProduct(width, channels), depth);
    // Rounding up by the remainder cannot wrap even for a saturated rowBits, as adding 7 first
    // could. Ten pixels of one bit take 1 + 1 + 1 = 3 bytes a row.
    const uint64_t coded = SaturatingProduct(1 + rowBits / 8 + (rowBits % 8 != 0), height);
    // Decoded with up to four channels (a palette with transparency becomes colour and alpha).
    return Claim(width, height, 4, depth > 8 ? 2 : 1, coded, kDeflateExpansion);
}

std::optional<PictureClaim> BmpClaim(const uint8_t* b, size_t n)
{
    if (n < 26)
        return std::nullopt;
    const uint32_t infoSize = ByteOrder::Le32(b + 14);
    uint64_t width = 0;
    uint64_t height = 0;
    uint32_t bits = 0;
    uint32_t compression = 0;
    // The 12-byte header has 16-bit sides; the longer ones have signed 32-bit sides and a
    // compression field, which ends at byte 34.
    if (infoSize == 12) {
        width = ByteOrder::Le16(b + 18);
        height = ByteOrder::Le16(b + 20);
        bits = ByteOrder::Le16(b + 24);
    } else if (infoSize >= 40 && n >= 34) {
        const auto w = int32_t(ByteOrder::Le32(b + 18));
        const auto h = int32_t(ByteOrder::Le32(b + 22));
        if (w <= 0 || h == 0 || h == std::numeric_limits<int32_t>::min())
            return std::nullopt;
        width = uint64_t(w);
        // A negative height marks rows stored from the top down; only its magnitude counts for the
        // size. It is negated in 64 bits.
        height = uint64_t(h < 0 ? -int64_t(h) : h);
        bits = ByteOrder::Le16(b + 28);
        compression = ByteOrder::Le32(b + 30);
    } else {
        return std::nullopt;
    }
    if (width == 0 || height == 0 || bits == 0 || bits > 32)
        return std::nullopt;
    // Rows are padded to four bytes. Run-length codes are weighed by what they give
    // (ImgoraCodedData); the expansion here holds for the other codings.
    const uint64_t rowBits = SaturatingProduct(width, bits);
    // Three pixels of 24 bits are 72 bits: (72 + 31) / 32 = 3 words, so 12 bytes a row.
    const uint64_t coded = SaturatingProduct((rowBits + 31) / 32 * 4, height);
    // Codes 0 (plain) and 3 (bit fields) store pixels uncompressed, where a file byte gives just
    // one byte of samples.
    const bool packed = compression != 0 && compression != 3;
    return Claim(width, height, bits == 32 ? 4 : 3, 1, coded, packed ? kBlankPackingExpansion : 1);
}

// The header of a PBM, PGM or PPM file: the kind's digit, then width, height and (but for
// bitmaps) the largest sample value, as decimal numbers between white space and comments.
std::optional<PictureClaim> PnmClaim(const uint8_t* b, size_t n)
{
    if (n < 2 || b[0] != 'P' || b[1] < '1' || b[1] > '6')
        return std::nullopt;
    const int kind = b[1] - '0';
    // Kinds 1 and 4 are the bitmaps, which have no largest sample value; value[2] then stays 0.
    const int fields = kind == 1 || kind == 4 ? 2 : 3;
    uint64_t value[3] = {};
    size_t i = 2;
    for (int f = 0; f < fields; ++f) {
        for (;;) {
            if (i >= n)
                return std::nullopt;
            if (b[i] == '#') {
                // The line end is left in place and the next round skips it as white space.
                while (i < n && b[i] != '\n' && b[i] != '\r')
                    ++i;
            } else if (b[i] == ' ' || b[i] == '\t' || b[i] == '\n' || b[i] == '\r' ||
                       b[i] == '\v' || b[i] == '\f') {
                ++i;
            } else {
                break;
            }
        }
        if (b[i] < '0' || b[i] > '9')
            return std::nullopt;
        while (i < n && b[i] >= '0' && b[i] <= '9') {
            // The cap is applied at every digit, so the multiplication by ten cannot wrap however
            // long the number is. A capped side is still far too large to pass as a small picture.
            value[f] = std::min<uint64_t>(value[f] * 10 + uint64_t(b[i] - '0'), uint64_t(1) << 40);
            ++i;
        }
    }
    const uint64_t width = value[0];
    const uint64_t height = value[1];
    if (width == 0 || height == 0)
        return std::nullopt;
    const uint64_t bytes = fields == 3 && value[2] > 255 ? 2 : 1;
    const uint64_t channels = kind == 3 || kind == 6 ? 3 : 1;
    const uint64_t samples = SaturatingProduct(SaturatingProduct(width, height), channels);
    uint64_t coded = 0;
    // Kind 4 packs eight pixels into a byte and starts each row on a new one: 10 pixels take 2
    // bytes.
    if (kind == 4)
        coded = SaturatingProduct((width + 7) / 8, height);
    else if (kind >= 5)
        coded = SaturatingProduct(samples, bytes);
    else
        coded = samples; // plain text: at least one character a sample
    return Claim(width, height, channels, bytes, coded, 1);
}

std::optional<PictureClaim> WebpClaim(const uint8_t* b, size_t n)
{
    // The furthest field of the three layouts ends at byte 30.
    if (n < 30)
        return std::nullopt;
    const std::string_view chunk(reinterpret_cast<const char*>(b + 12), 4);
    uint64_t width = 0;
    uint64_t height = 0;
    // The extended header stores each side less one in 24 bits, so neither can come out as zero.
    if (chunk == "VP8X") {
        width = uint64_t(ByteOrder::Le24(b + 24)) + 1;
        height = uint64_t(ByteOrder::Le24(b + 27)) + 1;
    } else if (chunk == "VP8 ") {
        // These three bytes are the start code of a key frame. The sides behind it use 14 bits
        // each; the upper two bits hold a scaling hint and are masked off.
        if (b[23] != 0x9D || b[24] != 0x01 || b[25] != 0x2A)
            return std::nullopt;
        width = ByteOrder::Le16(b + 26) & 0x3FFF;
        height = ByteOrder::Le16(b + 28) & 0x3FFF;
    } else if (chunk == "VP8L") {
        if (b[20] != 0x2F)
            return std::nullopt;
        // After the signature byte come two 14-bit fields, width less one and then height less
        // one: 99 | 49 << 14 means 100 x 50.
        const uint32_t bits = ByteOrder::Le32(b + 21);
        width = (bits & 0x3FFF) + 1;
        height = ((bits >> 14) & 0x3FFF) + 1;
    } else {
        return std::nullopt;
    }
    if (width == 0 || height == 0)
        return std::nullopt;
    const uint64_t coded = SaturatingProduct(SaturatingProduct(width, height), 4);
    return Claim(width, height, 4, 1, coded, kBlankPackingExpansion);
}

// The image size of a JPEG 2000 codestream (its SIZ segment) or of a JP2 file (the image header
// box inside the header box).
std::optional<PictureClaim> Jpeg2000Claim(const uint8_t* b, size_t n)
{
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t components = 0;
    uint32_t bits = 0;
    if (n >= 43 && b[0] == 0xFF && b[1] == 0x4F && b[2] == 0xFF && b[3] == 0x51) {
        const uint32_t xs = ByteOrder::Be32(b + 8), ys = ByteOrder::Be32(b + 12), xo = ByteOrder::Be32(b + 16), yo = ByteOrder::Be32(b + 20);
        // The picture is the part of the reference grid beyond its offset, so 1000 with offset 200
        // gives 800. The test keeps the unsigned subtractions below from wrapping and the sides
        // above zero.
        if (xo >= xs || yo >= ys)
            return std::nullopt;
        width = xs - xo;
        height = ys - yo;
        components = ByteOrder::Be16(b + 40);
        // The low seven bits hold the depth less one and the top bit the sign: 0x07 and 0x87 both
        // mean 8 bits.
        bits = (b[42] & 0x7F) + 1u;
    } else {
        // Boxes: length (with the 8 bytes of length and type; 1: a 64-bit length follows;
        // 0: to the end), type. The header box holds the image header box.
        size_t i = 0;
        // The end of the box being walked: the whole input at first, the header box once it is
        // entered.
        size_t end = n;
        for (;;) {
            if (i + 8 > end)
                return std::nullopt;
            uint64_t length = ByteOrder::Be32(b + i);
            const std::string_view type(reinterpret_cast<const char*>(b + i + 4), 4);
            size_t head = 8;
            if (length == 1) {
                if (i + 16 > end)
                    return std::nullopt;
                length = uint64_t(ByteOrder::Be32(b + i + 8)) << 32 | ByteOrder::Be32(b + i + 12);
                head = 16;
            } else if (length == 0) {
                length = end - i;
            }
            // A box shorter than its own head is malformed; a length of 0 was replaced above and
            // does not end up here as such.
            if (length < head)
                return std::nullopt;
            if (type == "jp2h") {
                // Entering the box moves past its head only, so the next round reads its first
                // child. At 32 with length 45 the walk goes on from 40 and stops at 77.
                end = size_t(std::min<uint64_t>(end, i + length));
                i += head;
                continue;
            }
            if (type == "ihdr") {
                if (i + head + 11 > end)
                    return std::nullopt;
                const uint8_t* h = b + i + head;
                height = ByteOrder::Be32(h);
                width = ByteOrder::Be32(h + 4);
                components = ByteOrder::Be16(h + 8);
                // 0xFF says that the components differ in depth; 16 bits are then assumed, giving
                // two bytes a sample.
                bits = h[10] == 0xFF ? 16 : (h[10] & 0x7F) + 1u;
                break;
            }
            // Comparing with the remaining bytes keeps the step below inside the input, even for a
            // 64-bit length.
            if (length > end - i)
                return std::nullopt;
            i += size_t(length);
        }
    }
    if (width == 0 || height == 0 || components == 0)
        return std::nullopt;
    const uint64_t bytes = bits > 8 ? 2 : 1;
    const uint64_t coded =
        SaturatingProduct(SaturatingProduct(width, height), SaturatingProduct(components, bytes));
    // The decoder works on 32-bit samples before the picture takes them.
    return Claim(width, height, components, 4, coded, kBlankPackingExpansion);
}

} // namespace

uint64_t SaturatingProduct(uint64_t a, uint64_t b)
{
    uint64_t product = 0;
    // The builtin reports overflow and leaves the wrapped product behind, which must not be used.
    if (__builtin_mul_overflow(a, b, &product))
        return std::numeric_limits<uint64_t>::max();
    return product;
}

bool ClaimAlwaysFits(const PictureClaim& claim)
{
    // The limit itself passes: 4096 x 4096 with four one-byte channels is exactly 64 MB.
    return claim.pictureBytes <= kAlwaysAllowedBytes;
}

bool ClaimFitsFile(const PictureClaim& claim, uint64_t fileBytes)
{
    if (ClaimAlwaysFits(claim))
        return true;
    // A WebP of 16000 x 16000 claims 1,024,000,000 bytes; at 262,144 a file byte it needs at least
    // 3907 bytes. The lower bound of 1 keeps a zero expansion from refusing every larger picture.
    return claim.codedBytes <= SaturatingProduct(fileBytes, std::max<uint64_t>(claim.expansion, 1));
}

std::optional<PictureClaim> ClaimOfHeader(int32_t format, const uint8_t* bytes, size_t size)
{
    if (!bytes)
        return std::nullopt;
    // Formats without a case here, TIFF among them, yield no claim.
    switch (format) {
    case ImgoraJpeg:
        return JpegClaim(bytes, size);
    case ImgoraPng:
        return PngClaim(bytes, size);
    case ImgoraBmp:
        return BmpClaim(bytes, size);
    case ImgoraPnm:
        return PnmClaim(bytes, size);
    case ImgoraWebp:
        return WebpClaim(bytes, size);
    case ImgoraJpeg2000:
        return Jpeg2000Claim(bytes, size);
    default:
        return std::nullopt;
    }
}

namespace {

bool SourceClaimFits(int32_t format, const EncodedSource& source, const uint8_t* head,
                     size_t headBytes)
{
    const std::optional<PictureClaim> claim = ClaimOfHeader(format, head, headBytes);
    // No claim means no refusal here, as the decoder judges such a header itself. Small pictures
    // also leave here, before the coded data is walked.
    if (!claim || ClaimAlwaysFits(*claim))
        return true;
    return CodedDataFillsClaim(format, *claim, source);
}

} // namespace

bool EncodedClaimFits(int32_t format, const uint8_t* bytes, size_t size)
{
    if (format == ImgoraTiff)
        return TiffMemoryClaimFits(bytes, size);
    // The bytes serve both as the header to parse and as the source whose coded data is weighed.
    return SourceClaimFits(format, EncodedSource(bytes, size), bytes, size);
}

bool FileClaimFits(int32_t format, const std::string& file, const uint8_t* head, size_t headBytes)
{
    // TIFF is handed on by file name; head is not used for it.
    if (format == ImgoraTiff)
        return TiffFileClaimFits(file);
    const std::optional<EncodedSource> source = EncodedSource::OpenFile(file);
    // A file that cannot be opened fails the check, before its claim is looked at and so even for
    // a small picture.
    return source && SourceClaimFits(format, *source, head, headBytes);
}
