// CameraName: the user-assigned name kept in a camera's EEPROM, written and read without opening
// the camera.
#pragma once

#include "sdk/platform/HResult.h"

#include <string_view>

namespace pelmora {

// S_OK when the whole name block was written; E_INVALIDARG for a name of 64
// bytes or more (the device is not touched); E_POINTER for no name; else the
// open's or the write's failure (E_FAIL for a block written only in part).
HRESULT WriteCameraName(std::u16string_view id, const char* name);
// S_OK with the name; S_FALSE for an empty name; E_UNEXPECTED for an EEPROM
// without a name block; E_NOTIMPL when the block could not be read whole; or
// the open's failure.
HRESULT ReadCameraName(std::u16string_view id, char name[64]);

} // namespace pelmora
