// DeviceTransport: the few primitives the device layer needs from a camera link.
#pragma once

#include "sdk/platform/HResult.h"

#include <cstdint>

namespace pelmora {

// One vendor control request; the data length travels separately.
struct VendorRequest {
    uint8_t direction; // 0 host to device, non-zero device to host
    uint8_t request;
    uint16_t value;
    uint16_t index;
};
static_assert(sizeof(VendorRequest) == 6);

constexpr uint8_t kHostToDevice = 0;
constexpr uint8_t kDeviceToHost = 1;

// A camera link. The USB backend fills these with control and bulk transfers;
// the recording fake answers from a script. Every camera feature is written
// once above this interface.
class DeviceTransport {
public:
    virtual ~DeviceTransport() = default;

    // One control transfer. `transferred` may be null. notifyLoss asks for the
    // device-lost notice when the transfer proves the device gone.
    virtual HRESULT VenReq(const VendorRequest& req, void* data, uint32_t length,
                           uint32_t* transferred, bool notifyLoss) = 0;

    // Bulk transfers: the byte count, or a negative HRESULT.
    virtual int32_t ReadPipe(uint32_t pipe, void* data, uint32_t length) = 0;
    virtual int32_t WritePipe(uint32_t pipe, const void* data, uint32_t length) = 0;

    // The pauses a request sequence needs between transfers. Part of the
    // transport so that a fake can record them instead of waiting.
    virtual void Pause(uint32_t milliseconds) = 0;

    // bcdDevice of the device descriptor; request forms change at 0x100.
    virtual uint16_t Revision() const = 0;
};

} // namespace pelmora
