// V4l2ControlIo: the kernel's control calls (query, menu, get, set) on an open video node.
#pragma once

#include "platform/tesvik/TesvikControls.h"

#include <cstdint>

namespace V4l2ControlIo {
// The kernel call these go through; tests answer it from a control table of a device. Returns
// the call in force before; null puts the kernel's own back.
using IoctlCall = int (*)(int fd, unsigned long request, void* arg);
IoctlCall SetIoctlCall(IoctlCall call);

// HRESULTs as the tesvik_*_control calls answer them.
int32_t Query(int fd, uint32_t id, TesvikControlRange* range);
int32_t QueryMenu(int fd, uint32_t id, uint32_t index);
int32_t Get(int fd, uint32_t id, int32_t* value);
int32_t Put(int fd, uint32_t id, int32_t value);
} // namespace V4l2ControlIo
