// The scrambling of splash side files, shared by the program and the tool that makes them.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of per-file key at the start of a splash file.
inline constexpr size_t SplashHeaderBytes = 28;

// The fixed 64-byte table of the scramble.
extern const uint8_t SplashKeyTable[64];

// Scrambles or unscrambles (the operation is its own inverse) n payload bytes in place:
// byte i is combined by XOR with (T[i mod 64] + H[i mod 28] + i div 256 + i) mod 256.
void ScrambleSplashPayload(uint8_t* data, size_t n, const uint8_t header[SplashHeaderBytes]);
