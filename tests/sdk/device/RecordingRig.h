// RecordingRig: a USB device object over the recording transport, with a firmware stand-in for the
// open exchange.
#pragma once

#include "sdk/device/Authentication.h"
#include "sdk/device/CCmos.h"
#include "sdk/device/DeviceKeys.h"
#include "sdk/platform/RecordingTransport.h"

#include <memory>

namespace pelmora::testing_rig {

// Hands the device object a link that forwards to a transport the test keeps.
class ForwardingTransport final : public DeviceTransport {
public:
    // Keeps only a reference, so the recording must outlive this object.
    explicit ForwardingTransport(RecordingTransport& t) : t_(t) {}
    HRESULT VenReq(const VendorRequest& r, void* d, uint32_t l, uint32_t* n, bool loss) override
    {
        return t_.VenReq(r, d, l, n, loss);
    }
    int32_t ReadPipe(uint32_t p, void* d, uint32_t l) override { return t_.ReadPipe(p, d, l); }
    int32_t WritePipe(uint32_t p, const void* d, uint32_t l) override
    {
        return t_.WritePipe(p, d, l);
    }
    void Pause(uint32_t ms) override { t_.Pause(ms); }
    uint16_t Revision() const override { return t_.Revision(); }
    HRESULT PrepareReads(uint32_t s) override { return t_.PrepareReads(s); }
    uint32_t BeginRead(uint32_t s, uint8_t e, void* b, uint32_t l, Event& d) override
    {
        return t_.BeginRead(s, e, b, l, d);
    }
    PipeReadResult EndRead(uint32_t s) override { return t_.EndRead(s); }
    HRESULT AbortPipe(uint8_t e) override { return t_.AbortPipe(e); }
    HRESULT ResetPipe(uint8_t e) override { return t_.ResetPipe(e); }
    HRESULT ResetPort() override { return t_.ResetPort(); }
    bool DeviceGone() const override { return t_.DeviceGone(); }

private:
    RecordingTransport& t_;
};

// The device gets a forwarder of its own to destroy, while the recording stays with the test and
// can be inspected afterwards. The opener captures t by reference, so t must live as long as the
// device may open or use its link. Each opening makes a new forwarder onto the same recording.
inline void UseRecording(CUsb& device, RecordingTransport& t)
{
    device.SetTransportOpener([&t](std::u16string_view, HRESULT* hr) {
        *hr = HrOk;
        return std::unique_ptr<DeviceTransport>(std::make_unique<ForwardingTransport>(t));
    });
}

// Answers the self check and the challenge as the camera (or the bridge) does.
inline void AnswerOpenExchange(RecordingTransport& t, bool bridge)
{
    // Shared because the responder runs after this function has returned and must carry the
    // challenge from the call that sends it to the later one that reads the answer.
    auto challenge = std::make_shared<Challenge>();
    t.SetResponder([challenge, bridge](const TransportCall& c) -> std::optional<ScriptedAnswer> {
        const uint8_t r = c.req.request;
        if (!bridge && r == keys::kReqSelfCheck)
            return ScriptedAnswer{HrOk, {0xA5, 0x5A}};
        if (bridge && r == keys::kReqBridgeCheck) {
            // The reply depends on the request's own value and index. Each word goes low byte
            // first: 0x1234 is sent as 34 12.
            const auto w = BridgeCheckWords(c.req.value, c.req.index);
            return ScriptedAnswer{
                HrOk, {uint8_t(w[0]), uint8_t(w[0] >> 8), uint8_t(w[1]), uint8_t(w[1] >> 8)}};
        }
        // Recognised by direction and length alone, whatever the request code; a later 16-byte
        // write replaces the stored challenge.
        if (c.req.direction == kHostToDevice && c.sent.size() == 16) {
            std::copy(c.sent.begin(), c.sent.end(), challenge->begin());
            return std::nullopt;
        }
        // Both ends of the range count, and each code in it gets the same full answer.
        const bool answer = bridge ? r >= keys::kBridgeAnswerFirst && r <= keys::kBridgeAnswerLast
                                   : r >= keys::kAnswerFirst && r <= keys::kAnswerLast;
        if (answer && c.req.direction != kHostToDevice) {
            // Computed at read time from the last challenge stored, so the challenge has to be
            // written before the answer is read.
            const Challenge a =
                bridge ? BridgeChallengeAnswer(*challenge) : ChallengeAnswer(*challenge);
            return ScriptedAnswer{HrOk, std::vector<uint8_t>(a.begin(), a.end())};
        }
        return std::nullopt;
    });
}

} // namespace pelmora::testing_rig
