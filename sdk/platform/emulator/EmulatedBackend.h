// EmulatedBackend: the emulated cameras as a device source, and their set-up from the
// PELMORA_EMULATE setting.
#pragma once

#include "sdk/platform/DeviceDirectory.h"
#include "sdk/platform/emulator/EmulatedCamera.h"

#include <memory>
#include <string_view>
#include <vector>

namespace pelmora::emu {

class EmulatedBackend final : public UsbBackend {
public:
    // One camera per letter (A..G), in the order given.
    explicit EmulatedBackend(std::string_view letters);

    void Enumerate(uint16_t vendorId, std::vector<UsbDeviceInfo>& out) override;
    std::unique_ptr<DeviceTransport> Open(uint16_t vendorId, uint16_t productId, uint32_t ordinal,
                                          HRESULT* hr) override;
    HRESULT Replug(uint16_t vendorId, uint16_t productId, uint32_t ordinal) override;

    size_t Count() const { return cameras_.size(); }
    std::shared_ptr<EmulatedCamera> Camera(size_t index) const { return cameras_.at(index); }

private:
    std::shared_ptr<EmulatedCamera> Nth(uint16_t productId, uint32_t ordinal) const;

    std::vector<std::shared_ptr<EmulatedCamera>> cameras_;
};

// The model letters a setting names: letters A..G (either case) separated by
// commas or spaces, "all" for one of each; GigE tokens ("gigeG") are the
// GigE emulation's; anything else is left out.
std::string ParseEmulateSetting(std::string_view setting);
// The setting's words, upper-cased, in order.
std::vector<std::string> EmulateTokens(std::string_view setting);
// Whether the setting holds "pan": the USB cameras' field then wanders over the scene as if a
// motorised stage moved the sample (for trying live stitching).
bool EmulateSettingPans(std::string_view setting);

// Puts the cameras the setting names into the library's device directory
// (replacing earlier ones); null and no cameras when it names none. The
// setting's GigE cameras start on the loopback interface as well
// (InstallEmulatedGigeCameras), found once the GigE engine runs.
std::shared_ptr<EmulatedBackend> InstallEmulatedCameras(std::string_view setting);

} // namespace pelmora::emu
