// RSA public-key decryption of PKCS #1 v1.5 block type 1, as used by the OEM file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The public key the program carries: modulus length in bits, then modulus and
// public exponent as big-endian numbers right-aligned in 128 bytes each.
struct OemKeyRecord {
    uint32_t modulusBits;
    uint8_t modulus[128];
    uint8_t exponent[128];
};
static_assert(sizeof(OemKeyRecord) == 260);

constexpr int RsaErrorData = 1025;   // not a valid block for this key
constexpr int RsaErrorLength = 1030; // block or result of the wrong length

// Decrypts one block with the public key and strips the type-1 padding. Returns
// 0 with the plaintext in out, or RsaErrorData / RsaErrorLength.
int RsaPublicDecrypt(std::vector<uint8_t>& out, const uint8_t* block, size_t blockLength,
                     const OemKeyRecord& key);

// Deciphers a sequence of 128-byte blocks into one plaintext. Returns 0, or -1
// for null or empty input, a length that is not a multiple of 128, a key record
// of the wrong length, or any block that does not decrypt.
int DecipherOemFile(const uint8_t* input, size_t length, const uint8_t* keyRecord,
                    size_t keyRecordLength, std::vector<uint8_t>& out);
