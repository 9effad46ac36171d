// JtagLoader: programming a camera's FPGA over the firmware's JTAG bridge.
#pragma once

#include "sdk/device/UpdateDevice.h"
#include "sdk/platform/DeviceTransport.h"

#include <cstdint>
#include <span>

namespace pelmora {

constexpr uint8_t kReqJtagScan = 0x31;
constexpr uint8_t kReqJtagCapture = 0x32;
constexpr uint8_t kReqJtagStatus = 0x34;
constexpr uint8_t kReqJtagTarget = 0x35;

// CRC-16/KERMIT: reflected polynomial 0x1021, initial value 0, no final XOR.
uint16_t Crc16Kermit(std::span<const uint8_t> bytes);

// Runs one action (3..7) on the programming data. `length` is the number of
// bytes the caller holds; data whose own size field exceeds it is refused.
// S_OK when the action ran and ended well, E_FAIL otherwise, or the error of
// selecting the JTAG target. The target is always deselected before returning.
HRESULT JtagLoadFpga(DeviceTransport& transport, uint8_t action, const uint8_t* data,
                     uint32_t length, ProgressCallback fn, void* ctx);

} // namespace pelmora
