// CUsbHandshake: the open-time self check and challenge exchange, legacy init and fini, the ISP
// version.
#include "sdk/device/CUsb.h"

#include "sdk/device/DeviceKeys.h"
#include "sdk/device/VendorRequests.h"
#include "sdk/platform/DeviceLog.h"

namespace pelmora {

// Polls every 200 ms, for at most 2000 ms.
constexpr int kSelfCheckPolls = 2000 / 200 + 1;

// A request that fails ends the check at once; only an answer that is short or not yet the ready
// code leads to another poll. 2000 / 200 + 1 gives 11 polls with 10 pauses between them, after
// which the device is refused with HrAccessDenied.
HRESULT CUsb::bSelfCheck()
{
    for (int poll = 0; poll < kSelfCheckPolls; ++poll) {
        if (poll > 0)
            Sleep(200);
        uint8_t answer[2] = {};
        uint32_t got = 0;
        const HRESULT hr = VenReq({kDeviceToHost, keys::kReqSelfCheck, SessionWord(), 0}, answer,
                                  sizeof answer, &got, true);
        if (Failed(hr))
            return hr;
        // The high byte comes first, so the bytes 0x12 0x34 read as 0x1234. A one-byte answer
        // counts as not ready.
        if (got == sizeof answer && (answer[0] << 8 | answer[1]) == keys::kReadyCode) {
            Sleep(10);
            return HrOk;
        }
    }
    if (DevErrorOn())
        DevLog("%s: fail", "bSelfCheck");
    return HrAccessDenied;
}

HRESULT CUsb::SendChallenge(uint8_t request, const Challenge& challenge)
{
    // VenReq takes a non-const buffer for both directions, so the const challenge is copied first.
    Challenge copy = challenge;
    return VenReq({kHostToDevice, request, 0, 0}, copy.data(), static_cast<uint32_t>(copy.size()),
                  nullptr, true);
}

HRESULT CUsb::Authenticate()
{
    Challenge challenge{};
    for (uint8_t& b : challenge)
        b = static_cast<uint8_t>(Random()());
    const Challenge expected = ChallengeAnswer(challenge);
    // Both ends are included: with first 5 and last 8 the remainder modulo 4 is 0 to 3, which
    // gives 5 to 8.
    const auto pick = [&](uint8_t first, uint8_t last) {
        return static_cast<uint8_t>(first + Random()() % (last - first + 1u));
    };
    HRESULT hr = SendChallenge(pick(keys::kChallengeFirst, keys::kChallengeLast), challenge);
    if (Failed(hr))
        return hr;
    Challenge answer{};
    uint32_t got = 0;
    hr = VenReq({kDeviceToHost, pick(keys::kAnswerFirst, keys::kAnswerLast), 0, 0}, answer.data(),
                static_cast<uint32_t>(answer.size()), &got, true);
    if (Failed(hr))
        return hr;
    // An answer of the wrong length is refused just like one with wrong bytes.
    return got == answer.size() && answer == expected ? HrOk : HrAccessDenied;
}

HRESULT CUsb::bLegacyInit(uint8_t type)
{
    if (DevTraceOn())
        DevLog("%s: %hhu", "bLegacyInit", type);
    return VenReq({kHostToDevice, Req::LegacyInit, type, kLegacyInitIndex}, nullptr, 0, nullptr,
                  true);
}

HRESULT CUsb::bLegacyFini()
{
    if (DevTraceOn())
        DevLog("%s: <--", "bLegacyFini");
    HRESULT hr;
    // Revisions above 4 take the request without data; older ones take it as a two-byte read whose
    // content is dropped.
    if (get_Revision() > 4) {
        hr = VenReq({kHostToDevice, Req::LegacyFini, 0, 0}, nullptr, 0, nullptr, true);
    } else {
        uint8_t ignored[2] = {};
        hr = VenReq({kDeviceToHost, Req::LegacyFini, 0, 0}, ignored, sizeof ignored, nullptr, true);
    }
    if (DevTraceOn())
        DevLog("%s: -->", "bLegacyFini");
    return hr;
}

HRESULT CUsb::ReadIspVersion()
{
    uint8_t v = 0;
    uint32_t got = 0;
    const HRESULT hr = VenReq({kDeviceToHost, Req::IspVersion, 0, 0}, &v, 1, &got, true);
    // On a failure or an empty answer the previous version stays, and HasIspRegions keeps deciding
    // by it.
    if (Succeeded(hr) && got == 1)
        ispVersion_ = v;
    return hr;
}

} // namespace pelmora
