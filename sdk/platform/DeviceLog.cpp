// DeviceLog: forwarding of device-layer lines to the SDK log.
#include "sdk/platform/DeviceLog.h"

#include <atomic>

namespace pelmora {
namespace {

// Device-layer lines reach the log through two process-wide hooks; with none installed, the flags
// read 0 and lines are dropped.
std::atomic<uint32_t (*)()> g_flags{nullptr};
std::atomic<void (*)(const char*, va_list)> g_write{nullptr};

} // namespace

void SetDeviceLogHooks(DeviceLogHooks hooks)
{
    g_write.store(hooks.write);
    g_flags.store(hooks.flags);
}

uint32_t DeviceLogFlags()
{
    auto* f = g_flags.load(std::memory_order_relaxed);
    return f ? f() : 0;
}

void DevLog(const char* format, ...)
{
    // Loaded once, so the pointer tested is the one called.
    auto* w = g_write.load(std::memory_order_relaxed);
    if (w == nullptr)
        return;
    va_list args;
    va_start(args, format);
    w(format, args);
    va_end(args);
}

} // namespace pelmora
