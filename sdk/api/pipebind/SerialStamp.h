// SerialStamp: the 32-character serial number stamped after the defect block in the EEPROM.
#pragma once

#include <cstdint>

namespace pelmora {

constexpr unsigned kSerialStampSize = 32;

// Two uppercase letters; twelve digits of year (11..99), month, day, hour,
// minute and second; seventeen digits or uppercase letters; a zero byte.
bool IsValidSerialStamp(const uint8_t stamp[kSerialStampSize]);

} // namespace pelmora
