// PixelFormatTables: bytes and significant bits per sample of the SDK's twelve pixel-format codes.
#pragma once

#include <cstdint>

namespace pelmora {

// Indexed by the pixel-format code; callers check the code against std::size first.
inline constexpr uint32_t kFormatBytesPerSample[12] = {1, 2, 2, 2, 2, 2, 2, 3, 3, 1, 2, 2};
inline constexpr uint32_t kFormatSampleBits[12] = {8, 10, 12, 14, 16, 12, 16, 24, 24, 8, 12, 12};

} // namespace pelmora
