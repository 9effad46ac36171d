// GuidePort: the process-wide ST4 guide port for callers without an open camera: a camera or a HID
// accessory.
#pragma once

#include "sdk/platform/HidReportDevice.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace pelmora {

// USB ids of the separate guide accessory.
constexpr uint16_t kGuideAccessoryVendorId = 0x10C4;
constexpr uint16_t kGuideAccessoryProductId = 0x82CD;
// Model flag of cameras with an ST4 port.
constexpr uint64_t kModelFlagSt4 = 0x200;

// 0 disconnects (1). Otherwise, when no port exists, takes the first ST4
// camera that opens, else the HID accessory: 1, or 0 when neither was found;
// with a port already there, 1 and nothing else happens.
int32_t GuidePortConnect(int32_t connect);
// Camera port: the camera's result (S_OK on success); accessory: 1 when the
// report went out, else 0; no port: 0.
int32_t GuidePortPulse(uint32_t direction, uint32_t duration);
// 1 while a pulse runs, 0 otherwise (also without a port; a camera port
// passes its request's failure on).
int32_t GuidePortState();

// The accessory's output report: id 3, 0x82 + direction, duration (16 bits, little-endian).
std::array<uint8_t, 4> GuidePulseReport(uint32_t direction, uint32_t duration);

// Where the accessory comes from; hidraw by default (tests hand a fake).
using GuideAccessoryOpener = std::function<std::unique_ptr<HidReportDevice>()>;
void SetGuideAccessoryOpener(GuideAccessoryOpener opener);

} // namespace pelmora
