// NameRecord: building and reading the name block.
#include "sdk/device/NameRecord.h"

#include <algorithm>
#include <cstring>

namespace pelmora {

std::array<uint8_t, kNameRecordSize> EncodeNameRecord(std::string_view name)
{
    std::array<uint8_t, kNameRecordSize> r{};
    constexpr size_t sig = sizeof kNameSignature - 1;
    std::memcpy(r.data(), kNameSignature, sig);
    const size_t n = std::min<size_t>(name.size(), kNameFieldSize - 1);
    std::memcpy(r.data() + sig, name.data(), n);
    return r;
}

HRESULT DecodeNameRecord(std::span<const uint8_t> record, char name[kNameFieldSize])
{
    constexpr size_t sig = sizeof kNameSignature - 1;
    if (record.size() < kNameRecordSize)
        return HrNotImpl;
    if (std::memcmp(record.data(), kNameSignature, sig) != 0)
        return HrUnexpected;
    if (record[sig] == 0)
        return HrFalse;
    std::memcpy(name, record.data() + sig, kNameFieldSize);
    // A record written by another tool may fill all 64 bytes; callers get a terminated text.
    name[kNameFieldSize - 1] = '\0';
    return HrOk;
}

} // namespace pelmora
