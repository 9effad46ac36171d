// DeviceEeprom: a device object's EEPROM as the settings store reads and writes its blob.
#pragma once

#include "sdk/api/camera/EepromAccess.h"
#include "sdk/device/ICam.h"

namespace pelmora {

class DeviceEeprom final : public EepromAccess {
public:
    explicit DeviceEeprom(ICam& device) : device_(device) {}
    int32_t ReadEeprom(uint32_t address, uint8_t* buffer, uint32_t length) override
    {
        return device_.ReadEeprom(address, buffer, length);
    }
    HRESULT WriteEeprom(uint32_t address, const uint8_t* data, uint32_t length) override
    {
        const int32_t n = device_.WriteEeprom(address, data, length);
        if (n < 0)
            return n;
        return static_cast<uint32_t>(n) == length ? HrOk : HrFail;
    }

private:
    ICam& device_;
};

} // namespace pelmora
