// LibusbTransport: one open camera on the bus: vendor requests, bulk pipes and frame reads in
// flight.
#pragma once

#include "sdk/platform/DeviceTransport.h"
#include "sdk/platform/LibusbContext.h"

#include <atomic>
#include <memory>

namespace pelmora {

// Every control transfer gives up after this long; the device is then taken as gone.
constexpr unsigned int kControlTimeoutMs = 1000;

class LibusbTransport final : public DeviceTransport {
public:
    // Takes over an open handle whose interface 0 is claimed.
    LibusbTransport(std::shared_ptr<LibusbContext> context, libusb_device_handle* handle,
                    uint16_t revision);
    ~LibusbTransport() override;

    HRESULT VenReq(const VendorRequest& req, void* data, uint32_t length, uint32_t* transferred,
                   bool notifyLoss) override;
    int32_t ReadPipe(uint32_t pipe, void* data, uint32_t length) override;
    int32_t WritePipe(uint32_t pipe, const void* data, uint32_t length) override;
    void Pause(uint32_t milliseconds) override;
    uint16_t Revision() const override { return revision_; }

    HRESULT PrepareReads(uint32_t slots) override;
    uint32_t BeginRead(uint32_t slot, uint8_t endpoint, void* buffer, uint32_t length,
                       Event& done) override;
    PipeReadResult EndRead(uint32_t slot) override;
    HRESULT AbortPipe(uint8_t endpoint) override;
    HRESULT ResetPipe(uint8_t endpoint) override;
    HRESULT ResetPort() override;
    bool DeviceGone() const override { return gone_.load(); }

private:
    struct Slot {
        LibusbTransport* owner = nullptr;
        libusb_transfer* transfer = nullptr;
        std::atomic<bool> busy{false};
        uint8_t endpoint = 0;
        Event* done = nullptr;
        PipeReadResult result;
    };
    static void LIBUSB_CALL OnTransfer(libusb_transfer* transfer);
    uint32_t Note(int libusbResult);
    bool EnsureTransfer(Slot& slot);

    std::shared_ptr<LibusbContext> context_;
    LibusbApi& api_;
    libusb_device_handle* handle_;
    uint16_t revision_;
    std::atomic<bool> gone_{false};
    Slot slots_[kMaxReadSlots];
};

} // namespace pelmora
