// GuidePort: connecting the stand-alone guide port and sending pulses through a camera or the HID
// accessory.
#include "sdk/device/GuidePort.h"

#include "sdk/device/CUsb.h"
#include "sdk/device/ModelTable.h"
#include "sdk/platform/DeviceDirectory.h"

#include <mutex>

namespace pelmora {
namespace {

// One port serves the whole process and holds either a camera or the accessory, not both.
// Connecting looks for a camera first and falls back to the accessory; pulses and state queries
// then go to whichever is held. Without a prior successful connect they return 0. One mutex covers
// every access, so a pulse waits while a connect is still searching.
struct Port {
    std::mutex mutex;
    std::unique_ptr<CUsb> camera;
    std::unique_ptr<HidReportDevice> accessory;
    GuideAccessoryOpener opener;
};

Port& ThePort()
{
    // Built on first use; the language makes this initialisation thread-safe.
    static Port port;
    return port;
}

std::unique_ptr<HidReportDevice> OpenAccessory(Port& p)
{
    // A set opener replaces hidraw altogether: if it returns null, hidraw is not tried.
    if (p.opener)
        return p.opener();
    return OpenHidrawDevice(kGuideAccessoryVendorId, kGuideAccessoryProductId);
}

} // namespace

std::array<uint8_t, 4> GuidePulseReport(uint32_t direction, uint32_t duration)
{
    // Direction 1 for 1000 gives 03 83 E8 03. Duration bits above the sixteenth are dropped, so
    // 65536 would go out as 0.
    return {3, static_cast<uint8_t>(0x82 + direction), static_cast<uint8_t>(duration & 0xFF),
            static_cast<uint8_t>((duration >> 8) & 0xFF)};
}

void SetGuideAccessoryOpener(GuideAccessoryOpener opener)
{
    Port& p = ThePort();
    std::lock_guard lock(p.mutex);
    // A port already connected stays as it is; the new opener counts from the next search for an
    // accessory.
    p.opener = std::move(opener);
}

int32_t GuidePortConnect(int32_t connect)
{
    Port& p = ThePort();
    std::lock_guard lock(p.mutex);
    if (connect == 0) {
        if (p.camera) {
            // The handle opened by the connect is closed before its object is destroyed.
            p.camera->CloseInternalHandle();
            p.camera.reset();
        } else {
            p.accessory.reset();
        }
        return 1;
    }
    if (p.camera || p.accessory)
        return 1;
    for (const UsbDeviceInfo& d : Devices().Enumerate(kCameraVendorId)) {
        const ModelRecord* model = Models().GetModel(d.vendorId, d.productId);
        if (model == nullptr || (model->flags & kModelFlagSt4) == 0)
            continue;
        // Only the link is opened: a camera open elsewhere refuses it and the
        // next one is tried.
        auto camera = std::make_unique<CUsb>(nullptr, 0, 0, nullptr, nullptr, d.id, 4, false);
        // A camera that does not open is destroyed at the end of this pass, before the next one is
        // tried.
        if (Succeeded(camera->OpenInternalHandle())) {
            p.camera = std::move(camera);
            return 1;
        }
    }
    p.accessory = OpenAccessory(p);
    return p.accessory ? 1 : 0;
}

int32_t GuidePortPulse(uint32_t direction, uint32_t duration)
{
    Port& p = ThePort();
    std::lock_guard lock(p.mutex);
    // The camera's HRESULT is passed on unchanged, so success here is S_OK and not the accessory's
    // 1.
    if (p.camera)
        return p.camera->ST4PlusGuide(direction, duration);
    if (p.accessory) {
        const std::array<uint8_t, 4> report = GuidePulseReport(direction, duration);
        return p.accessory->SetOutputReport(report) ? 1 : 0;
    }
    return 0;
}

int32_t GuidePortState()
{
    Port& p = ThePort();
    std::lock_guard lock(p.mutex);
    if (p.camera)
        return p.camera->ST4PlusGuideState();
    if (p.accessory) {
        // The first byte is the report id to ask for, the second receives the state. A failed read
        // counts as idle.
        uint8_t report[2] = {5, 0};
        return p.accessory->GetInputReport(report) && report[1] != 0 ? 1 : 0;
    }
    return 0;
}

} // namespace pelmora
