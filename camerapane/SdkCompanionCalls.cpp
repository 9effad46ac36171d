// Parameter presets of an SDK camera through its preset interface's slots.
#include "camerapane/SdkCompanionCalls.h"
#include "platform/win/InterfaceSlots.h"

namespace {

using InterfaceSlots::Guid;
using InterfaceSlots::UnknownSlots;
using InterfaceSlots::WithInterface;

// Each call hands WithInterface the camera, an interface id and a lambda; the lambda gets the slot
// table and the interface pointer, and calls one slot with that pointer as self. Two interfaces
// are reached this way, presets and the ST4 guide port, each with its own id and slot struct. No
// state is kept here between calls, so they don't depend on one another's setup.
constexpr Guid PresetInterfaceId = {
    0x6462E923, 0x5FB3, 0x449B, {0xBA, 0x1B, 0x48, 0xA7, 0x9F, 0xB8, 0x0A, 0x8A}};

// Slot order of the preset interface.
struct PresetSlots {
    // The base slots must stay first, and the order and signatures below must match the object's
    // table: a call goes by position, so a moved member would silently call another method.
    UnknownSlots unknown;
    int32_t (*get_PresetCount)(void* self);
    int32_t (*get_PresetName)(void* self, char16_t* buffer);
    int32_t (*get_Preset)(void* self, int32_t index, void* record480);
    int32_t (*SavePreset)(void* self, const char16_t* name);
    int32_t (*LoadPreset)(void* self, int32_t index);
    int32_t (*UpdatePreset)(void* self, uint32_t index);
    int32_t (*put_Presets)(void* self, const void* records, uint32_t count);
};

template <class Call> int32_t WithPresets(void* camera, Call call)
{
    return WithInterface<PresetSlots>(camera, PresetInterfaceId, call);
}

} // namespace

namespace SdkPresetCalls {

int32_t Count(void* camera)
{
    return WithPresets(camera, [](const PresetSlots& s, void* p) { return s.get_PresetCount(p); });
}

int32_t Model(void* camera, char16_t name[64])
{
    // The slot takes no buffer length, and name[64] in a parameter list is just a pointer, so
    // providing room for 64 char16_t is up to the caller.
    return WithPresets(camera,
                       [name](const PresetSlots& s, void* p) { return s.get_PresetName(p, name); });
}

int32_t Get(void* camera, int32_t index, void* record480)
{
    return WithPresets(
        camera, [=](const PresetSlots& s, void* p) { return s.get_Preset(p, index, record480); });
}

int32_t Add(void* camera, const char16_t* name)
{
    return WithPresets(camera,
                       [=](const PresetSlots& s, void* p) { return s.SavePreset(p, name); });
}

int32_t Apply(void* camera, int32_t index)
{
    return WithPresets(camera,
                       [=](const PresetSlots& s, void* p) { return s.LoadPreset(p, index); });
}

int32_t Update(void* camera, int32_t index)
{
    // This slot takes an unsigned index where LoadPreset takes a signed one; a negative index
    // wraps, so -1 arrives as 4294967295.
    return WithPresets(
        camera, [=](const PresetSlots& s, void* p) { return s.UpdatePreset(p, uint32_t(index)); });
}

int32_t PutAll(void* camera, const void* records480, uint32_t count)
{
    return WithPresets(
        camera, [=](const PresetSlots& s, void* p) { return s.put_Presets(p, records480, count); });
}

} // namespace SdkPresetCalls

namespace {

constexpr Guid St4InterfaceId = {
    0x29867037, 0x78A9, 0x432F, {0xBF, 0x33, 0xA3, 0xCF, 0xE0, 0xD6, 0xC9, 0xB3}};

struct St4Slots {
    // As in PresetSlots, the position after the base slots decides which method is called.
    UnknownSlots unknown;
    int32_t (*ST4PlusGuide)(void* self, uint32_t direction, uint32_t duration);
    int32_t (*ST4PlusGuideState)(void* self);
};

} // namespace

namespace SdkSt4Calls {

int32_t Guide(void* camera, uint32_t direction, uint32_t duration)
{
    return WithInterface<St4Slots>(camera, St4InterfaceId, [=](const St4Slots& s, void* p) {
        return s.ST4PlusGuide(p, direction, duration);
    });
}

int32_t State(void* camera)
{
    return WithInterface<St4Slots>(
        camera, St4InterfaceId, [](const St4Slots& s, void* p) { return s.ST4PlusGuideState(p); });
}

} // namespace SdkSt4Calls
