// DeviceLayerStartup: the log hooks of the device layer and the PELMORA_EMULATE setting.
#include "sdk/api/DeviceLayerStartup.h"

#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/platform/DeviceLog.h"
#include "sdk/platform/emulator/EmulatedBackend.h"

#include <cstdlib>

namespace pelmora {

// Joins the device layer to the SDK: StartDeviceLayer hands over the SDK's flag word and log
// printer, then installs the emulated cameras that the environment asks for. The assertion guards
// the first step, since both sides test the same bits of one word.
static_assert(DeviceLogBit::Error == Flag::ErrorLog && DeviceLogBit::Debug == Flag::DebugLog &&
                  DeviceLogBit::Lut == Flag::LutLog && DeviceLogBit::Verbose == Flag::VerboseLog &&
                  DeviceLogBit::Requests == Flag::ThreadTrace,
              "the device layer tests the SDK flag word's log bits");

void StartDeviceLayer()
{
    // Must come before the cameras are installed, so that lines logged during installation already
    // have their hooks.
    SetDeviceLogHooks({&PrivateFlags, &LogVPrintf});
    // An empty setting counts as unset.
    if (const char* setting = std::getenv("PELMORA_EMULATE"); setting != nullptr && *setting) {
        const auto cameras = emu::InstallEmulatedCameras(setting);
        LogPrintf("emulate: %s, %u camera(s)", setting,
                  cameras ? static_cast<unsigned>(cameras->Count()) : 0u);
    }
}

} // namespace pelmora
