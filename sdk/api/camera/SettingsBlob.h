// SettingsBlob: the packed settings text kept in the camera EEPROM ("CFBZ" header and a bzip2
// stream).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

constexpr uint32_t kSettingsBlobHeaderSize = 12;
// Both lengths of a blob lie in 1..65535.
constexpr uint32_t kSettingsBlobMaxLength = 65535;

struct SettingsBlobHeader {
    uint32_t compressedLength;
    uint32_t textLength;
};

// Checks the signature and both lengths of the first 12 bytes.
std::optional<SettingsBlobHeader> ParseSettingsBlobHeader(const uint8_t* header, size_t size);
// Decompresses exactly header.textLength bytes of text, or nothing.
std::optional<std::string> UnpackSettingsText(const SettingsBlobHeader& header,
                                              const uint8_t* compressed, size_t size);
// Header and compressed text (block size 9, work factor 30); empty when the text
// is empty, compression fails, or either length would not read back (above 65535).
std::vector<uint8_t> PackSettingsText(std::string_view text);

} // namespace pelmora
