// UpdateScrambler: the counterpart of the tool that produces update files.
#include "sdk/device/UpdateScrambler.h"

#include "sdk/device/DeviceKeys.h"

namespace pelmora {

void UpdateScramble(uint8_t* body, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const auto pos = static_cast<uint32_t>(i);
        const auto roll = static_cast<uint8_t>(pos * keys::kScrambleStep + (pos >> 8));
        body[i] ^= static_cast<uint8_t>(keys::kScramble[i % 16] ^ roll);
    }
}

} // namespace pelmora
