// DeviceTransport: the few primitives the device layer needs from a camera link.
#pragma once

#include "sdk/platform/Event.h"
#include "sdk/platform/HResult.h"
#include "sdk/platform/UsbErrors.h"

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

// The outcome of one bulk read: a UsbError number (None on success) and the bytes received.
struct PipeReadResult {
    uint32_t error = UsbError::None;
    uint32_t bytes = 0;
};

// Frame reads in flight (at most 26) plus the one of a single pipe read.
constexpr uint32_t kMaxReadSlots = 27;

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

    // Asynchronous bulk reads, one per slot (0 .. kMaxReadSlots - 1). PrepareReads
    // sets up what that many reads need once per open, so that reading frames
    // allocates nothing.
    virtual HRESULT PrepareReads(uint32_t slots)
    {
        (void)slots;
        return HrNotImpl;
    }
    // Starts a read of `length` bytes from the IN endpoint into `buffer`.
    // UsbError::None: under way, `done` is set when it ends (completed, failed
    // or aborted). Any other value: not started, `done` is left alone.
    virtual uint32_t BeginRead(uint32_t slot, uint8_t endpoint, void* buffer, uint32_t length,
                               Event& done)
    {
        (void)slot, (void)endpoint, (void)buffer, (void)length, (void)done;
        return UsbError::NotSupported;
    }
    // The outcome of a slot's read once its event is set.
    virtual PipeReadResult EndRead(uint32_t slot)
    {
        (void)slot;
        return {UsbError::NotSupported, 0};
    }
    // Cancels every read in flight on the endpoint; each ends with OperationAborted.
    virtual HRESULT AbortPipe(uint8_t endpoint)
    {
        (void)endpoint;
        return HrNotImpl;
    }
    // Clears a halted endpoint and its data toggle.
    virtual HRESULT ResetPipe(uint8_t endpoint)
    {
        (void)endpoint;
        return HrNotImpl;
    }
    // Resets the device's port; the device stays the same device.
    virtual HRESULT ResetPort() { return HrNotImpl; }
    // True once the link has seen the device go away (unplugged, powered off).
    virtual bool DeviceGone() const { return false; }
};

} // namespace pelmora
