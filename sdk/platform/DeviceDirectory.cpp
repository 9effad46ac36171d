// DeviceDirectory: joining the bus and the emulated cameras under one id scheme.
#include "sdk/platform/DeviceDirectory.h"

#include "sdk/platform/LibusbApi.h"
#include "sdk/platform/LibusbBackend.h"

#include <map>

namespace pelmora {
namespace {

// Indexes per product id from `first` on, in the backend's order.
void AppendIndexed(std::vector<UsbDeviceInfo>& found, uint32_t first, uint32_t limit,
                   std::vector<UsbDeviceInfo>& out)
{
    // A product id seen for the first time starts counting at 0. With first = 10, two devices of
    // one product get 10 and 11, and the first device of another product gets 10 again.
    std::map<uint16_t, uint32_t> next;
    for (UsbDeviceInfo& d : found) {
        uint32_t& n = next[d.productId];
        const uint32_t index = first + n++;
        // Devices past the range are dropped, not renumbered: with first 0 and limit 10, an
        // eleventh bus device of one product would get index 10, which belongs to the emulated
        // range.
        if (index >= limit)
            continue;
        d.index = index;
        d.id = FormatDeviceId(index, d.productId);
        out.push_back(std::move(d));
    }
}

} // namespace

DeviceDirectory& Devices()
{
    // The bus backend the directory makes keeps calling the system's libusb until the
    // directory goes at exit: made first, the library's binding is destroyed last.
    SystemLibusb();
    static DeviceDirectory directory;
    return directory;
}

// Runs with mutex_ held by Enumerate or Resolve. busMade_ records that the choice was made, so a
// null backend is not replaced on the next call.
std::shared_ptr<UsbBackend> DeviceDirectory::Bus()
{
    if (!busMade_) {
        busMade_ = true;
        if (!bus_)
            bus_ = MakeLibusbBackend();
    }
    return bus_;
}

void DeviceDirectory::SetBusBackend(std::shared_ptr<UsbBackend> backend)
{
    std::lock_guard lock(mutex_);
    bus_ = std::move(backend);
    // Set even for a null backend, which leaves the directory without a bus instead of letting
    // Bus() make the libusb one.
    busMade_ = true;
}

void DeviceDirectory::SetEmulatedBackend(std::shared_ptr<UsbBackend> backend)
{
    std::lock_guard lock(mutex_);
    emulated_ = std::move(backend);
}

std::shared_ptr<UsbBackend> DeviceDirectory::EmulatedBackend()
{
    std::lock_guard lock(mutex_);
    return emulated_;
}

std::vector<UsbDeviceInfo> DeviceDirectory::Enumerate(uint16_t vendorId)
{
    // Local copies keep both backends alive if another thread replaces them, and let the listing
    // run without holding mutex_.
    std::shared_ptr<UsbBackend> bus, emulated;
    {
        std::lock_guard lock(mutex_);
        bus = Bus();
        emulated = emulated_;
    }
    std::vector<UsbDeviceInfo> out;
    if (bus) {
        std::vector<UsbDeviceInfo> found;
        bus->Enumerate(vendorId, found);
        for (UsbDeviceInfo& d : found)
            d.emulated = false;
        AppendIndexed(found, 0, kFirstEmulatedIndex, out);
    }
    if (emulated) {
        std::vector<UsbDeviceInfo> found;
        emulated->Enumerate(vendorId, found);
        for (UsbDeviceInfo& d : found)
            d.emulated = true;
        AppendIndexed(found, kFirstEmulatedIndex, kDeviceIndexLimit, out);
    }
    return out;
}

// Turns an id into a backend and the ordinal that backend counts by, undoing AppendIndexed: index
// 12 is ordinal 2 of the emulated backend, index 3 is ordinal 3 on the bus. Also false when the
// chosen backend is absent.
bool DeviceDirectory::Resolve(std::u16string_view id, uint16_t vendorId,
                              std::shared_ptr<UsbBackend>& backend, UsbDeviceId& parsed,
                              uint32_t& ordinal)
{
    const auto p = ParseDeviceId(id);
    if (!p || p->productId == 0 || p->index >= kDeviceIndexLimit)
        return false;
    // A device path carries its own vendor id, which must match the one asked for.
    if (p->devicePath && p->vendorId != vendorId)
        return false;
    parsed = *p;
    std::lock_guard lock(mutex_);
    if (parsed.index >= kFirstEmulatedIndex) {
        backend = emulated_;
        ordinal = parsed.index - kFirstEmulatedIndex;
    } else {
        backend = Bus();
        ordinal = parsed.index;
    }
    return backend != nullptr;
}

std::unique_ptr<DeviceTransport> DeviceDirectory::Open(std::u16string_view id, uint16_t vendorId,
                                                       HRESULT* hr)
{
    std::shared_ptr<UsbBackend> backend;
    UsbDeviceId parsed;
    uint32_t ordinal = 0;
    HRESULT result = HrFail;
    std::unique_ptr<DeviceTransport> t;
    if (Resolve(id, vendorId, backend, parsed, ordinal))
        t = backend->Open(vendorId, parsed.productId, ordinal, &result);
    // The code follows the pointer: a null transport reports a failure even if the backend left a
    // success code in result.
    if (hr != nullptr)
        *hr = t ? HrOk : (Failed(result) ? result : HrFail);
    return t;
}

HRESULT DeviceDirectory::Replug(std::u16string_view id, uint16_t vendorId)
{
    std::shared_ptr<UsbBackend> backend;
    UsbDeviceId parsed;
    uint32_t ordinal = 0;
    // An id whose backend is not installed ends here too, as an invalid argument.
    if (!Resolve(id, vendorId, backend, parsed, ordinal))
        return HrInvalidArg;
    return backend->Replug(vendorId, parsed.productId, ordinal);
}

} // namespace pelmora
