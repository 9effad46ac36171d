// The camera object's side interfaces, reached through the slot tables the SDK lays out:
// the stored identifier form, the three slots every interface starts with, and a call through
// one side interface that releases it afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

namespace InterfaceSlots {

// The stored form of an interface identifier.
struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

constexpr int32_t NoInterface = int32_t(0x80004002u);

// The first slots of every interface of the camera object.
struct UnknownSlots {
    int32_t (*QueryInterface)(void* self, const Guid* iid, void** out);
    uint32_t (*AddRef)(void* self);
    uint32_t (*Release)(void* self);
};

// Asks the camera object for the interface `iid` and calls `call(table, interface)` with its slot
// table (Slots starts with UnknownSlots `unknown`); NoInterface when the object does not have it.
template <class Slots, class Call> int32_t WithInterface(void* object, const Guid& iid, Call call)
{
    if (!object)
        return NoInterface;
    const auto* unknown = *static_cast<const UnknownSlots* const*>(object);
    void* side = nullptr;
    if (!unknown || !unknown->QueryInterface || unknown->QueryInterface(object, &iid, &side) < 0 ||
        !side)
        return NoInterface;
    // Not named "slots": a file that includes Qt before this header has that word as a macro.
    const auto* table = *static_cast<const Slots* const*>(side);
    const int32_t result = call(*table, side);
    if (table->unknown.Release)
        table->unknown.Release(side);
    return result;
}

// The function in slot `index` of the object's own table, or null without an object or table.
template <class Fn> Fn Slot(void* object, size_t index)
{
    if (!object)
        return nullptr;
    const auto* table = *static_cast<void* const* const*>(object);
    return table ? reinterpret_cast<Fn>(table[index]) : nullptr;
}

} // namespace InterfaceSlots
