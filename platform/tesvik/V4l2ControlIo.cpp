// V4l2ControlIo: VIDIOC_QUERYCTRL, VIDIOC_QUERYMENU, VIDIOC_G_CTRL and VIDIOC_S_CTRL.
#include "platform/tesvik/V4l2ControlIo.h"

#include <linux/videodev2.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>

namespace {

// The casts keep the top bit, so every failure code is negative and a caller can test a result
// with < 0.
constexpr int32_t Ok = 0;
constexpr int32_t NotImpl = int32_t(0x80004001u);
constexpr int32_t Fail = int32_t(0x80004005u);
constexpr int32_t Pointer = int32_t(0x80004003u);

// ioctl is variadic, so its address does not fit IoctlCall; this wrapper gives it the fixed
// signature.
int KernelIoctl(int fd, unsigned long request, void* arg)
{
    return ioctl(fd, request, arg);
}

// Never null: SetIoctlCall puts KernelIoctl in the place of a null call. Atomic, because control
// calls may run on another thread during the swap.
std::atomic<V4l2ControlIo::IoctlCall> TheCall{&KernelIoctl};

int Ioctl(int fd, unsigned long request, void* arg)
{
    // Loaded once, so the retries after a signal go to the same function even when SetIoctlCall
    // swaps it meanwhile.
    const V4l2ControlIo::IoctlCall call = TheCall.load();
    int r;
    do
        r = call(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

} // namespace

V4l2ControlIo::IoctlCall V4l2ControlIo::SetIoctlCall(IoctlCall call)
{
    return TheCall.exchange(call ? call : &KernelIoctl);
}

// EINVAL is the kernel's answer for an unknown control and becomes NotImpl; other errors become
// Fail. The range is written on success only.
int32_t V4l2ControlIo::Query(int fd, uint32_t id, TesvikControlRange* range)
{
    if (!range)
        return Pointer;
    v4l2_queryctrl q{};
    q.id = id;
    if (Ioctl(fd, VIDIOC_QUERYCTRL, &q) < 0)
        return errno == EINVAL ? NotImpl : Fail;
    // A disabled control is one the device does not have.
    if (q.flags & V4L2_CTRL_FLAG_DISABLED)
        return NotImpl;
    range->minimum = q.minimum;
    range->maximum = q.maximum;
    range->step = q.step;
    range->defaultValue = q.default_value;
    range->flags = ((q.flags & V4L2_CTRL_FLAG_INACTIVE) ? TesvikControlFlags::Inactive : 0) |
                   ((q.flags & V4L2_CTRL_FLAG_READ_ONLY) ? TesvikControlFlags::ReadOnly : 0);
    return Ok;
}

int32_t V4l2ControlIo::QueryMenu(int fd, uint32_t id, uint32_t index)
{
    // Menus may have gaps, so a refused index says nothing about the ones after it.
    v4l2_querymenu m{};
    m.id = id;
    m.index = index;
    return Ioctl(fd, VIDIOC_QUERYMENU, &m) == 0 ? Ok : NotImpl;
}

int32_t V4l2ControlIo::Get(int fd, uint32_t id, int32_t* value)
{
    if (!value)
        return Pointer;
    v4l2_control c{};
    c.id = id;
    if (Ioctl(fd, VIDIOC_G_CTRL, &c) < 0)
        return errno == EINVAL ? NotImpl : Fail;
    *value = c.value;
    return Ok;
}

int32_t V4l2ControlIo::Put(int fd, uint32_t id, int32_t value)
{
    v4l2_control c{};
    c.id = id;
    c.value = value;
    if (Ioctl(fd, VIDIOC_S_CTRL, &c) < 0)
        return errno == EINVAL ? NotImpl : Fail;
    return Ok;
}
