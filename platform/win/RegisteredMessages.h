// Window messages registered by name: one number per name for the life of the process.
#pragma once

#include <QString>

#include <cstdint>

// The first number handed out; numbers below it are the program's fixed messages.
inline constexpr uint32_t FirstRegisteredMessage = 0xC000;

// The number of the message of that name (names compare without regard to case), the same
// on every call and from every thread; 0 for an empty name or when the 16384 numbers
// 0xC000..0xFFFF are all taken.
uint32_t RegisterWindowMessage(const QString& name);
