// CSony, CSonyCmos: the device classes of the cameras on Sony-type sensors (fan, status register,
// pages).
#pragma once

#include "sdk/device/CUsb.h"

namespace pelmora {

class CSony : public CUsb {
public:
    using CUsb::CUsb;
};

class CSonyCmos : public CSony {
public:
    using CSony::CSony;

    HRESULT WriteFan(uint16_t speed) override;
    int32_t ReadStatusRegister() override;

    HRESULT SelectPage(uint8_t page, uint16_t reg) { return Registers().SelectPage(page, reg); }
    int32_t ReadSonyReg(uint16_t reg) { return Registers().ReadSonyReg(reg); }
    HRESULT WriteReg0200(uint16_t value) { return Registers().WriteReg0200(value); }
};

} // namespace pelmora
