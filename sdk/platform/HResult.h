// HResult: the result type of the SDK's device and OS layers and the codes they return.
#pragma once

#include <cstdint>

namespace pelmora {

// Values as on Windows, so results pass unchanged through the exported interface.
using HRESULT = int32_t;

constexpr HRESULT HrOk = 0;
constexpr HRESULT HrFalse = 1;
constexpr HRESULT HrNotImpl = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT HrNoInterface = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT HrPointer = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT HrFail = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT HrUnexpected = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT HrPending = static_cast<HRESULT>(0x8000000Au);
constexpr HRESULT HrAccessDenied = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT HrOutOfMemory = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT HrInvalidArg = static_cast<HRESULT>(0x80070057u);
// A failed or timed-out control transfer: the device is taken as gone.
constexpr HRESULT HrDeviceLost = static_cast<HRESULT>(0x8007001Fu);
// Read-back of written flash differs from the image.
constexpr HRESULT HrCrcMismatch = static_cast<HRESULT>(0x80070017u);

constexpr bool Succeeded(HRESULT hr) {
    return hr >= 0;
}
constexpr bool Failed(HRESULT hr) {
    return hr < 0;
}

// A Windows error code as HRESULT: positive codes get the Win32 facility.
constexpr HRESULT HResultFromWin32(int32_t error) {
    return error > 0 ? static_cast<HRESULT>(0x80070000u | (static_cast<uint32_t>(error) & 0xFFFFu))
                     : error;
}

} // namespace pelmora
