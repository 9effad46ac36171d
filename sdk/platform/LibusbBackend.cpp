// LibusbBackend: listing the maker's devices in bus order, opening one exclusively, resetting one.
#include "sdk/platform/LibusbBackend.h"

#include "sdk/platform/DeviceLog.h"
#include "sdk/platform/LibusbTransport.h"

#include <algorithm>
#include <array>

namespace pelmora {
namespace {

struct Found {
    libusb_device* device;
    uint16_t productId;
    uint16_t revision;
    std::array<uint8_t, 9> position; // bus, then the port path
};

// The vendor's devices in bus order, so that an index means the same device
// from one listing to the next while nothing is plugged.
class DeviceList {
public:
    DeviceList(LibusbApi& api, libusb_context* ctx, uint16_t vendorId) : api_(api)
    {
        if (ctx == nullptr)
            return;
        const ssize_t n = api_.GetDeviceList(ctx, &list_);
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor d{};
            if (api_.GetDeviceDescriptor(list_[i], &d) != LIBUSB_SUCCESS || d.idVendor != vendorId)
                continue;
            Found f{list_[i], d.idProduct, d.bcdDevice, {}};
            f.position[0] = api_.GetBusNumber(list_[i]);
            const int depth = api_.GetPortNumbers(list_[i], f.position.data() + 1,
                                                  static_cast<int>(f.position.size() - 1));
            if (depth < 0)
                std::fill(f.position.begin() + 1, f.position.end(), 0);
            found_.push_back(f);
        }
        std::stable_sort(found_.begin(), found_.end(),
                         [](const Found& a, const Found& b) { return a.position < b.position; });
    }
    ~DeviceList()
    {
        if (list_ != nullptr)
            api_.FreeDeviceList(list_, 1);
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    const std::vector<Found>& Devices() const { return found_; }
    const Found* Nth(uint16_t productId, uint32_t ordinal) const
    {
        for (const Found& f : found_) {
            if (f.productId == productId && ordinal-- == 0)
                return &f;
        }
        return nullptr;
    }

private:
    LibusbApi& api_;
    libusb_device** list_ = nullptr;
    std::vector<Found> found_;
};

HRESULT FromLibusb(int rc)
{
    return HResultFromWin32(static_cast<int32_t>(UsbErrorFromLibusb(rc)));
}

} // namespace

LibusbBackend::LibusbBackend(LibusbApi& api) : context_(std::make_shared<LibusbContext>(api)) {}

std::shared_ptr<UsbBackend> MakeLibusbBackend()
{
    return std::make_shared<LibusbBackend>(SystemLibusb());
}

void LibusbBackend::Enumerate(uint16_t vendorId, std::vector<UsbDeviceInfo>& out)
{
    DeviceList list(context_->Api(), context_->Get(), vendorId);
    for (const Found& f : list.Devices()) {
        UsbDeviceInfo info;
        info.vendorId = vendorId;
        info.productId = f.productId;
        info.revision = f.revision;
        out.push_back(std::move(info));
    }
}

std::unique_ptr<DeviceTransport> LibusbBackend::Open(uint16_t vendorId, uint16_t productId,
                                                     uint32_t ordinal, HRESULT* hr)
{
    LibusbApi& api = context_->Api();
    DeviceList list(api, context_->Get(), vendorId);
    const Found* f = list.Nth(productId, ordinal);
    if (f == nullptr) {
        *hr = HResultFromWin32(static_cast<int32_t>(UsbError::FileNotFound));
        return nullptr;
    }
    libusb_device_handle* handle = nullptr;
    int rc = api.Open(f->device, &handle);
    if (rc != LIBUSB_SUCCESS) {
        *hr = FromLibusb(rc);
        return nullptr;
    }
    api.SetAutoDetachKernelDriver(handle, 1);
    // The interface claim makes the open exclusive, as the camera link is:
    // a second open, here or in another program, is refused as busy.
    rc = api.ClaimInterface(handle, 0);
    if (rc != LIBUSB_SUCCESS) {
        if (DevErrorOn())
            DevLog("%s: claim = %d", "OpenInternalHandle", rc);
        api.Close(handle);
        *hr = FromLibusb(rc);
        return nullptr;
    }
    *hr = HrOk;
    return std::make_unique<LibusbTransport>(context_, handle, f->revision);
}

HRESULT LibusbBackend::Replug(uint16_t vendorId, uint16_t productId, uint32_t ordinal)
{
    LibusbApi& api = context_->Api();
    DeviceList list(api, context_->Get(), vendorId);
    const Found* f = list.Nth(productId, ordinal);
    if (f == nullptr)
        return HrInvalidArg;
    libusb_device_handle* handle = nullptr;
    int rc = api.Open(f->device, &handle);
    if (rc != LIBUSB_SUCCESS)
        return FromLibusb(rc);
    // A port reset makes the device leave and re-enter the bus.
    rc = api.ResetDevice(handle);
    api.Close(handle);
    // NOT_FOUND: the device came back as a new device, as a replug does.
    if (rc != LIBUSB_SUCCESS && rc != LIBUSB_ERROR_NOT_FOUND)
        return FromLibusb(rc);
    return HrOk;
}

} // namespace pelmora
