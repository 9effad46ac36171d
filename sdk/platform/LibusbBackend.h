// LibusbBackend: the cameras on the bus, found and opened through libusb.
#pragma once

#include "sdk/platform/DeviceDirectory.h"
#include "sdk/platform/LibusbContext.h"

#include <memory>

namespace pelmora {

class LibusbBackend final : public UsbBackend {
public:
    explicit LibusbBackend(LibusbApi& api);

    void Enumerate(uint16_t vendorId, std::vector<UsbDeviceInfo>& out) override;
    std::unique_ptr<DeviceTransport> Open(uint16_t vendorId, uint16_t productId, uint32_t ordinal,
                                          HRESULT* hr) override;
    HRESULT Replug(uint16_t vendorId, uint16_t productId, uint32_t ordinal) override;

private:
    std::shared_ptr<LibusbContext> context_;
};

// The bus backend over the system's libusb.
std::shared_ptr<UsbBackend> MakeLibusbBackend();

} // namespace pelmora
