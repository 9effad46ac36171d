// DiscoveryWire: field by field codec of the discovery answer.
#include "sdk/device/gige/DiscoveryWire.h"

#include "sdk/device/gige/WireBytes.h"

#include <arpa/inet.h>

#include <algorithm>

namespace pelmora::gige {
namespace {

// Translates between a GCamInfo and the bytes of a discovery answer, and builds and recognises the
// request. ParseDiscoveryAnswer and EncodeDiscoveryAnswer walk the same fields in the same order,
// and nothing on the wire names a field, so a change to one must be mirrored in the other. Texts,
// addresses and lists go through paired helpers that keep the two sides in step. The parser takes
// the body after the four-byte head, while the encoder writes that head too.
bool CountedText(WireReader& r, std::string& out)
{
    const uint8_t size = r.U8();
    const uint8_t length = r.U8();
    if (!r.Ok() || length > size)
        return false;
    // Takes the whole field, not just the used part, so the reader lands on the next field: size 8
    // with length 3 consumes 8 bytes and keeps 3.
    const auto bytes = r.Take(size);
    if (!r.Ok())
        return false;
    out.assign(reinterpret_cast<const char*>(bytes.data()), length);
    return true;
}

void PutText(WireWriter& w, const std::string& text)
{
    // The count is one byte, so the text is cut to what it can express; size and length are
    // written equal, which leaves no padding.
    const auto n = static_cast<uint8_t>(std::min<size_t>(text.size(), 255));
    w.U8(n);
    w.U8(n);
    w.Bytes(text.data(), n);
}

// 16 address bytes, IPv4 in the first four; all zero gives an empty text.
bool Address(WireReader& r, std::string& out)
{
    uint8_t a[16];
    if (!r.Bytes(a, sizeof a))
        return false;
    out.clear();
    if (std::all_of(a, a + 16, [](uint8_t b) { return b == 0; }))
        return true;
    // Only the first four bytes are turned into text, but the all-zero test above looks at all 16.
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, a, text, sizeof text) != nullptr)
        out = text;
    return true;
}

void PutAddress(WireWriter& w, const std::string& text)
{
    // An empty text goes out as 16 zeros, which Address reads back as empty.
    uint8_t a[16] = {};
    if (!text.empty())
        inet_pton(AF_INET, text.c_str(), a);
    w.Bytes(a, sizeof a);
}

// A list: uint16 byte length, uint8 count, then the bytes. Each entry is read
// by `entry` from a reader over the list's own bytes.
template <class T, class ReadEntry>
bool List(WireReader& r, size_t entryBytes, std::vector<T>& out, ReadEntry entry)
{
    const uint16_t length = r.U16();
    const uint8_t count = r.U8();
    // Taking the list's full length up front puts r behind the list however many bytes the entries
    // use. Three 18-byte resolutions need 54 bytes: a length of 60 passes and the last 6 are
    // skipped, while 50 is refused.
    const auto bytes = r.Take(length);
    if (!r.Ok() || size_t{count} * entryBytes > length)
        return false;
    out.clear();
    out.reserve(count);
    WireReader lr(bytes);
    for (uint8_t i = 0; i < count; ++i)
        out.push_back(entry(lr));
    return lr.Ok();
}

template <class T, class WriteEntry>
void PutList(WireWriter& w, size_t entryBytes, const std::vector<T>& items, WriteEntry entry)
{
    const size_t n = std::min<size_t>(items.size(), 255);
    // With at most 255 entries, the largest list here is 255 * 18 = 4590 bytes, which fits the
    // 16-bit length.
    w.U16(static_cast<uint16_t>(n * entryBytes));
    w.U8(static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i)
        entry(w, items[i]);
}

} // namespace

std::vector<uint8_t> EncodeDiscoveryRequest()
{
    // Byte 2 and everything after the kind letter keep the zero fill.
    std::vector<uint8_t> d(kMinDatagram, 0);
    d[0] = 'X';
    d[1] = 'W';
    d[3] = 'B';
    return d;
}

bool IsDiscoveryDatagram(std::span<const uint8_t> d)
{
    return d.size() >= 4 && d[0] == 'X' && d[1] == 'W' && d[3] == 'B';
}

// Reads only the start of the body and does not check the kind byte, so a key can come from an
// answer that ParseDiscoveryAnswer refuses. An answer whose id is really empty gives the same
// result as a malformed one.
std::string DiscoveryKey(std::span<const uint8_t> body)
{
    WireReader r(body);
    r.U8();
    std::string id;
    return CountedText(r, id) ? id : std::string();
}

