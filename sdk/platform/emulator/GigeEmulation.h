// GigeEmulation: emulated GigE cameras from the PELMORA_EMULATE setting.
#pragma once

#include "sdk/platform/emulator/GigeLoopbackServer.h"

#include <memory>
#include <string>
#include <string_view>

namespace pelmora::emu {

// The MTU the adapter override reports for emulated cameras (jumbo frames,
// so the stream uses 8000-byte payloads).
constexpr uint32_t kEmulatedGigeMtu = 9000;

// True for a GigE token of the setting: "gige" and a model letter, with an
// optional "-" or ":" between ("gigeG", "gige-g", "GIGE:A"), and optionally
// "/" and the number of frames after which the camera leaves the network
// ("gigeB/60"). "gigeM" is a monochrome camera on model G's sensor.
bool IsGigeToken(std::string_view token);
// The model letters of the setting's GigE tokens, in order ("M" for the monochrome camera).
std::string ParseEmulateGigeSetting(std::string_view setting);

// Starts the setting's emulated GigE cameras on the loopback interface and
// points the GigE adapter layer at them (replacing earlier ones); null and
// no override when it names none.
std::shared_ptr<GigeLoopbackServer> InstallEmulatedGigeCameras(std::string_view setting);

} // namespace pelmora::emu
