// StreamWire: codec of stream packet headers and stream control datagrams.
#include "sdk/device/gige/StreamWire.h"

#include "sdk/device/gige/WireBytes.h"

namespace pelmora::gige {
namespace {

// Builds and parses the datagrams of the stream protocol, which open with the bytes X and W.
// Control lays down X, W, 0 and a kind letter, then one to three little-endian words, and the
// control encoders differ only in the letter and words they pass. Packet headers share that
// opening but are written in place ahead of the payload, at an offset set by the header size.
// Decoders check length and signature before loading any word.
std::vector<uint8_t> Control(char kind, uint32_t a, uint32_t b, uint32_t c, int words)
{
    std::vector<uint8_t> d = {'X', 'W', 0, static_cast<uint8_t>(kind)};
    WireWriter w(d);
    w.U32(a);
    if (words > 1)
        w.U32(b);
    if (words > 2)
        w.U32(c);
    return d;
}

} // namespace

bool DecodeStreamHeader(std::span<const uint8_t> d, uint32_t headerSize, StreamHeader& out)
{
    // A header size of 0, given for an unknown header kind, fails here. A datagram holding just
    // the header fails too, as a packet must carry payload.
    if (headerSize < 16 || d.size() <= headerSize)
        return false;
    // With an 18-byte header the offset is 2, so the three words sit at 6, 10 and 14 and end
    // exactly at 18.
    const uint8_t* h = d.data() + HeaderOffset(headerSize);
    if (h[0] != 'X' || h[1] != 'W')
        return false;
    out.fno = LoadU32(h + 4);
    out.pno = LoadU32(h + 8);
    out.total = LoadU32(h + 12);
    return true;
}

void EncodeStreamHeader(uint8_t* d, uint32_t headerSize, const StreamHeader& header)
{
    const uint32_t offset = HeaderOffset(headerSize);
    // The caller's buffer must hold headerSize bytes; no length is passed to check.
    for (uint32_t i = 0; i < offset; ++i)
        d[i] = 0;
    uint8_t* h = d + offset;
    h[0] = 'X';
    h[1] = 'W';
    h[2] = 0;
    h[3] = 'D';
    StoreU32(h + 4, header.fno);
    StoreU32(h + 8, header.pno);
    StoreU32(h + 12, header.total);
}

std::vector<uint8_t> EncodeStreamStart(uint32_t payloadSize)
{
    return Control('S', SizeClass(payloadSize), 4, 0, 2);
}

std::vector<uint8_t> EncodeStreamStop(uint32_t payloadSize)
{
    return Control('T', SizeClass(payloadSize), 4, 0, 2);
}

std::vector<uint8_t> EncodeStreamAck(uint32_t lastDone, uint32_t intervalMs)
{
    return Control('A', lastDone, intervalMs, 0, 2);
}

std::vector<uint8_t> EncodeResendRequest(uint32_t fno, uint32_t first, uint32_t last)
{
    return Control('L', fno, first, last, 3);
}

bool DecodeAnnouncement(std::span<const uint8_t> d, uint32_t& fno)
{
    if (d.size() < 12 || d[0] != 'X' || d[1] != 'W' || d[3] != 'A')
        return false;
    fno = LoadU32(d.data() + 4);
    return true;
}

std::vector<uint8_t> EncodeAnnouncement(uint32_t fno)
{
    // The unused second word brings the datagram to 12 bytes, the least DecodeAnnouncement
    // accepts.
    return Control('A', fno, 0, 0, 2);
}

StreamControl DecodeStreamControl(std::span<const uint8_t> d)
{
    StreamControl out;
    // Bytes past the known words are ignored, so padded datagrams decode the same.
    if (d.size() < 12 || d[0] != 'X' || d[1] != 'W')
        return out;
    const uint32_t a = LoadU32(d.data() + 4);
    const uint32_t b = LoadU32(d.data() + 8);
    switch (d[3]) {
    case 'S':
        out = {StreamControlKind::Start, a, b, 0};
        break;
    case 'T':
        out = {StreamControlKind::Stop, a, b, 0};
        break;
    case 'A':
        out = {StreamControlKind::Ack, a, b, 0};
        break;
    case 'L':
        // A resend request needs a third word; below 16 bytes it stays Ignored.
        if (d.size() >= 16)
            out = {StreamControlKind::Resend, a, b, LoadU32(d.data() + 12)};
        break;
    default:
        break;
    }
    return out;
}

} // namespace pelmora::gige
