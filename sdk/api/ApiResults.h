// ApiResults: the result codes of the exported interface beyond those the device layer uses.
#pragma once

#include "sdk/platform/HResult.h"

namespace pelmora {

constexpr HRESULT HrNoInterface = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT HrPointer = static_cast<HRESULT>(0x80004003u);

} // namespace pelmora
