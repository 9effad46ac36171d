// Message-box flags and answers, as the program's message-box routine takes and returns them.
#pragma once

#include <cstdint>

namespace MsgBox {
inline constexpr uint32_t Ok = 0x0;
inline constexpr uint32_t OkCancel = 0x1;
inline constexpr uint32_t YesNoCancel = 0x3;
inline constexpr uint32_t YesNo = 0x4;
inline constexpr uint32_t ButtonsMask = 0xF;
inline constexpr uint32_t IconStop = 0x10;
inline constexpr uint32_t IconError = 0x10;
inline constexpr uint32_t IconQuestion = 0x20;
inline constexpr uint32_t IconExclamation = 0x30;
inline constexpr uint32_t IconInformation = 0x40;
inline constexpr uint32_t IconMask = 0xF0;
// The button Return presses: the second (No of Yes/No) or the third (Cancel); the first
// without either.
inline constexpr uint32_t DefButton2 = 0x100;
inline constexpr uint32_t DefButton3 = 0x200;
inline constexpr uint32_t DefButtonMask = 0xF00;
inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int IdYes = 6;
inline constexpr int IdNo = 7;
} // namespace MsgBox
