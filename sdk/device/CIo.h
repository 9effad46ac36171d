// CIo: the IO-line and UART interface of cameras that carry one (GigE cameras).
#pragma once

#include "sdk/platform/HResult.h"

#include <cstdint>

namespace pelmora {

class CIo {
public:
    virtual ~CIo() = default;
    // Even types set a line's setting; odd types read one back into *out.
    virtual HRESULT IoControl(uint32_t line, uint32_t type, int32_t value, int32_t* out) = 0;
    // The type-14 setting of line 0 (0 also when the camera is gone).
    virtual HRESULT IoControl14(uint8_t value) = 0;
    // S_OK or a failure.
    virtual int32_t UartWrite(const uint8_t* bytes, uint16_t length) = 0;
    // The number of bytes the camera answered with (0 after a time-out), or a failure.
    virtual int32_t UartRead(uint8_t* buffer, uint16_t length) = 0;
    virtual bool HasIoFeature() = 0;
};

} // namespace pelmora
