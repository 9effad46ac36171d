// NameRecord: the 192-byte block at EEPROM address 0 that holds a camera's user-assigned name.
#pragma once

#include "sdk/platform/HResult.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pelmora {

constexpr uint32_t kNameRecordSize = 192;
constexpr uint32_t kNameFieldSize = 64;
constexpr char kNameSignature[] = "$NAMEV1$";

// "$NAMEV1$", the name (at most 63 bytes) and zeros. The caller has refused
// longer names; a longer one is cut so that the record stays terminated.
std::array<uint8_t, kNameRecordSize> EncodeNameRecord(std::string_view name);

// S_OK with the 64-byte name field in `name`; S_FALSE for an empty name;
// E_UNEXPECTED for a block without the signature; E_NOTIMPL when fewer than
// 192 bytes were read.
HRESULT DecodeNameRecord(std::span<const uint8_t> record, char name[kNameFieldSize]);

} // namespace pelmora
