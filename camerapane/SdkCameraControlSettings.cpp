// SdkCameraControl: settings export, the EEPROM read and the production date, called through
// the camera object's slots (the SDK exports no function for the export).
#include "camerapane/SdkCameraControl.h"

#include <cstddef>

namespace {

// The stored form of an interface identifier.
struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

constexpr Guid VersionInterfaceId = {
    0xFC69B0C7, 0x6140, 0x4FE7, {0xB3, 0x85, 0x47, 0x3E, 0x5E, 0xA8, 0x78, 0x87}};

// Slot numbers of the camera interface.
constexpr size_t SlotQueryInterface = 0;
constexpr size_t SlotReadEeprom = 119;
constexpr size_t SlotDumpSettings = 180;

using QueryInterfaceFn = int32_t (*)(void* self, const Guid* iid, void** out);
using ReadEepromFn = int32_t (*)(void* self, uint32_t address, uint8_t* buffer, uint32_t length);
using DumpSettingsFn = int32_t (*)(void* self, const char* target);

// Slot order of the version interface.
struct VersionSlots {
    int32_t (*QueryInterface)(void* self, const Guid* iid, void** out);
    uint32_t (*AddRef)(void* self);
    uint32_t (*Release)(void* self);
    int32_t (*get_FwVersion)(void* self, char version[16]);
    int32_t (*get_HwVersion)(void* self, char version[16]);
    int32_t (*get_ProductionDate)(void* self, char* date);
};

template <class Fn> Fn Slot(void* object, size_t index)
{
    if (!object)
        return nullptr;
    const auto* table = *static_cast<void* const* const*>(object);
    return table ? reinterpret_cast<Fn>(table[index]) : nullptr;
}

} // namespace

int32_t SdkCameraControl::get_ProductionDate(char date[64])
{
    const auto query = Slot<QueryInterfaceFn>(m_camera, SlotQueryInterface);
    void* version = nullptr;
    if (!query || query(m_camera, &VersionInterfaceId, &version) < 0 || !version)
        return CameraResult::NoInterface;
    const auto* slots = *static_cast<const VersionSlots* const*>(version);
    const int32_t hr = slots->get_ProductionDate ? slots->get_ProductionDate(version, date)
                                                 : CameraResult::NotImpl;
    if (slots->Release)
        slots->Release(version);
    return hr;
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
