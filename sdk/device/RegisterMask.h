// RegisterMask: the 16-bit mask that keys every masked register request of an open.
#pragma once

#include <cstdint>

namespace pelmora {

// Derived from the session word chosen at open; the firmware holds the counterpart.
uint16_t RegisterMaskFor(uint16_t sessionWord);

} // namespace pelmora
