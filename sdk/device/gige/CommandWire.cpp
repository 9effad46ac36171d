// CommandWire: encoders and decoders of the command channel's datagrams.
#include "sdk/device/gige/CommandWire.h"

#include "sdk/device/gige/DiscoveryWire.h"
#include "sdk/device/gige/WireBytes.h"

namespace pelmora::gige {
namespace {

// Builds and reads the datagrams of the command channel for both ends: requests, commands and
// acknowledgements from the host, responses, events and notifications from the camera. Apart from
// EncodeAck, the encoders start with the four bytes of Head and append their fields in wire order.
// Both decoders ask IsOurs first, then branch on byte 3, and the kind stays Ignored until the
// length that kind needs has been checked. Decoded payloads are views into the caller's datagram,
// so that buffer must outlive the result.
std::vector<uint8_t> Head(char kind)
{
    return {'X', 'W', 0, static_cast<uint8_t>(kind)};
}

bool IsOurs(std::span<const uint8_t> d)
{
    // Byte 2 is not compared, though Head writes 0 there. The size test also covers d[3], which
    // both decoders read right after this.
    return d.size() >= 4 && d[0] == 'X' && d[1] == 'W';
}

} // namespace

std::vector<uint8_t> EncodeOpenRequest()
{
    return Head('O');
}

std::vector<uint8_t> EncodeCommand(uint32_t id, uint32_t sequence, const BlockPayload& payload)
{
    std::vector<uint8_t> d = Head('P');
    WireWriter w(d);
    w.U32(id);
    w.U32(sequence);
    for (uint32_t v : payload)
        w.U32(v);
    return d;
}

std::vector<uint8_t> EncodeCommandBytes(uint32_t id, uint32_t sequence,
                                        std::span<const uint8_t> bytes)
{
    std::vector<uint8_t> d = Head('P');
    WireWriter w(d);
    w.U32(id);
    w.U32(sequence);
    w.Bytes(bytes.data(), bytes.size());
    return d;
}

std::vector<uint8_t> EncodeAck(std::span<const uint8_t> acknowledged)
{
    std::vector<uint8_t> d(4, 0);
    for (size_t i = 0; i < 4 && i < acknowledged.size(); ++i)
        d[i] = acknowledged[i];
    // Must follow the copy, which brings the original kind letter along: "XW", 0, "R" turns into
    // "XW", 0, "A".
    d[3] = 'A';
    return d;
}

CameraDatagram DecodeCameraDatagram(std::span<const uint8_t> d)
{
    CameraDatagram out;
    if (!IsOurs(d))
        return out;
    WireReader r(d.subspan(4));
    switch (d[3]) {
    case 'O':
        out.kind = CameraDatagramKind::OpenResponse;
        break;
    case 'E':
        if (d.size() < 16)
            break;
        // Steps over the word that EncodeEvent writes as 0; the 16 bytes required are the head and
        // three words.
        r.U32();
        out.event = r.U32();
        out.eventValue = r.U32();
        out.kind = CameraDatagramKind::Event;
        break;
    case 'N':
        if (d.size() < 28)
            break;
        r.U32();
        out.id = r.U32();
        out.value = static_cast<int32_t>(r.U32());
        out.kind = CameraDatagramKind::Notification;
        break;
    case 'R':
        if (d.size() < 28)
            break;
        // A response carries the sequence before the id, the reverse of a command's head.
        out.sequence = r.U32();
        out.id = r.U32();
        out.value = static_cast<int32_t>(r.U32());
        // Starts at byte 12, where value was just read, so value is also the first four bytes of
        // data.
        out.data = d.subspan(kCommandHeadBytes);
        out.kind = CameraDatagramKind::Response;
        break;
    default:
        break;
    }
    return out;
}

std::vector<uint8_t> EncodeOpenResponse()
{
    return Head('O');
}

std::vector<uint8_t> EncodeEvent(uint32_t event, uint32_t value)
{
    std::vector<uint8_t> d = Head('E');
    WireWriter w(d);
    w.U32(0);
    w.U32(event);
    w.U32(value);
    return d;
}

std::vector<uint8_t> EncodeNotification(uint32_t id, int32_t value)
{
    std::vector<uint8_t> d = Head('N');
    WireWriter w(d);
    w.U32(0);
    w.U32(id);
    w.U32(static_cast<uint32_t>(value));
    // Brings the datagram to 4 + 12 + 12 = 28 bytes, the least the decoder accepts for this kind.
    w.Zeros(12);
    return d;
}

std::vector<uint8_t> EncodeResponse(uint32_t sequence, uint32_t id, std::span<const uint8_t> data)
{
    std::vector<uint8_t> d = Head('R');
    WireWriter w(d);
    w.U32(sequence);
    w.U32(id);
    w.Bytes(data.data(), data.size());
    if (data.size() < kBlockPayloadBytes)
        w.Zeros(kBlockPayloadBytes - data.size());
    return d;
}

HostCommand DecodeHostCommand(std::span<const uint8_t> d)
{
    HostCommand out;
    if (!IsOurs(d))
        return out;
    if (d[3] == 'O') {
        out.kind = HostCommandKind::OpenRequest;
        return out;
    }
    if (d[3] == 'A') {
        out.kind = HostCommandKind::Ack;
        return out;
    }
    if (d[3] != 'P' || d.size() < kCommandHeadBytes)
        return out;
    WireReader r(d.subspan(4));
    out.id = r.U32();
    out.sequence = r.U32();
    out.payload = d.subspan(kCommandHeadBytes);
    WireReader p(out.payload);
    // Values the payload does not fully cover become 0: 10 payload bytes give two values, and the
    // last 2 bytes show up only in payload.
    for (uint32_t& v : out.block)
        v = p.Left() >= 4 ? p.U32() : 0;
    out.kind = HostCommandKind::Command;
    return out;
}

} // namespace pelmora::gige
