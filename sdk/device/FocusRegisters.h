// FocusRegisters: the camera registers of a focus motor, as the device classes write them and
// the emulated firmware answers them.
#pragma once

#include <cstdint>

namespace pelmora::focusreg {

constexpr uint16_t Target = 0xE200;   // where the motor is sent, in steps
constexpr uint16_t Position = 0xE400; // where the motor stands now (read only)
constexpr uint16_t Mode = 0xE600;     // 0 manual, 1 automatic, 2 once, 3 calibration
constexpr uint16_t Zone = 0xE800;     // the autofocus zone, column + row × columns
constexpr uint16_t Status = 0xEA00;   // 0 idle, 1 focusing, 2 in focus (read only)

namespace status {
constexpr uint16_t Idle = 0;
constexpr uint16_t Focusing = 1;
constexpr uint16_t InFocus = 2;
} // namespace status

} // namespace pelmora::focusreg
