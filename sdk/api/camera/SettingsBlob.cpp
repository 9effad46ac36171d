// SettingsBlob: packing and unpacking of the EEPROM settings blob.
#include "sdk/api/camera/SettingsBlob.h"

#include <bzlib.h>
#include <cstring>

namespace pelmora {
namespace {

// Packs settings text into a 12-byte header followed by a bzip2 stream, and reads it back in two
// steps. ParseSettingsBlobHeader works on the header alone and yields the compressed length that
// UnpackSettingsText then insists on. Both lengths are stored low byte first at offsets 4 and 8,
// whatever the host's byte order. PackSettingsText keeps to the same upper limit as the parser, so
// what it writes can be read again.
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

std::optional<SettingsBlobHeader> ParseSettingsBlobHeader(const uint8_t* header, size_t size) {
    if (header == nullptr || size != kSettingsBlobHeaderSize || std::memcmp(header, "CFBZ", 4) != 0)
        return std::nullopt;
    const SettingsBlobHeader h{Le32(header + 4), Le32(header + 8)};
    if (h.compressedLength < 1 || h.compressedLength > kSettingsBlobMaxLength || h.textLength < 1 ||
        h.textLength > kSettingsBlobMaxLength)
        return std::nullopt;
    return h;
}

std::optional<std::string> UnpackSettingsText(const SettingsBlobHeader& header,
                                              const uint8_t* compressed, size_t size) {
    if (compressed == nullptr || size != header.compressedLength)
        return std::nullopt;
    std::string text(header.textLength, '\0');
    // Goes in as the room available and comes back as the bytes produced, which is how a stream
    // shorter than the header promised is noticed.
    unsigned int outLen = header.textLength;
    const int rc = BZ2_bzBuffToBuffDecompress(
        text.data(), &outLen, const_cast<char*>(reinterpret_cast<const char*>(compressed)),
        static_cast<unsigned int>(size), 0, 0);
    if (rc != BZ_OK || outLen != header.textLength)
        return std::nullopt;
    return text;
}

std::vector<uint8_t> PackSettingsText(std::string_view text) {
    if (text.empty() || text.size() > kSettingsBlobMaxLength)
        return {};
    // bzip2 can make short input longer, so the buffer exceeds the text: 100 bytes of text get
    // 1134.
    const size_t capacity = text.size() * 11 / 10 + 1024;
    std::vector<uint8_t> blob(kSettingsBlobHeaderSize + capacity);
    unsigned int outLen = static_cast<unsigned int>(capacity);
    const int rc = BZ2_bzBuffToBuffCompress(
        reinterpret_cast<char*>(blob.data() + kSettingsBlobHeaderSize), &outLen,
        const_cast<char*>(text.data()), static_cast<unsigned int>(text.size()), 9, 0, 30);
    if (rc != BZ_OK || outLen > kSettingsBlobMaxLength)
        return {};
    // The header is filled in last because the compressed length is known only now.
    std::memcpy(blob.data(), "CFBZ", 4);
    PutLe32(blob.data() + 4, outLen);
    PutLe32(blob.data() + 8, static_cast<uint32_t>(text.size()));
    blob.resize(kSettingsBlobHeaderSize + outLen);
    return blob;
}

} // namespace pelmora
