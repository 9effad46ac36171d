// Authentication: the open-time answers the camera and bridge firmware compute, shared with the
// emulator.
#pragma once

#include <array>
#include <cstdint>

namespace pelmora {

using Challenge = std::array<uint8_t, 16>;

// The answer a camera gives to a 16-byte challenge.
Challenge ChallengeAnswer(const Challenge& challenge);
// The answer the 2630 bridge gives (its own transformation and tables).
Challenge BridgeChallengeAnswer(const Challenge& challenge);
// The two words the bridge's self check answers for the session word and the
// random word sent with it.
std::array<uint16_t, 2> BridgeCheckWords(uint16_t sessionWord, uint16_t randomWord);

} // namespace pelmora
