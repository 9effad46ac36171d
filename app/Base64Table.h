// The decode table of Base64 text (RFC 4648's standard alphabet).
#pragma once

#include <array>
#include <cstdint>

struct Base64Entry {
    uint8_t value; // 0..63 for the alphabet; 64 for the terminating NUL
    bool valid;
};

// Indexed by the character's byte; every character outside the alphabet (and other than
// NUL, which ends a text) is marked invalid.
extern const std::array<Base64Entry, 256> Base64DecodeTable;
