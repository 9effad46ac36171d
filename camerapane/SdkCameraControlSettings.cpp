// SdkCameraControl: settings export, the EEPROM read and the production date, called through
// the camera object's slots (the SDK exports no function for the export).
#include "camerapane/SdkCameraControl.h"
#include "platform/win/InterfaceSlots.h"

#include <cstddef>

namespace {

using InterfaceSlots::Guid;
using InterfaceSlots::Slot;
using InterfaceSlots::UnknownSlots;
using InterfaceSlots::WithInterface;

// Identifies the interface that holds the production date; it must match the SDK's value exactly
// for the lookup to find it.
constexpr Guid VersionInterfaceId = {
    0xFC69B0C7, 0x6140, 0x4FE7, {0xB3, 0x85, 0x47, 0x3E, 0x5E, 0xA8, 0x78, 0x87}};

// Slot numbers of the camera interface.
constexpr size_t SlotReadEeprom = 119;
// A slot number and its function type belong together: a wrong number would call some other
// function with these arguments.
constexpr size_t SlotDumpSettings = 180;
constexpr size_t SlotIspState = 184;

using ReadEepromFn = int32_t (*)(void* self, uint32_t address, uint8_t* buffer, uint32_t length);
using DumpSettingsFn = int32_t (*)(void* self, const char* target);
using IspStateFn = int32_t (*)(void* self);

// Slot order of the version interface.
struct VersionSlots {
    // Takes up the base slots, so the fields after it fall on their own positions.
    UnknownSlots unknown;
    // Not called here but needed for position: without it, get_ProductionDate would sit one slot
    // early and reach the hardware version call.
    int32_t (*get_FwVersion)(void* self, char version[16]);
    int32_t (*get_HwVersion)(void* self, char version[16]);
    int32_t (*get_ProductionDate)(void* self, char* date);
};

} // namespace

int32_t SdkCameraControl::get_ProductionDate(char date[64])
{
    // The call gets version, the interface pointer, as self and not m_camera, because the function
    // belongs to that interface. The size of date is not passed, so the caller must supply the
    // full 64 characters.
    return WithInterface<VersionSlots>(
        m_camera, VersionInterfaceId, [date](const VersionSlots& s, void* version) {
            return s.get_ProductionDate ? s.get_ProductionDate(version, date)
                                        : CameraResult::NotImpl;
        });
}

int32_t SdkCameraControl::read_EEPROM(uint32_t address, uint8_t* buffer, uint32_t length)
{
    const auto read = Slot<ReadEepromFn>(m_camera, SlotReadEeprom);
    return read ? read(m_camera, address, buffer, length) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::ExportSettings(const char* target)
{
    const auto dump = Slot<DumpSettingsFn>(m_camera, SlotDumpSettings);
    return dump ? dump(m_camera, target) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::QueryIspState()
{
    const auto query = Slot<IspStateFn>(m_camera, SlotIspState);
    // Only a positive answer counts as 1: 3 gives 1, while 0, a negative error code or a missing
    // slot gives 0. The && keeps a null slot from being called.
    return query && query(m_camera) > 0 ? 1 : 0;
}
