// CameraName: a short-lived device object opened at the link level for the name block.
#include "sdk/device/CameraName.h"

#include "sdk/device/CUsb.h"
#include "sdk/device/NameRecord.h"

#include <cstring>

namespace pelmora {
HRESULT WriteCameraName(std::u16string_view id, const char* name)
{
    if (name == nullptr)
        return HrPointer;
    if (strnlen(name, kNameFieldSize) >= kNameFieldSize)
        return HrInvalidArg;
    if (!id.empty() && (id[0] == u'@' || id[0] == u'$'))
        id.remove_prefix(1);
    // A name object: no frame buffers, no frame pipe, only the link.
    CUsb device(nullptr, 0, 0, nullptr, nullptr, id, 4, false);
    HRESULT hr = device.OpenInternalHandle();
    if (Succeeded(hr)) {
        const int32_t written = device.WriteName(name);
        // A block written only in part is no name block: never report it as stored.
        hr = written < 0                                        ? written
             : written == static_cast<int32_t>(kNameRecordSize) ? HrOk
                                                                : HrFail;
    }
    device.CloseInternalHandle();
    return hr;
}

HRESULT ReadCameraName(std::u16string_view id, char name[64])
{
    CUsb device(nullptr, 0, 0, nullptr, nullptr, id, 4, false);
    HRESULT hr = device.OpenInternalHandle();
    if (Succeeded(hr))
        hr = device.ReadName(name);
    device.CloseInternalHandle();
    return hr;
}

} // namespace pelmora
