// MD5 message digest (RFC 1321): file integrity trailers, cache keys, download checks.
#pragma once

#include <cstdint>

// Plain data owned by the caller, usually on the stack.
struct Md5Context {
    uint32_t state[4];  // A, B, C, D
    uint32_t count[2];  // message length in bits, low word first
    uint8_t buffer[64]; // pending partial block
};
static_assert(sizeof(Md5Context) == 88);

void Md5Init(Md5Context* ctx);
void Md5Update(Md5Context* ctx, const void* data, uint32_t length);
// Writes the 16-byte digest and clears the whole context.
void Md5Final(uint8_t digest[16], Md5Context* ctx);
// The compression function on one 64-byte block.
void Md5Transform(uint32_t state[4], const uint8_t block[64]);
