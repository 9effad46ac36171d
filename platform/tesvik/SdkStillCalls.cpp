// Still resolutions of an SDK camera through its still interface's slots.
#include "platform/tesvik/SdkStillCalls.h"

namespace {

struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

constexpr Guid StillInterfaceId = {
    0xE978EEA0, 0xA0FF, 0x465F, {0xAB, 0x35, 0x65, 0x90, 0x7B, 0x8C, 0x62, 0xAC}};
constexpr int32_t NoInterface = int32_t(0x80004002u);

struct UnknownSlots {
    int32_t (*QueryInterface)(void* self, const Guid* iid, void** out);
    uint32_t (*AddRef)(void* self);
    uint32_t (*Release)(void* self);
};

// Slot order of the still interface.
struct StillSlots {
    UnknownSlots unknown;
    int32_t (*put_StillSize)(void* self, int32_t width, int32_t height);
    int32_t (*get_StillSize)(void* self, int32_t* width, int32_t* height);
    int32_t (*put_eStillSize)(void* self, uint32_t index);
    int32_t (*get_eStillSize)(void* self, uint32_t* index);
    int32_t (*get_StillResolutionNumber)(void* self);
    int32_t (*get_StillResolution)(void* self, uint32_t index, int32_t* width, int32_t* height);
};

template <class Call> int32_t WithStill(void* camera, Call call)
{
    if (!camera)
        return NoInterface;
    const auto* unknown = *static_cast<const UnknownSlots* const*>(camera);
    void* still = nullptr;
    if (!unknown || !unknown->QueryInterface ||
        unknown->QueryInterface(camera, &StillInterfaceId, &still) < 0 || !still)
        return NoInterface;
    const auto* slots = *static_cast<const StillSlots* const*>(still);
    const int32_t result = call(*slots, still);
    if (slots->unknown.Release)
        slots->unknown.Release(still);
    return result;
}

} // namespace

namespace SdkStillCalls {

int32_t Count(void* camera)
{
    return WithStill(camera,
                     [](const StillSlots& s, void* p) { return s.get_StillResolutionNumber(p); });
}

int32_t Resolution(void* camera, uint32_t index, int32_t* width, int32_t* height)
{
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
