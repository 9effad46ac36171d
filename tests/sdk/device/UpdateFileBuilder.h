// UpdateFileBuilder: builds update files for the firmware tests (digest, scrambled body).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelmora::testing_support {

// A complete file: 16-byte digest, then the scrambled 1024-byte header and payload.
std::vector<uint8_t> BuildUpdateFile(const std::string& header,
                                     const std::vector<uint8_t>& payload);

// Bytes 0, 1, 2, ... of the given length, offset by `seed`.
std::vector<uint8_t> Pattern(size_t length, uint8_t seed);

} // namespace pelmora::testing_support