AnswerParse ParseDiscoveryAnswer(std::span<const uint8_t> body, GCamInfo& out)
{
    if (body.empty() || body[0] != 1)
        return AnswerParse::NotKind1;
    // Fields are gathered in a local, so out is untouched unless the whole answer parses.
    GCamInfo info;
    WireReader r(body);
    info.kind = r.U8();
    // Once ok is false, the later texts, addresses and lists are skipped through short-circuiting.
    // The plain number reads still run, but their values are dropped with info.
    bool ok = CountedText(r, info.id) && CountedText(r, info.serial) && CountedText(r, info.name) &&
              CountedText(r, info.productionDate);
    ok = ok && r.Bytes(info.mac.data(), info.mac.size());
    info.reserved8 = r.U8();
    ok = ok && Address(r, info.ip) && Address(r, info.mask) && Address(r, info.gateway);
    info.flags = r.U64();
    info.features = r.U32();
    info.pixelSizeX = r.F32();
    info.pixelSizeY = r.F32();
    info.ioCount = r.U8();
    info.bayer = r.U8();
    info.headerKind = r.U8();
    // The array's own size sets how many values are read, here and for the other arrays, so
    // resizing one in GCamInfo changes the wire layout.
    for (uint16_t& b : info.balance)
        b = r.U16();
    for (double& m : info.colorMatrix)
        m = r.F64();
    info.commandPort = r.U16();
    info.streamPort = r.U16();
    ok = ok && r.Bytes(info.reserved32.data(), info.reserved32.size());
    ok = ok && CountedText(r, info.model) && CountedText(r, info.displayModel) &&
         CountedText(r, info.fwVersion) && CountedText(r, info.hwVersion) &&
         CountedText(r, info.fpgaVersion);
    for (uint16_t& s : info.roiStep)
        s = r.U16();
    for (uint16_t& m : info.roiMin)
        m = r.U16();
    info.vblank = r.U32();
    info.clock = r.U32();
    info.reserved = r.U32();
    for (uint32_t& v : info.modelInts)
        v = r.U32();
    info.trailerSize = r.U32();
    // The number reads above are not tested one by one; this check covers them before the lists
    // are read.
    ok = ok && r.Ok();
    ok = ok && List(r, kTrailerItemBytes, info.trailerItems, [](WireReader& e) {
             GigeTrailerItem t;
             t.kind = e.U16();
             // The 16 bits are reinterpreted as signed: 0xFFF0 becomes -16, an entry that gige_fix
             // later removes.
             t.offsetFromEnd = static_cast<int16_t>(e.U16());
             return t;
         });
    ok = ok && List(r, kResolutionBytes, info.resolutions, [](WireReader& e) {
             GigeResolution res;
             res.width = e.U32();
             res.height = e.U32();
             res.bin = e.U32();
             res.factor = e.U32();
             res.maxFrameRate = e.U16();
             return res;
         });
    ok = ok && List(r, kCapabilityBytes, info.capabilities, [](WireReader& e) {
             GigeCapability c;
             c.id = e.U32();
             c.min = e.U32();
             c.max = e.U32();
             c.value = e.U32();
             return c;
         });
    uint8_t magic[2] = {};
    ok = ok && r.Bytes(magic, 2);
    if (!ok)
        return AnswerParse::Invalid;
    // The first byte is the low one, so "XW" gives 0x5758.
    info.trailerMagic = static_cast<uint16_t>(magic[0] | magic[1] << 8);
    if (magic[0] != 'X' || magic[1] != 'W')
        return AnswerParse::BadMagic;
    out = std::move(info);
    return AnswerParse::Ok;
}

std::vector<uint8_t> EncodeDiscoveryAnswer(const GCamInfo& info)
{
    std::vector<uint8_t> d;
    WireWriter w(d);
    // The length is given explicitly because the literal holds a zero byte before the "B".
    w.Bytes("XW\0B", 4);
    // Written as it stands; the parser accepts the answer only if this is 1.
    w.U8(info.kind);
    PutText(w, info.id);
    PutText(w, info.serial);
    PutText(w, info.name);
    PutText(w, info.productionDate);
    w.Bytes(info.mac.data(), info.mac.size());
    w.U8(info.reserved8);
    PutAddress(w, info.ip);
    PutAddress(w, info.mask);
    PutAddress(w, info.gateway);
    w.U64(info.flags);
    w.U32(info.features);
    w.F32(info.pixelSizeX);
    w.F32(info.pixelSizeY);
    w.U8(info.ioCount);
    w.U8(info.bayer);
    w.U8(info.headerKind);
    for (uint16_t b : info.balance)
        w.U16(b);
    for (double m : info.colorMatrix)
        w.F64(m);
    w.U16(info.commandPort);
    w.U16(info.streamPort);
    w.Bytes(info.reserved32.data(), info.reserved32.size());
    PutText(w, info.model);
    PutText(w, info.displayModel);
    PutText(w, info.fwVersion);
    PutText(w, info.hwVersion);
    PutText(w, info.fpgaVersion);
    for (uint16_t s : info.roiStep)
        w.U16(s);
    for (uint16_t m : info.roiMin)
        w.U16(m);
    w.U32(info.vblank);
    w.U32(info.clock);
    w.U32(info.reserved);
    for (uint32_t v : info.modelInts)
        w.U32(v);
    w.U32(info.trailerSize);
    PutList(w, kTrailerItemBytes, info.trailerItems, [](WireWriter& e, const GigeTrailerItem& t) {
        e.U16(t.kind);
        e.U16(static_cast<uint16_t>(t.offsetFromEnd));
    });
    PutList(w, kResolutionBytes, info.resolutions, [](WireWriter& e, const GigeResolution& r) {
        e.U32(r.width);
        e.U32(r.height);
        e.U32(r.bin);
        e.U32(r.factor);
        e.U16(r.maxFrameRate);
    });
    PutList(w, kCapabilityBytes, info.capabilities, [](WireWriter& e, const GigeCapability& c) {
        e.U32(c.id);
        e.U32(c.min);
        e.U32(c.max);
        e.U32(c.value);
    });
    // The closing letters are fixed and do not come from info.trailerMagic.
    w.U8('X');
    w.U8('W');
    return d;
}

} // namespace pelmora::gige
