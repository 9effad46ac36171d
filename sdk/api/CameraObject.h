// CameraObject: the IUnknown part shared by every camera object and its starting slot table.
#pragma once

#include "sdk/api/PelmoraInterface.h"

namespace pelmora {

// The camera object's header from its main interface pointer.
inline PelmoraObjectHeader* HeaderOf(IPelmora* self) {
    return reinterpret_cast<PelmoraObjectHeader*>(self);
}

// QueryInterface of the main interface: E_POINTER for a null output, else the
// output is cleared first; IUnknown and IPelmora give the main interface, each
// companion identifier its own interface when the object fills that table, and
// anything else E_NOINTERFACE. The callback companion is never handed out.
HRESULT CameraQueryInterface(IPelmora* self, const PelmoraGuid* iid, void** out);
// The object is not reference-counted: it lives until Close.
uint32_t CameraAddRef(IPelmora* self);
uint32_t CameraRelease(IPelmora* self);

// IUnknown slots of a companion: forward to the main interface found by the
// companion's fixed offset in the header.
template <typename Companion, size_t Offset> struct CompanionUnknown {
    static IPelmora* Main(Companion* self) {
        return reinterpret_cast<IPelmora*>(reinterpret_cast<char*>(self) - Offset);
    }
    static HRESULT QueryInterface(Companion* self, const PelmoraGuid* iid, void** out) {
        return CameraQueryInterface(Main(self), iid, out);
    }
    static uint32_t AddRef(Companion*) { return 2; }
    static uint32_t Release(Companion*) { return 2; }
};

// The main table with QueryInterface, AddRef and Release filled and every camera
// operation answering E_NOTIMPL; camera objects replace the operations they have.
IPelmoraVtbl DefaultCameraTable();

} // namespace pelmora
