// UpdateDevice: flash-maintenance, LED and reset requests of a USB camera.
#include "sdk/device/UpdateDevice.h"

#include "sdk/device/JtagLoader.h"

namespace pelmora {

// Maps each update operation to a vendor request on the camera's transport, except the FPGA load,
// which is handed to JtagLoadFpga. Out builds the host-to-device requests, and the reading
// operations build their own. No progress is kept between calls, so sequencing and polling for the
// end of a busy phase are up to the caller.
HRESULT UsbUpdateDevice::Out(uint8_t request, uint16_t value, uint16_t index, const void* data,
                             uint32_t length) {
    const VendorRequest req{kHostToDevice, request, value, index};
    return transport_.VenReq(req, const_cast<void*>(data), length, nullptr, true);
}

HRESULT UsbUpdateDevice::VenReqCommand35(uint32_t mode) {
    return Out(kReqFlashTarget, 0, static_cast<uint16_t>(mode & 0xFF));
}

// The erase is triggered by a one-byte read; the byte is discarded and only the request's result
// counts.
HRESULT UsbUpdateDevice::VenReqRead33(uint32_t n) {
    uint8_t byte = 0;
    const VendorRequest req{kDeviceToHost, kReqFlashErase, 0, static_cast<uint16_t>(n & 0xFF)};
    return transport_.VenReq(req, &byte, 1, nullptr, true);
}

HRESULT UsbUpdateDevice::VenReqWrite31(const void* data, uint32_t length, int index) {
    return Out(kReqFlashWrite, 0, static_cast<uint16_t>(index), data, length);
}

HRESULT UsbUpdateDevice::VenReqBusy34() {
    // Starts nonzero, so a request that succeeds without delivering a byte reads as busy, not as
    // finished.
    uint8_t byte = 0xFF;
    const VendorRequest req{kDeviceToHost, kReqFlashBusy, 0, 0};
    const HRESULT hr = transport_.VenReq(req, &byte, 1, nullptr, true);
    if (Failed(hr))
        return hr;
    return byte != 0 ? HrPending : HrOk;
}

uint32_t UsbUpdateDevice::VenReqRead32(void* data, uint32_t length, int index) {
    const VendorRequest req{kDeviceToHost, kReqFlashRead, 0, static_cast<uint16_t>(index)};
    uint32_t got = 0;
    const HRESULT hr = transport_.VenReq(req, data, length, &got, true);
    // A short read is passed on as its smaller count, so the caller has to compare the result with
    // the length it asked for.
    if (Failed(hr) || got > length)
        return 0;
    return got;
}

HRESULT UsbUpdateDevice::VenReqCommandFE() {
    transport_.Pause(30);
    return Out(kReqFlashFinish, 0, 0);
}

HRESULT UsbUpdateDevice::DeviceReset() {
    return Out(kReqDeviceReset, 0, 0);
}

HRESULT UsbUpdateDevice::SetLedState(uint16_t led, uint16_t state, uint16_t period) {
    // LED 3 with state 2 gives index 0x0302; a state above 0xFF would spill into the LED number.
    return Out(kReqLedState, period, static_cast<uint16_t>((led << 8) | state));
}

HRESULT UsbUpdateDevice::JtagLoad(uint8_t action, const uint8_t* data, uint32_t length,
                                  ProgressCallback fn, void* ctx) {
    return JtagLoadFpga(transport_, action, data, length, fn, ctx);
}

} // namespace pelmora
