// DiscoveryRules: acceptance and repair of discovery answers, and the sizes derived from them.
#include "sdk/device/gige/DiscoveryRules.h"

#include "sdk/device/ModelRecord.h"
#include "sdk/platform/DeviceLog.h"

#include <algorithm>
#include <cstdio>

namespace pelmora::gige {

// Decides whether a parsed discovery answer describes a usable camera and fills the gaps it
// leaves. AcceptCamera checks the description and its frame sizes first and only then lets
// gige_fix change it, so an answer refused by those checks stays as it was parsed. The size
// functions work from the first resolution alone and give 0 when there is none.
bool gige_fix(GCamInfo& info, const std::string& senderText)
{
    if ((info.flags & kGigeModelMask) == 0)
        info.flags |= kGigeModelBit;
    // The order matters: the id falls back to the address set here, and the serial may in turn
    // fall back to the id.
    if (info.ip.empty())
        info.ip = senderText;
    if (info.id.empty())
        info.id = info.ip;
    if (info.serial.empty()) {
        if (std::any_of(info.mac.begin(), info.mac.end(), [](uint8_t b) { return b != 0; })) {
            // Twelve hex digits and the terminating zero.
            char hex[13];
            std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X%02X%02X", info.mac[0], info.mac[1],
                          info.mac[2], info.mac[3], info.mac[4], info.mac[5]);
            info.serial = hex;
        } else {
            info.serial = info.id;
        }
    }
    if (info.flags & ModelFlag::Mono) {
        if (info.bayer != kBayerMono) {
            if (DevTraceOn())
                DevLog("%s: mono camera force bayer to MONO", "gige_fix");
            info.bayer = kBayerMono;
        }
    } else if (info.bayer == kBayerMono) {
        if (DevErrorOn())
            DevLog("%s: color camera use MONO bayer", "gige_fix");
        // The defaults filled in above stay in info even though the answer is refused.
        return false;
    }
    std::erase_if(info.trailerItems, [](const GigeTrailerItem& t) { return t.offsetFromEnd <= 0; });
    return true;
}

uint64_t StreamFrameBytes(const GCamInfo& info)
{
    if (info.resolutions.empty())
        return 0;
    // The 64-bit factor comes first, so the product is not formed in 32 bits.
    const uint64_t b = (info.flags & kDeepStreamFlags) ? 2 : 1;
    return b * info.resolutions[0].width * info.resolutions[0].height;
}

uint64_t MaxRawFrameBytes(const GCamInfo& info)
{
    if (info.resolutions.empty())
        return 0;
    const uint64_t w = info.resolutions[0].width;
    const uint64_t h = info.resolutions[0].height;
    return (info.flags & kDeepRawFlags) ? (h + 1) * w * 2 + 1024 : (h + 1) * w + 512;
}

uint32_t PacketSlotsPerFrame(const GCamInfo& info, uint32_t payloadSize)
{
    const uint64_t bytes = StreamFrameBytes(info);
    if (bytes == 0 || bytes > kMaxGigeFrameBytes || payloadSize == 0)
        return 0;
    // Both divisions round up: 640 x 480 at one byte is 307200 bytes, which takes 220 payloads of
    // 1400 and so 224 slots.
    const uint64_t packets = (bytes + payloadSize - 1) / payloadSize;
    return static_cast<uint32_t>((packets + 31) / 32 * 32);
}

Acceptance AcceptCamera(GCamInfo& info, const std::string& senderText)
{
    if (info.model.empty())
        return Acceptance::NoModel;
    if (info.resolutions.empty())
        return Acceptance::NoResolution;
    if (info.capabilities.empty())
        return Acceptance::NoCapability;
    if (info.headerKind > 1)
        return Acceptance::BadHeaderKind;
    const GigeResolution& r0 = info.resolutions[0];
    // The raw size is checked separately because its flag mask is wider: 16384 x 16384 at one
    // stream byte just meets the stream limit, but with two raw bytes the extra row and 1024 bytes
    // exceed twice that limit.
    if (r0.width == 0 || r0.height == 0 || StreamFrameBytes(info) > kMaxGigeFrameBytes ||
        MaxRawFrameBytes(info) > 2 * kMaxGigeFrameBytes) {
        if (DevErrorOn())
            DevLog("%s: frame %ux%u too large", "gige_unpack", r0.width, r0.height);
        return Acceptance::TooLarge;
    }
    return gige_fix(info, senderText) ? Acceptance::Accepted : Acceptance::Rejected;
}

} // namespace pelmora::gige
