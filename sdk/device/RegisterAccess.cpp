// RegisterAccess: register request sequences over the device transport.
#include "sdk/device/RegisterAccess.h"

#include "sdk/device/RegisterMask.h"
#include "sdk/platform/DeviceLog.h"

namespace pelmora {

// Turns register operations into vendor requests on the device transport. Masked writes meet in
// WriteMasked, which applies the mask of the session word and lets the transport's revision pick
// the request form before Send issues it. Command and WriteRegBulk go out unmasked. The session
// word has to be set before masked traffic, because each request computes its mask afresh from the
// stored word.
uint16_t RegisterAccess::Mask() const {
    return RegisterMaskFor(sessionWord_);
}

HRESULT RegisterAccess::Send(const EncodedRequest& r) {
    // The one-byte data stage of the old write form is ignored by the device.
    uint8_t scratch[4] = {};
    return transport_.VenReq(r.req, r.length ? scratch : nullptr, r.length, nullptr, true);
}

HRESULT RegisterAccess::WriteMasked(uint8_t request, uint16_t reg, uint16_t data) {
    return Send(MaskedWrite(request, reg, data, Mask(), transport_.Revision()));
}

HRESULT RegisterAccess::WriteReg8(uint16_t reg, uint16_t data) {
    const RegisterPair f = Reg8Fields(reg, data);
    return WriteMasked(kReqRegWrite, f.reg, f.value);
}

HRESULT RegisterAccess::Command(uint8_t request, uint16_t value, uint16_t index) {
    return Send(WriteFormRequest(request, value, index, transport_.Revision()));
}

HRESULT RegisterAccess::WriteTable(uint8_t request, std::span<const RegisterPair> pairs) {
    for (const RegisterPair& p : pairs) {
        // A pause entry sends nothing, so 0xFFFF can't be written as a register through a table.
        if (p.reg == 0xFFFF) {
            transport_.Pause(p.value);
            continue;
        }
        const HRESULT hr = WriteMasked(request, p.reg, p.value);
        if (Failed(hr))
            return hr;
    }
    return HrOk;
}

// page_ changes before the write, so Page() names the requested page even when the write fails;
// the 100 ms wait follows only a successful write.
HRESULT RegisterAccess::SelectPage(uint8_t page, uint16_t reg) {
    transport_.Pause(20);
    page_ = page;
    const HRESULT hr = WriteReg(reg, page);
    if (Failed(hr))
        return hr;
    transport_.Pause(100);
    return hr;
}

HRESULT RegisterAccess::ReadReg(uint16_t reg, uint16_t* value) {
    const EncodedRequest r = MaskedRead(reg, Mask());
    uint8_t bytes[2] = {};
    HRESULT hr = transport_.VenReq(r.req, bytes, r.length, nullptr, true);
    if (Failed(hr))
        return hr;
    transport_.Pause(1);
    // Cleared so that nothing from the discarded first read can pass for the second answer.
    bytes[0] = bytes[1] = 0;
    hr = transport_.VenReq(r.req, bytes, r.length, nullptr, true);
    if (Failed(hr))
        return hr;
    if (value != nullptr)
        *value = DecodeRegisterValue(bytes);
    return hr;
}

// The wider signed result keeps a failure (-1) apart from a register holding 0xFFFF, which returns
// 65535.
int32_t RegisterAccess::ReadSonyReg(uint16_t reg) {
    if (page_ == 0) {
        for (int i = 0; i < 2; ++i) {
            if (Failed(WriteReg(reg, 0)))
                return -1;
            transport_.Pause(1);
        }
    }
    uint16_t value = 0;
    if (Failed(ReadReg(reg, &value)))
        return -1;
    return value;
}

HRESULT RegisterAccess::WriteRegBulk(std::span<const RegisterPair> pairs) {
    if (DevRequestTraceOn()) {
        for (const RegisterPair& p : pairs)
            DevLog("%s: 0x%04x, 0x%04x", "bWriteRegBulk", p.reg, p.value);
    }
    std::vector<uint8_t> data = EncodeRegisterPairs(pairs);
    // Registers and values travel in the data stage, four bytes per pair, so the request's own
    // fields stay 0.
    const VendorRequest req{kHostToDevice, kReqRegBulk, 0, 0};
    return transport_.VenReq(req, data.data(), static_cast<uint32_t>(data.size()), nullptr, true);
}

} // namespace pelmora
