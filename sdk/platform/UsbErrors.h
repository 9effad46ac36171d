// UsbErrors: the system error numbers a camera link reports, and their meaning to the device layer.
#pragma once

#include <cstdint>

namespace pelmora {

// The device layer reasons about link failures in these numbers (the values a
// Windows link would give), so that the frame read and the request path decide
// the same way whatever the backend. Backends translate their own codes.
namespace UsbError {
constexpr uint32_t None = 0;
constexpr uint32_t InvalidFunction = 1;
constexpr uint32_t FileNotFound = 2;
constexpr uint32_t AccessDenied = 5;
constexpr uint32_t NotEnoughMemory = 8;
// The device stopped answering: the frame read and the requests take it as gone.
constexpr uint32_t GenFailure = 31;
constexpr uint32_t NotSupported = 50;
constexpr uint32_t InvalidParameter = 87;
// A control transfer ran into its time-out.
constexpr uint32_t SemTimeout = 121;
constexpr uint32_t Busy = 170;
// A read ended because the pipe was aborted (or the wait was cancelled).
constexpr uint32_t OperationAborted = 995;
constexpr uint32_t IoPending = 997;
constexpr uint32_t NoAccess = 998;
// A transfer failed on the bus (stall, overflow, protocol error) while the
// device is still there; the pipe needs a reset.
constexpr uint32_t IoDevice = 1117;
} // namespace UsbError

} // namespace pelmora
