// PrivateFlags: the SDK's library-wide flag word of log levels and processing switches.
#pragma once

#include <cstdint>

namespace pelmora {

namespace Flag {
constexpr uint32_t ErrorLog = 0x100;
constexpr uint32_t DebugLog = 0x200;
constexpr uint32_t LutLog = 0x1000;
constexpr uint32_t Ipp = 0x2000;
constexpr uint32_t Simd = 0x4000;
constexpr uint32_t VerboseLog = 0x8000;
constexpr uint32_t ThreadTrace = 0x10000;
// The masks every caller tests before it builds a log line.
constexpr uint32_t TraceMask = DebugLog | VerboseLog;
constexpr uint32_t ErrorMask = ErrorLog | DebugLog | VerboseLog;
} // namespace Flag

uint32_t PrivateFlags();
// The word becomes value OR (old AND NOT mask); bits of value outside mask are set too.
void PutPrivateFlags(uint32_t value, uint32_t mask);
void SetPrivateFlags(uint32_t value);

inline bool TraceOn() {
    return (PrivateFlags() & Flag::TraceMask) != 0;
}
inline bool ErrorLogOn() {
    return (PrivateFlags() & Flag::ErrorMask) != 0;
}
inline bool ThreadTraceOn() {
    const uint32_t f = PrivateFlags();
    return (f & Flag::ThreadTrace) != 0 && (f & Flag::TraceMask) != 0;
}

} // namespace pelmora
