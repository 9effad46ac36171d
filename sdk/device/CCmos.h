// CCmos, C2630: the device classes of the 16-bit-register CMOS cameras, and of the one behind the
// 2630 bridge.
#pragma once

#include "sdk/device/CUsb.h"

namespace pelmora {

class CCmos : public CUsb {
public:
    using CUsb::CUsb;

    virtual uint8_t GetRegReadRequest() { return kReqRegRead; }
    virtual uint8_t GetRegWriteRequest() { return kReqRegWrite; }

    HRESULT WriteModelReg(uint16_t reg, uint16_t value)
    {
        return Registers().WriteModelReg(reg, value, GetRegWriteRequest());
    }
    HRESULT WriteModelTable(std::span<const RegisterPair> pairs)
    {
        return Registers().WriteModelTable(pairs, GetRegWriteRequest());
    }
};

class C2630 : public CCmos {
public:
    using CCmos::CCmos;

    HRESULT bLegacyInit(uint8_t type) override;
    bool OnGrabPacket(GrabContext& ctx, uint32_t slot) override;
    HRESULT bLegacyFini() override;
    HRESULT bSelfCheck() override;
    HRESULT Authenticate() override;
    HRESULT SendChallenge(uint8_t request, const Challenge& challenge) override;

    // 1 once the bridge's bulk engine has stopped; a value with a zero low
    // byte when the request failed.
    uint32_t bIsBulkStop();
    // One register of the bridge chip (not masked).
    HRESULT bWrite2630(uint16_t reg, uint16_t value);
    // The bridge's output window.
    HRESULT Set2630Format(uint16_t width, uint16_t height);
};

} // namespace pelmora
