// CameraObject: QueryInterface and reference counting of the camera object's interfaces.
#include "sdk/api/CameraObject.h"

namespace pelmora {

// Answers interface queries with addresses inside one object header, so nothing is created and
// equal queries give equal pointers. A companion whose vtbl is null counts as unsupported. The
// counting functions return a constant, and a successful query therefore leaves no reference to
// give back.
HRESULT CameraQueryInterface(IPelmora* self, const PelmoraGuid* iid, void** out) {
    if (out == nullptr)
        return HrPointer;
    *out = nullptr;
    // The output is already null here, so a caller that ignores the code still holds no stale
    // pointer.
    if (self == nullptr || iid == nullptr)
        return HrNoInterface;
    PelmoraObjectHeader* h = HeaderOf(self);
    void* found = nullptr;
    if (SameGuid(*iid, IID_IUnknown) || SameGuid(*iid, IID_IPelmora))
        found = &h->main;
    else if (SameGuid(*iid, IID_IPelmoraStillImage))
        found = h->stillImage.vtbl ? &h->stillImage : nullptr;
    else if (SameGuid(*iid, IID_IPelmoraSerialNumber))
        found = h->serialNumber.vtbl ? &h->serialNumber : nullptr;
    else if (SameGuid(*iid, IID_IPelmoraInternal))
        found = h->internal.vtbl ? &h->internal : nullptr;
    else if (SameGuid(*iid, IID_IPelmoraPreset))
        found = h->preset.vtbl ? &h->preset : nullptr;
    else if (SameGuid(*iid, IID_IPelmoraVersion))
        found = h->version.vtbl ? &h->version : nullptr;
    else if (SameGuid(*iid, IID_IPelmoraST4))
        found = h->st4.vtbl ? &h->st4 : nullptr;
    // Reached alike for an unknown identifier and for a known companion whose table is not filled.
    if (found == nullptr)
        return HrNoInterface;
    *out = found;
    return HrOk;
}

// The constant tells a caller nothing about whether the object is still in use.
uint32_t CameraAddRef(IPelmora*) {
    return 2;
}
uint32_t CameraRelease(IPelmora*) {
    return 2;
}

} // namespace pelmora
