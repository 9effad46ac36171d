// C2630: the bridge's legacy init and fini, its block check, self check and challenge exchange.
#include "sdk/device/CCmos.h"

#include "sdk/device/DeviceKeys.h"
#include "sdk/device/VendorRequests.h"
#include "sdk/platform/DeviceLog.h"

#include <cstring>

namespace pelmora {

// Drives the bridge through vendor requests: it starts and stops the bridge, sets its output
// window, verifies its identity and gathers its bulk data into a frame. Waiting for a stop depends
// on the revision: below 2 the code sleeps for a fixed time, from 2 on it polls bIsBulkStop.
// bSelfCheck and Authenticate send random data and compare the reply with one computed locally.
// OnGrabPacket takes one slot of received data at a time and keeps its progress in the
// GrabContext.
constexpr int kBulkStopPolls = 100;
// Gives 11 tries with ten pauses of 200 between them, 2000 in total.
constexpr int kBridgeCheckPolls = 2000 / 200 + 1;

HRESULT C2630::bLegacyInit(uint8_t type)
{
    if (DevTraceOn())
        DevLog("%s: %hhu", "bLegacyInit", type);
    // The bridge keeps its own start state: open and close need no request.
    if (type == 0 || type == 1)
        return HrFalse;
    const HRESULT hr =
        VenReq({kHostToDevice, Req::LegacyInit, type, kLegacyInitIndex}, nullptr, 0, nullptr, true);
    if (get_Revision() < 2) {
        const uint32_t pause = type == 2 ? 20 : type == 3 ? 10 : type == 4 ? 150 : 0;
        if (pause > 0)
            Sleep(pause);
    } else if (type == 4) {
        // The wait is bounded by the poll count, and running out of polls is not reported: the
        // result stays that of the init request.
        for (int i = 0; i < kBulkStopPolls; ++i) {
            if ((bIsBulkStop() & 0xFF) == 1)
                break;
        }
    }
    return hr;
}

uint32_t C2630::bIsBulkStop()
{
    if (DevTraceOn())
        DevLog("%s: <--", "bIsBulkStop");
    // Paces the callers' polling loops, which have no pause of their own.
    Sleep(10);
    uint8_t b = 0;
    uint32_t got = 0;
    const HRESULT hr = VenReq({kDeviceToHost, Req::BulkStop, 0, 0}, &b, 1, &got, true);
    // The low byte is zero, so callers that mask with 0xFF see a failed or empty reply as not
    // stopped yet and keep polling.
    if (Failed(hr) || got != 1)
        return 0xFFFFFF00u;
    if (DevTraceOn())
        DevLog("%s: -->, %hhu", "bIsBulkStop", b);
    return b;
}

HRESULT C2630::bLegacyFini()
{
    if (DevTraceOn())
        DevLog("%s", "bLegacyFini");
    // The result is held until after the wait, which takes place even when the request failed.
    const HRESULT hr = VenReq({kHostToDevice, Req::LegacyFini, 0, 0}, nullptr, 0, nullptr, true);
    if (get_Revision() < 2) {
        Sleep(150);
        return hr;
    }
    for (int i = 0; i < kBulkStopPolls; ++i) {
        if ((bIsBulkStop() & 0xFF) == 1)
            break;
    }
    return hr;
}

HRESULT C2630::bWrite2630(uint16_t reg, uint16_t value)
{
    if (DevTraceOn())
        DevLog("%s: 0x%04hx, 0x%04hx", "bWrite2630", reg, value);
    // The value goes before the register in the request, the reverse of the parameter order.
    return VenReq({kHostToDevice, Req::BridgeWrite, value, reg}, nullptr, 0, nullptr, true);
}

HRESULT C2630::Set2630Format(uint16_t width, uint16_t height)
{
    if (DevTraceOn())
        DevLog("%s: %hu, %hu", "Set2630Format", width, height);
    const HRESULT hr =
        VenReq({kHostToDevice, Req::BridgeFormat, width, height}, nullptr, 0, nullptr, true);
    // The remembered size changes only on success, so it keeps describing the last window the
    // bridge accepted.
    if (Succeeded(hr)) {
        bridgeWidth_ = width;
        bridgeHeight_ = height;
    }
    if (get_Revision() < 2)
        Sleep(20);
    return hr;
}

bool C2630::OnGrabPacket(GrabContext& ctx, uint32_t slot)
{
    // The one-based number of the block being judged; blocksDone itself moves only once the block
    // is accepted.
    const uint32_t n = ctx.blocksDone.load() + 1;
    const uint32_t expected = ExpectedBridgeLength(ctx.plan, ctx.blockSize, n);
    const uint32_t count = ctx.counts[slot];
    // Whatever the plan says, nothing lands beyond the frame.
    const bool fits = uint64_t{ctx.bytesCopied} + count <= ctx.frameLength;
    // The length must match and the data must fit: with 1000 bytes copied, a frame of 1500 refuses
    // a block of 600 even if 600 was expected. An expected length of 0 is valid and counts as a
    // block without a copy.
    if (count == expected && fits) {
        ctx.blocksDone.fetch_add(1);
        if (count > 0)
            std::memcpy(ctx.dest + ctx.bytesCopied, SlotData(slot), count);
        ctx.bytesCopied += count;
        if (DevVerboseOn())
            DevLog("%s: ok, nReaded = %u, nLength = %u, nReturn = %u", "OnGrabPacket", n - 1,
                   expected, count);
        return true;
    }
    // A block of another length can still be taken if the plan allows it; AcceptBridgeShort is
    // then handed the plan along with both lengths.
    if (fits && BridgeShortAcceptable(ctx.plan, n, count, expected)) {
        ctx.blocksDone.fetch_add(1);
        // Read before AcceptBridgeShort gets the plan, so the log wording follows the mode in
        // which the block arrived.
        const bool aligned = (ctx.plan.mode & 7) == kPlanBridgeAligned;
        AcceptBridgeShort(ctx.plan, count, expected);
        if (DevTraceOn())
            DevLog(aligned ? "%s: nBlockNum + 2 = %u" : "%s: nBlockNum + 1 = %u", "OnGrabPacket",
                   ctx.plan.blockCount);
        if (count > 0)
            std::memcpy(ctx.dest + ctx.bytesCopied, SlotData(slot), count);
        ctx.bytesCopied += count;
        if (DevVerboseOn())
            DevLog("%s: ok, nReaded = %u, nLength = %u, nReturn = %u, nLastBytes = %u",
                   "OnGrabPacket", n - 1, expected, count, ctx.plan.lastLength);
        return true;
    }
    // A refused block leaves the block count, the byte count and the destination untouched.
    if (DevErrorOn())
        DevLog("%s: bad, nReaded = %u, nLength = %u, nReturn = %u", "OnGrabPacket", n - 1, expected,
               count);
    return false;
}

HRESULT C2630::bSelfCheck()
{
    for (int poll = 0; poll < kBridgeCheckPolls; ++poll) {
        if (poll > 0)
            Sleep(200);
        // Each try draws a new word, and the expected answer below must be computed from that same
        // word.
        const uint16_t word = RandomWord();
        uint8_t answer[4] = {};
        uint32_t got = 0;
        const HRESULT hr = VenReq({kDeviceToHost, keys::kReqBridgeCheck, SessionWord(), word},
                                  answer, sizeof answer, &got, true);
        // A failed request ends the check at once, while a short or wrong answer leads to another
        // try.
        if (Failed(hr))
            return hr;
        const std::array<uint16_t, 2> want = BridgeCheckWords(SessionWord(), word);
        // Both words arrive low byte first: 0x34, 0x12 reads as 0x1234.
        if (got == sizeof answer && (answer[0] | answer[1] << 8) == want[0] &&
            (answer[2] | answer[3] << 8) == want[1]) {
            Sleep(10);
            return HrOk;
        }
    }
    if (DevErrorOn())
        DevLog("%s: fail", "bSelfCheck");
    return HrAccessDenied;
}

HRESULT C2630::SendChallenge(uint8_t request, const Challenge& challenge)
{
    // Gives VenReq a buffer of its own, since the caller's challenge is const.
    Challenge copy = challenge;
    return VenReq({kHostToDevice, request, 0, 0}, copy.data(), static_cast<uint32_t>(copy.size()),
                  nullptr, true);
}

HRESULT C2630::Authenticate()
{
    Challenge challenge{};
    for (uint8_t& b : challenge)
        b = static_cast<uint8_t>(Random()());
    const Challenge expected = BridgeChallengeAnswer(challenge);
    // The challenge range holds the bridge's own register write, which must
    // never be sent with a challenge's data.
    uint8_t code = 0;
    do {
        // The + 1u makes the last code reachable: for a range of 10 to 13, the remainder 0..3
        // yields 10..13.
        code = static_cast<uint8_t>(
            keys::kBridgeChallengeFirst +
            Random()() % (keys::kBridgeChallengeLast - keys::kBridgeChallengeFirst + 1u));
    } while (code == Req::BridgeWrite);
    HRESULT hr = SendChallenge(code, challenge);
    if (Failed(hr))
        return hr;
    const auto answerCode = static_cast<uint8_t>(
        keys::kBridgeAnswerFirst +
        Random()() % (keys::kBridgeAnswerLast - keys::kBridgeAnswerFirst + 1u));
    Challenge answer{};
    uint32_t got = 0;
    hr = VenReq({kDeviceToHost, answerCode, 0, 0}, answer.data(),
                static_cast<uint32_t>(answer.size()), &got, true);
    if (Failed(hr))
        return hr;
    // The length is compared as well, so a partial answer is refused whatever its bytes are.
    return got == answer.size() && answer == expected ? HrOk : HrAccessDenied;
}

} // namespace pelmora
