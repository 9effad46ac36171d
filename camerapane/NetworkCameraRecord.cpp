// Reading a network camera's device record.
#include "camerapane/NetworkCameraRecord.h"

#include <cstring>

// Decodes a network camera's raw record bytes into words, parameter entries and capability flags.
// The other functions reach the bytes through this bounds-checked reader, which assembles them
// lowest first whatever the host's byte order.
uint32_t NetworkWordAt(const NetworkInfo& info, size_t offset)
{
    // Subtracting from the size avoids the wrap-around that offset + 4 could have. With 1672
    // bytes, offset 1668 is the last one read; 1669 gives 0.
    if (offset > info.size() || info.size() - offset < sizeof(uint32_t))
        return 0;
    const uint8_t* p = info.data() + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t NetworkFlagWord(const NetworkInfo& info)
{
    return NetworkWordAt(info, offsetof(NetworkDeviceRecord, flags));
}

NetworkParamEntry NetworkEntryOf(const NetworkInfo& info, uint32_t id)
{
    if (id >= NetworkParamCount)
        return NetworkParamEntry{1, 0, 0, 0};
    const size_t at = offsetof(NetworkDeviceRecord, params) + sizeof(NetworkParamEntry) * id;
    return NetworkParamEntry{int32_t(NetworkWordAt(info, at)), int32_t(NetworkWordAt(info, at + 4)),
                             int32_t(NetworkWordAt(info, at + 8)),
                             int32_t(NetworkWordAt(info, at + 12))};
}

bool NetworkParamEnabled(const NetworkInfo& info, uint32_t id)
{
    return NetworkEntryOf(info, id).disabled == 0;
}

void ApplyNetworkRecord(const NetworkInfo& info, CameraCapabilities& caps)
{
    caps.supportBps = NetworkWordAt(info, 888) == 0;
    caps.supportCodec = NetworkWordAt(info, 1032) == 0;
    caps.supportLightSource = NetworkWordAt(info, 1288) == 0;
    const uint32_t flags = NetworkFlagWord(info);
    caps.supportAFDM = (flags & NetworkFlag::FocusAndZoom) != 0;
    // Needs supportAFDM set first: flags 0x8100 give AFDM without AF, 0x100 alone gives AF.
    caps.supportAF = !caps.supportAFDM && (flags & NetworkFlag::Autofocus) != 0;
}
