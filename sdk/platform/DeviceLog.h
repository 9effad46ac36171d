// DeviceLog: the SDK log as the device and OS layers write to it; the writer itself lives in
// sdk/api.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace pelmora {

// Bits of the SDK's flag word that the device layer tests before it builds a
// line (the library start-up checks that they match the word's definition).
namespace DeviceLogBit {
constexpr uint32_t Error = 0x100;
constexpr uint32_t Debug = 0x200;
constexpr uint32_t Lut = 0x1000;
constexpr uint32_t Verbose = 0x8000;
constexpr uint32_t Requests = 0x10000;
} // namespace DeviceLogBit

// Installed once by the library start-up; without them nothing is logged.
struct DeviceLogHooks {
    uint32_t (*flags)() = nullptr;
    void (*write)(const char* format, va_list args) = nullptr;
};
void SetDeviceLogHooks(DeviceLogHooks hooks);

uint32_t DeviceLogFlags();
void DevLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Error-level lines: any log level.
inline bool DevErrorOn()
{
    return (DeviceLogFlags() &
            (DeviceLogBit::Error | DeviceLogBit::Debug | DeviceLogBit::Verbose)) != 0;
}
// Debug-level lines: debug or verbose.
inline bool DevTraceOn()
{
    return (DeviceLogFlags() & (DeviceLogBit::Debug | DeviceLogBit::Verbose)) != 0;
}
inline bool DevVerboseOn()
{
    return (DeviceLogFlags() & DeviceLogBit::Verbose) != 0;
}
// Every request's fields: the request-trace bit with a debug level.
inline bool DevRequestTraceOn()
{
    const uint32_t f = DeviceLogFlags();
    return (f & DeviceLogBit::Requests) != 0 &&
           (f & (DeviceLogBit::Debug | DeviceLogBit::Verbose)) != 0;
}

} // namespace pelmora
