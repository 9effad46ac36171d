// The OEM public key record generated at build time.
#include "app/OemBuiltInKey.h"

#include <cstring>

namespace {

const unsigned char KeyRecordBytes[] = {
#include "OemPublicKey.inc"
};
static_assert(sizeof(KeyRecordBytes) == sizeof(OemKeyRecord));

} // namespace

OemKeyRecord BuiltInOemKey()
{
    OemKeyRecord key;
    std::memcpy(&key, KeyRecordBytes, sizeof key);
    return key;
}
