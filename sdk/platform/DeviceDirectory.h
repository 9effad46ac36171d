// DeviceDirectory: the USB cameras present, from the bus and from the emulator, and opening one by
// id.
#pragma once

#include "sdk/platform/DeviceTransport.h"
#include "sdk/platform/UsbDeviceId.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pelmora {

// One present device as a backend reports it.
struct UsbDeviceInfo {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t revision = 0; // bcdDevice
    uint32_t index = 0;    // set by the directory: the id's index
    std::u16string id;     // set by the directory: "%u-%04x"
    bool emulated = false;
};

// A source of devices: the bus through libusb, or the emulated cameras.
class UsbBackend {
public:
    virtual ~UsbBackend() = default;
    // The present devices of a vendor in a stable order (bus position for
    // real devices); the n-th device of a product id in this order is the one
    // Open and Replug mean by ordinal n.
    virtual void Enumerate(uint16_t vendorId, std::vector<UsbDeviceInfo>& out) = 0;
    // Opens the device exclusively; a device open elsewhere gives an error.
    virtual std::unique_ptr<DeviceTransport> Open(uint16_t vendorId, uint16_t productId,
                                                  uint32_t ordinal, HRESULT* hr) = 0;
    // Makes that one device leave and come back on the bus.
    virtual HRESULT Replug(uint16_t vendorId, uint16_t productId, uint32_t ordinal) = 0;
};

class DeviceDirectory {
public:
    // Present devices of the vendor: the bus's first (indexes 0..9 per product
    // id), then the emulated ones (10..19). Devices past an index range are
    // left out.
    std::vector<UsbDeviceInfo> Enumerate(uint16_t vendorId);
    // Opens the device an id names ("%u-%04x", or a device path for its
    // product's first device). *hr: E_FAIL for an unusable id, else the
    // backend's result.
    std::unique_ptr<DeviceTransport> Open(std::u16string_view id, uint16_t vendorId, HRESULT* hr);
    // Replugs exactly the device the id names (not every device of its product).
    HRESULT Replug(std::u16string_view id, uint16_t vendorId);

    // The bus backend is made on first use unless one was set; the emulated
    // one exists only when installed.
    void SetBusBackend(std::shared_ptr<UsbBackend> backend);
    void SetEmulatedBackend(std::shared_ptr<UsbBackend> backend);
    std::shared_ptr<UsbBackend> EmulatedBackend();

private:
    std::shared_ptr<UsbBackend> Bus();
    bool Resolve(std::u16string_view id, uint16_t vendorId, std::shared_ptr<UsbBackend>& backend,
                 UsbDeviceId& parsed, uint32_t& ordinal);

    std::mutex mutex_;
    bool busMade_ = false;
    std::shared_ptr<UsbBackend> bus_;
    std::shared_ptr<UsbBackend> emulated_;
};

// The library's directory.
DeviceDirectory& Devices();

} // namespace pelmora
