// PrivateFlags: the exported rules over the one flag word, which the image pipeline keeps so that
// every change reaches the pipeline at once.
#include "sdk/api/PrivateFlags.h"

#include "sdk/pipeline/PlServices.h"

namespace pelmora {

uint32_t PrivateFlags()
{
    return pel::PrivateFlags();
}

void PutPrivateFlags(uint32_t value, uint32_t mask)
{
    // value | (old & ~mask): bits of value outside the mask are set as well.
    pel::SetPrivateFlags(value, mask | value);
}

void SetPrivateFlags(uint32_t value)
{
    pel::SetPrivateFlags(value, 0xFFFFFFFFu);
}

} // namespace pelmora
