// DeviceLayerStartup: joining the device layer to the library: its log lines and the emulated
// cameras.
#pragma once

namespace pelmora {

// Routes the device layer's log lines through the SDK log and installs the
// emulated cameras named by $PELMORA_EMULATE (none when it is unset).
void StartDeviceLayer();

} // namespace pelmora
