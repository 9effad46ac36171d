// RegisterMask: the session word to register mask transformation.
#include "sdk/device/RegisterMask.h"

#include "sdk/device/DeviceKeys.h"

namespace pelmora {

uint16_t RegisterMaskFor(uint16_t sessionWord) {
    const uint16_t x = sessionWord ^ keys::kMaskXor;
    const auto rotated =
        static_cast<uint16_t>((x << keys::kMaskRotate) | (x >> (16 - keys::kMaskRotate)));
    return rotated ^ keys::kMaskSalt;
}

} // namespace pelmora
