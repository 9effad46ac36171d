// Key generation and PKCS #1 v1.5 type-1 enciphering of OEM files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Largest plaintext per 128-byte block (eleven bytes of padding at least).
constexpr size_t OemPlainBlockBytes = 117;

// Each returns an empty string on success, else a message for the user.
// An existing key file is kept as it is.
std::string GenerateOemKey(const std::string& privateKeyPath);
std::string LoadPublicKeyRecord(const std::string& privateKeyPath, std::vector<uint8_t>& record);
std::string EncipherOem(const std::string& privateKeyPath, const std::vector<uint8_t>& plain,
                        std::vector<uint8_t>& cipher);
// The bare private-key operation on an already padded block (for tests of
// the padding checks).
std::string RawPrivateBlock(const std::string& privateKeyPath, const uint8_t encoded[128],
                            uint8_t block[128]);
