// Fuzz target: a GigE discovery answer's body through the parser, the acceptance rules and the
// values and records made from an accepted camera.
#include "sdk/device/gige/DiscoveryRules.h"
#include "sdk/device/gige/DiscoveryWire.h"
#include "sdk/device/gige/GigeCameraValues.h"
#include "sdk/device/gige/GigeModels.h"
#include "sdk/device/gige/StreamWire.h"

#include <cstdlib>

using namespace pelmora::gige;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> body(data, size);
    (void)DiscoveryKey(body);
    GCamInfo info;
    if (ParseDiscoveryAnswer(body, info) != AnswerParse::Ok)
        return 0;
    // What was read is written back the same way.
    const auto again = EncodeDiscoveryAnswer(info);
    GCamInfo copy;
    if (info.id.size() < 256 &&
        ParseDiscoveryAnswer({again.data() + 4, again.size() - 4}, copy) != AnswerParse::Ok)
        std::abort();
    if (AcceptCamera(info, "10.0.0.1") != Acceptance::Accepted)
        return 0;
    const GigeCameraValues values = MakeGigeCameraValues(info);
    if (values.resolutions.size() > kMaxGigeResolutions ||
        values.initialResolution >= values.resolutions.size())
        std::abort();
    (void)MakeGigePresetDefaults(info);
    (void)MakeDeviceRecord(info, nullptr);
    const uint32_t header = HeaderSizeOfKind(info.headerKind);
    for (uint32_t mtu : {1500u, 9000u}) {
        const uint32_t payload = PayloadSizeForMtu(mtu, header);
        const uint64_t slots = PacketSlotsPerFrame(info, payload);
        if (slots * payload < StreamFrameBytes(info))
            std::abort();
    }
    return 0;
}
