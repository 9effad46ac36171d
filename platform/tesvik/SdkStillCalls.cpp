// Still resolutions of an SDK camera through its still interface's slots.
#include "platform/tesvik/SdkStillCalls.h"
#include "platform/win/InterfaceSlots.h"

namespace {

using InterfaceSlots::Guid;
using InterfaceSlots::UnknownSlots;
using InterfaceSlots::WithInterface;

// Key for the interface lookup in WithStill; it has to stay paired with the StillSlots layout,
// since the slots are called by position with no further check.
constexpr Guid StillInterfaceId = {
    0xE978EEA0, 0xA0FF, 0x465F, {0xAB, 0x35, 0x65, 0x90, 0x7B, 0x8C, 0x62, 0xAC}};

// Slot order of the still interface.
struct StillSlots {
    UnknownSlots unknown;
    // Not called here, but it holds its place: without this member every later one would move up a
    // slot, and get_StillSize would land on put_StillSize.
    int32_t (*put_StillSize)(void* self, int32_t width, int32_t height);
    int32_t (*get_StillSize)(void* self, int32_t* width, int32_t* height);
    int32_t (*put_eStillSize)(void* self, uint32_t index);
    int32_t (*get_eStillSize)(void* self, uint32_t* index);
    // The count comes back as the return value itself, not through a pointer, so it shares the
    // int32_t with error results.
    int32_t (*get_StillResolutionNumber)(void* self);
    int32_t (*get_StillResolution)(void* self, uint32_t index, int32_t* width, int32_t* height);
};

// The lambda gets the slot table and the interface's own pointer, which goes in as self in place
// of camera.
template <class Call> int32_t WithStill(void* camera, Call call)
{
    return WithInterface<StillSlots>(camera, StillInterfaceId, call);
}

} // namespace

namespace SdkStillCalls {

// Test for a negative result before using this as a loop bound or converting it to unsigned.
int32_t Count(void* camera)
{
    return WithStill(camera,
                     [](const StillSlots& s, void* p) { return s.get_StillResolutionNumber(p); });
}

int32_t Resolution(void* camera, uint32_t index, int32_t* width, int32_t* height)
{
    // The capture copies the pointers, not what they point to, so the sizes land in the caller's
    // variables.
    return WithStill(camera, [=](const StillSlots& s, void* p) {
        return s.get_StillResolution(p, index, width, height);
    });
}

int32_t GetIndex(void* camera, uint32_t* index)
{
    return WithStill(camera,
                     [=](const StillSlots& s, void* p) { return s.get_eStillSize(p, index); });
}

int32_t PutIndex(void* camera, uint32_t index)
{
    return WithStill(camera,
                     [=](const StillSlots& s, void* p) { return s.put_eStillSize(p, index); });
}

int32_t Size(void* camera, int32_t* width, int32_t* height)
{
    return WithStill(
        camera, [=](const StillSlots& s, void* p) { return s.get_StillSize(p, width, height); });
}

} // namespace SdkStillCalls
