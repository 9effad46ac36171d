// FirmwareUpdater: a camera's firmware (and FPGA image) replaced from an update file, the camera
// opened by its id for the update alone.
#pragma once

#include "sdk/api/PelmoraTypes.h"

#include <string_view>

namespace pelmora {

// S_OK; E_INVALIDARG for an unusable file, a camera that does not open or is of another model;
// the device's open failure; or the failing write's result.
HRESULT UpdateFirmware(std::u16string_view id, std::u16string_view path,
                       PelmoraProgressCallback progress, void* ctx);

} // namespace pelmora
