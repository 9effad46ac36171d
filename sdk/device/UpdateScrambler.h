// UpdateScrambler: the position-keyed scrambling of update-file bodies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelmora {

// Each byte is combined with a value that depends only on its position in the
// body. The combination is its own inverse: it scrambles and unscrambles.
void UpdateScramble(uint8_t* body, size_t length);

} // namespace pelmora
