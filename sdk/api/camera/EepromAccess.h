// EepromAccess: the camera EEPROM operations the settings store reads and writes its blob through.
#pragma once

#include "sdk/platform/HResult.h"

#include <cstdint>

namespace pelmora {

class EepromAccess {
public:
    virtual ~EepromAccess() = default;
    // The number of bytes read, or a negative HRESULT.
    virtual int32_t ReadEeprom(uint32_t address, uint8_t* buffer, uint32_t length) = 0;
    virtual HRESULT WriteEeprom(uint32_t address, const uint8_t* data, uint32_t length) = 0;
};

} // namespace pelmora
