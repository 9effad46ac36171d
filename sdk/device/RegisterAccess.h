// RegisterAccess: masked register reads and writes of a USB camera over its transport.
#pragma once

#include "sdk/device/RegisterEncoding.h"
#include "sdk/platform/DeviceTransport.h"

#include <cstdint>
#include <span>

namespace pelmora {

// Register routines of one open device. Each returns the first failing
// request's result and stops its sequence there.
class RegisterAccess {
public:
    explicit RegisterAccess(DeviceTransport& transport) : transport_(transport) {}

    // The session word of the current open; before an open the mask of 0 applies.
    void SetSessionWord(uint16_t word) { sessionWord_ = word; }
    uint16_t SessionWord() const { return sessionWord_; }
    uint16_t Mask() const;
    uint8_t Page() const { return page_; }
    DeviceTransport& Transport() { return transport_; }

    HRESULT WriteMasked(uint8_t request, uint16_t reg, uint16_t data);
    HRESULT WriteReg(uint16_t reg, uint16_t data) { return WriteMasked(kReqRegWrite, reg, data); }
    HRESULT WriteReg8(uint16_t reg, uint16_t data);
    HRESULT WriteRegD(uint16_t reg, uint16_t data) { return WriteMasked(kReqRegWriteD, reg, data); }
    HRESULT WriteSensorReg(uint16_t reg, uint16_t data) {
        return WriteMasked(kReqSensorWrite, reg, data);
    }
    HRESULT WriteReg0200(uint16_t data) { return WriteReg(0x0200, data); }
    HRESULT WriteReg2000(uint16_t data) { return WriteReg(0x2000, data); }
    HRESULT WriteModelReg(uint16_t reg, uint16_t data, uint8_t request = kReqRegWrite) {
        return WriteMasked(request, reg, data);
    }
    // (register, value) pairs; register 0xFFFF pauses for value milliseconds.
    HRESULT WriteSensorTable(std::span<const RegisterPair> pairs) {
        return WriteTable(kReqSensorWrite, pairs);
    }
    HRESULT WriteModelTable(std::span<const RegisterPair> pairs, uint8_t request = kReqRegWrite) {
        return WriteTable(request, pairs);
    }
    HRESULT SelectPage(uint8_t page, uint16_t reg);
    // The second of two reads 1 ms apart counts.
    HRESULT ReadReg(uint16_t reg, uint16_t* value);
    // The register value, or -1 on any failure.
    int32_t ReadSonyReg(uint16_t reg);
    // Unmasked write of many registers in one request.
    HRESULT WriteRegBulk(std::span<const RegisterPair> pairs);
    // A request in the revision's write form without masking and without data.
    HRESULT Command(uint8_t request, uint16_t value, uint16_t index);

private:
    HRESULT WriteTable(uint8_t request, std::span<const RegisterPair> pairs);
    HRESULT Send(const EncodedRequest& r);

    DeviceTransport& transport_;
    uint16_t sessionWord_ = 0;
    uint8_t page_ = 0;
};

} // namespace pelmora
