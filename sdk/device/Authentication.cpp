// Authentication: the byte transformations of the challenge exchange and the bridge's check words.
#include "sdk/device/Authentication.h"

#include "sdk/device/DeviceKeys.h"

namespace pelmora {
namespace {

// Computes the replies expected from a camera and from the bridge, using the constants in
// DeviceKeys.h. Intermediate results are wider than the output, and the casts back to 8 or 16 bits
// are part of the transformation.
uint8_t Rotl8(uint8_t v, int n)
{
    return static_cast<uint8_t>((v << n) | (v >> (8 - n)));
}

} // namespace

Challenge ChallengeAnswer(const Challenge& c)
{
    Challenge a{};
    for (int i = 0; i < 16; ++i) {
        // For i = 15 the rotation is 1 + 15 % 7 = 2 and the byte added is c[20 % 16] = c[4]; the
        // sum wraps at 256.
        const auto mixed =
            static_cast<uint8_t>(Rotl8(c[i] ^ keys::kAuthKey[i], 1 + i % 7) + c[(i + 5) % 16]);
        a[i] = static_cast<uint8_t>(mixed ^ (i * keys::kAuthStep));
    }
    return a;
}

Challenge BridgeChallengeAnswer(const Challenge& c)
{
    Challenge a{};
    for (int i = 0; i < 16; ++i) {
        const auto s =
            static_cast<uint8_t>(keys::kBridgeSbox[c[i] >> 4] << 4 | keys::kBridgeSbox[c[i] & 0xF]);
        // 7 and 16 share no factor, so the sixteen steps use each key index once.
        a[i] = static_cast<uint8_t>(s ^ keys::kBridgeKey[(7 * i) % 16] ^ c[15 - i]);
    }
    return a;
}

std::array<uint16_t, 2> BridgeCheckWords(uint16_t s, uint16_t r)
{
    const auto x = static_cast<uint16_t>(s ^ r);
    const auto w0 = static_cast<uint16_t>(((x << 3) | (x >> 13)) ^ keys::kBridgeCheckXor);
    // Widening s to unsigned makes an overflowing product wrap instead of being undefined.
    const auto w1 =
        static_cast<uint16_t>((uint32_t{s} * keys::kBridgeCheckMul + r) ^ keys::kBridgeCheckXor);
    return {w0, w1};
}

} // namespace pelmora
