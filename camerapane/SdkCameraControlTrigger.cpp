// SdkCameraControl: software trigger, IO lines, the per-mode exposure and the trigger timing,
// called through the camera object's slots and its internal side interface.
#include "camerapane/SdkCameraControl.h"
#include "platform/win/InterfaceSlots.h"

#include <cstddef>

namespace {

using InterfaceSlots::Guid;
using InterfaceSlots::Slot;
using InterfaceSlots::UnknownSlots;
using InterfaceSlots::WithInterface;

// Identifies the side interface that holds the per-mode exposure, which is reached separately from
// the camera's numbered slots.
constexpr Guid InternalInterfaceId = {
    0xF58A8E13, 0x175A, 0x40DB, {0xA2, 0xB2, 0x41, 0xCA, 0x34, 0x07, 0xCB, 0x96}};

// Slot numbers of the camera interface.
constexpr size_t SlotIoControl = 109;
// Software trigger, IO control, timing and capability are read by number from the camera object
// itself, so each number must stay paired with its function type below.
constexpr size_t SlotTrigger = 138;
constexpr size_t SlotTriggerTiming = 163;
constexpr size_t SlotTransportCapB = 175;

using IoControlFn = int32_t (*)(void* self, uint32_t line, uint32_t type, int32_t out, int32_t* in);
using TriggerFn = int32_t (*)(void* self, uint16_t count);
using TriggerTimingFn = int32_t (*)(void* self, int32_t* percent, int32_t* addMs,
                                    int32_t* minExtraMs);
using TransportCapFn = int32_t (*)(void* self);

// Slot order of the internal interface, up to the per-mode exposure.
struct InternalSlots {
    // The layout must mirror the interface's function table: base slots first, then one
    // pointer-sized field per function, in order.
    UnknownSlots unknown;
    // This and the next two fields are never called and so stay untyped. They hold three
    // positions; removing one would make put_ModeExpoTime call the function before it.
    void* getResolutionParameter;
    void* getResolutionParameterAt;
    void* putPipelineTriple;
    // The flag is an int32_t in the interface, while the class takes a bool.
    int32_t (*put_ModeExpoTime)(void* self, int32_t trigger, uint32_t microseconds);
    int32_t (*get_ModeExpoTime)(void* self, int32_t trigger, uint32_t* microseconds);
};

} // namespace

int32_t SdkCameraControl::Trigger(uint16_t count)
{
    // The slot is looked up on every call and not cached, so there is no binding step to run
    // first.
    const auto call = Slot<TriggerFn>(m_camera, SlotTrigger);
    return call ? call(m_camera, count) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::IoControl(uint32_t line, uint32_t type, int32_t out, int32_t* in)
{
    const auto call = Slot<IoControlFn>(m_camera, SlotIoControl);
    // out and in are both handed over whatever the type is; which of them is used is up to the
    // SDK.
    return call ? call(m_camera, line, type, out, in) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::put_ModeExpoTime(bool trigger, uint32_t microseconds)
{
    return WithInterface<InternalSlots>(
        m_camera, InternalInterfaceId, [&](const InternalSlots& s, void* internal) {
            // Turns the bool into exactly 1 or 0 for the int32_t parameter, and calls on the
            // internal interface pointer, not on m_camera.
            return s.put_ModeExpoTime ? s.put_ModeExpoTime(internal, trigger ? 1 : 0, microseconds)
                                      : CameraResult::NotImpl;
        });
}

int32_t SdkCameraControl::get_ModeExpoTime(bool trigger, uint32_t* microseconds)
{
    return WithInterface<InternalSlots>(
        m_camera, InternalInterfaceId, [&](const InternalSlots& s, void* internal) {
            // Must use the same flag mapping as the setter, so that a value set for one mode is
            // read back for that mode.
            return s.get_ModeExpoTime ? s.get_ModeExpoTime(internal, trigger ? 1 : 0, microseconds)
                                      : CameraResult::NotImpl;
        });
}

int32_t SdkCameraControl::get_TriggerTiming(int32_t* percent, int32_t* addMs, int32_t* minExtraMs)
{
    const auto call = Slot<TriggerTimingFn>(m_camera, SlotTriggerTiming);
    // The three pointers go on without a null check; when the slot is missing they are not
    // written, so the result must be checked before the values are used.
    return call ? call(m_camera, percent, addMs, minExtraMs) : CameraResult::NotImpl;
}

int32_t SdkCameraControl::query_TransportCapB()
{
    const auto call = Slot<TransportCapFn>(m_camera, SlotTransportCapB);
    // The SDK's answer is returned as it is, not reduced to 1 or 0 as QueryIspState does.
    return call ? call(m_camera) : CameraResult::NotImpl;
}
