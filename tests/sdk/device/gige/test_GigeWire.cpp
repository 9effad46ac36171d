// GigE datagrams: tables of bytes and the fields they carry, in both directions.
#include "sdk/device/gige/CommandWire.h"
#include "sdk/device/gige/DiscoveryWire.h"
#include "sdk/device/gige/StreamWire.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace pelmora::gige;

namespace {

using Bytes = std::vector<uint8_t>;

// Joins the parts in order with nothing between them, so an expected datagram can be spelled as
// field-sized pieces and runs of zeros.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Copies the characters alone, without a terminator or a length. Where the layout wants size and
// length bytes, the caller writes them in front.
Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}
Bytes Zeros(size_t n)
{
    return Bytes(n, 0);
}

// A discovery answer's body written out field by field from the layout.
struct AnswerBytes {
    Bytes kind{0x01};
    // The first byte is the room the text takes, the second how much of it is used. The two bytes
    // after 'C' are spare, and a parser that advanced by length instead of size would start the
    // serial two bytes early.
    Bytes id{0x05, 0x03, 'A', 'B', 'C', 0x00, 0x00}; // size 5, length 3
    Bytes serial{0x02, 0x02, 'S', 'N'};
    Bytes name{0x00, 0x00};
    Bytes date = Cat({{0x08, 0x08}, Text("20240102")});
    Bytes mac{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    Bytes reserved8{0x07};
    Bytes ip = Cat({{192, 168, 1, 10}, Zeros(12)});
    Bytes mask = Cat({{255, 255, 255, 0}, Zeros(12)});
    Bytes gateway = Zeros(16);
    Bytes flags{0x10, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00}; // 0x0000200000001010
    Bytes features{0x21, 0x00, 0x00, 0x00};
    Bytes pixelX{0x9A, 0x99, 0x19, 0x40}; // 2.4f
    Bytes pixelY{0x00, 0x00, 0x40, 0x40}; // 3.0f
    Bytes ioBayerHeader{0x02, 0x01, 0x01};
    // Three 16-bit values, low byte first: 0x0100, 0x0120 and 0x0140.
    Bytes balance{0x00, 0x01, 0x20, 0x01, 0x40, 0x01};
    // Nine little-endian doubles, 8 + 24 + 8 + 24 + 8 = 72 bytes. 1.0 is 0x3FF0000000000000, so
    // its two nonzero bytes come last.
    Bytes matrix = Cat({{0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
                        Zeros(24), // 1.0, 0, 0, 0
                        {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
                        Zeros(24),                        // 1.0, 0, 0, 0
                        {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}}); // 1.0
    // The command port comes first, then the stream port, both low byte first: 0x1234 and 0xABCD.
    Bytes ports{0x34, 0x12, 0xCD, 0xAB};
    Bytes reserved32 = Bytes(32, 0xEE);
    Bytes model = Cat({{0x04, 0x04}, Text("GX20")});
    Bytes displayModel{0x00, 0x00};
    Bytes fw = Cat({{0x03, 0x03}, Text("1.2")});
    Bytes hw{0x01, 0x01, '7'};
    Bytes fpga{0x00, 0x00};
    // Six 16-bit values: the four ROI steps 2, 4, 8, 16, then the smallest sizes 64 and 32.
    Bytes roi{0x02, 0x00, 0x04, 0x00, 0x08, 0x00, 0x10, 0x00, 0x40, 0x00, 0x20, 0x00};
    // Three 32-bit values. The first is the vblank of 24, the second 0x000F4240 = 1000000, the
    // clock.
    Bytes timing{0x18, 0, 0, 0, 0x40, 0x42, 0x0F, 0x00, 0, 0, 0, 0};
    Bytes modelInts{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    Bytes trailerSize{0x10, 0, 0, 0};
    // Lists start with a 16-bit byte length and an 8-bit count, and the length covers the entries
    // but not the count. Here 8 bytes hold 2 entries of 4: {0, 16} and {1, -4}, the last value
    // being 0xFFFC read as signed.
    Bytes trailerItems{0x08, 0x00, 0x02, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00, 0xFC, 0xFF};
    // Length 0x12 = 18 and one entry: four 32-bit values (640, 480, 1, 1) and a 16-bit 30, so 4 *
    // 4 + 2 = 18 bytes.
    Bytes resolutions{0x12, 0x00, 0x01, 0x80, 0x02, 0, 0, 0xE0, 0x01, 0,   0,
                      0x01, 0,    0,    0,    0x01, 0, 0, 0,    0x1E, 0x00};
    // Length 0x20 = 32 and two entries of four 32-bit values. The first reads 11, 10, 0x000F4240 =
    // 1000000 and 0x1388 = 5000.
    Bytes capabilities{0x20, 0x00, 0x02,                                                          //
                       0x0B, 0,    0,    0, 0x0A, 0, 0, 0, 0x40, 0x42, 0x0F, 0, 0x88, 0x13, 0, 0, //
                       0x0C, 0,    0,    0, 0x64, 0, 0, 0, 0xF4, 0x01, 0,    0, 0x64, 0,    0, 0};
    Bytes magic{'X', 'W'};

    // The order of this list is the layout. The fields carry no tags, so a reader finds one by
    // walking over those before it, and a field moved or resized here shifts what follows. The
    // 4-byte datagram head is not part of the body.
    Bytes Body() const
    {
        return Cat({kind,         id,     serial,        name,        date,         mac,
                    reserved8,    ip,     mask,          gateway,     flags,        features,
                    pixelX,       pixelY, ioBayerHeader, balance,     matrix,       ports,
                    reserved32,   model,  displayModel,  fw,          hw,           fpga,
                    roi,          timing, modelInts,     trailerSize, trailerItems, resolutions,
                    capabilities, magic});
    }
};

// The request is a 4-byte head and 26 zeros. The recognition check tolerates a third byte of 9,
// but refuses a datagram too short to hold the kind letter and one whose second letter differs.
TEST(DiscoveryWire, RequestIsThirtyBytesWithItsKind)
{
    const Bytes want = Cat({{'X', 'W', 0, 'B'}, Zeros(26)});
    EXPECT_EQ(EncodeDiscoveryRequest(), want);
    EXPECT_TRUE(IsDiscoveryDatagram(Bytes{'X', 'W', 9, 'B'}));
    EXPECT_FALSE(IsDiscoveryDatagram(Bytes{'X', 'W', 0}));
    EXPECT_FALSE(IsDiscoveryDatagram(Bytes{'X', 'Y', 0, 'B'}));
}

// Compares the parsed values with the bytes in AnswerBytes, so a change to a field there needs the
// matching change here.
TEST(DiscoveryWire, AnswerFieldsFromTheirBytes)
{
    const Bytes body = AnswerBytes().Body();
    GCamInfo info;
    // Fatal on failure, because the checks below would otherwise report a half-filled record field
    // by field.
    ASSERT_EQ(ParseDiscoveryAnswer(body, info), AnswerParse::Ok);
    EXPECT_EQ(info.kind, 1);
    EXPECT_EQ(info.id, "ABC");
    EXPECT_EQ(info.serial, "SN");
    EXPECT_EQ(info.name, "");
    EXPECT_EQ(info.productionDate, "20240102");
    EXPECT_EQ(info.mac, (std::array<uint8_t, 6>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_EQ(info.reserved8, 7);
    EXPECT_EQ(info.ip, "192.168.1.10");
    EXPECT_EQ(info.mask, "255.255.255.0");
    EXPECT_EQ(info.gateway, "");
    EXPECT_EQ(info.flags, 0x0000200000001010ull);
    EXPECT_EQ(info.features, 0x21u);
    EXPECT_FLOAT_EQ(info.pixelSizeX, 2.4f);
    EXPECT_FLOAT_EQ(info.pixelSizeY, 3.0f);
    EXPECT_EQ(info.ioCount, 2);
    EXPECT_EQ(info.bayer, 1);
    EXPECT_EQ(info.headerKind, 1);
    EXPECT_EQ(info.balance, (std::array<uint16_t, 3>{0x100, 0x120, 0x140}));
    EXPECT_EQ(info.colorMatrix, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(info.commandPort, 0x1234);
    EXPECT_EQ(info.streamPort, 0xABCD);
    EXPECT_EQ(info.reserved32[31], 0xEE);
    EXPECT_EQ(info.model, "GX20");
    EXPECT_EQ(info.fwVersion, "1.2");
    EXPECT_EQ(info.hwVersion, "7");
    EXPECT_EQ(info.roiStep, (std::array<uint16_t, 4>{2, 4, 8, 16}));
    EXPECT_EQ(info.roiMin, (std::array<uint16_t, 2>{64, 32}));
    EXPECT_EQ(info.vblank, 24u);
    EXPECT_EQ(info.clock, 1000000u);
    EXPECT_EQ(info.modelInts, (std::array<uint32_t, 3>{1, 2, 3}));
    EXPECT_EQ(info.trailerSize, 16u);
    // The size is asserted before the entries are indexed, since reading past the end of a vector
    // is undefined.
    ASSERT_EQ(info.trailerItems.size(), 2u);
    EXPECT_EQ(info.trailerItems[0], (GigeTrailerItem{0, 16}));
    EXPECT_EQ(info.trailerItems[1], (GigeTrailerItem{1, -4}));
    ASSERT_EQ(info.resolutions.size(), 1u);
    EXPECT_EQ(info.resolutions[0], (GigeResolution{640, 480, 1, 1, 30}));
    ASSERT_EQ(info.capabilities.size(), 2u);
    EXPECT_EQ(info.capabilities[0], (GigeCapability{11, 10, 1000000, 5000}));
    EXPECT_EQ(info.capabilities[1], (GigeCapability{12, 100, 500, 100}));
    // The two letters are read as one little-endian 16-bit value. The shift binds tighter than the
    // OR, giving 0x58 | 0x5700 = 0x5758.
    EXPECT_EQ(info.trailerMagic, 'X' | 'W' << 8);
    // The key is taken from the raw body without a full parse result, and has to agree with
    // info.id.
    EXPECT_EQ(DiscoveryKey(body), "ABC");
}

// Cuts the valid body at each length from 1 to one byte short, so the end falls both between
// fields and inside them. The cut after 'X' leaves half a magic, which has to count as Invalid and
// not as BadMagic.
TEST(DiscoveryWire, EveryTruncatedAnswerIsRefused)
{
    const Bytes body = AnswerBytes().Body();
    for (size_t n = 1; n < body.size(); ++n) {
        GCamInfo info;
        // The view is a pointer and a length into the one body, and the streamed n names the cut
        // that failed.
        EXPECT_EQ(ParseDiscoveryAnswer({body.data(), n}, info), AnswerParse::Invalid) << n;
    }
}

TEST(DiscoveryWire, MalformedAnswers)
{
    // Each case starts from a valid answer and spoils one field. The lambdas capture nothing,
    // which is what lets them convert to a plain function pointer.
    struct Case {
        const char* what;
        void (*change)(AnswerBytes&);
        AnswerParse want;
    };
    const Case cases[] = {
        {"kind 2", [](AnswerBytes& a) { a.kind = {0x02}; }, AnswerParse::NotKind1},
        {"text longer than its size",
         [](AnswerBytes& a) {
             // The text claims 3 used bytes in a field of 2, so believing the length would take a
             // byte of the next field.
             a.serial = {0x02, 0x03, 'S', 'N'};
         },
         AnswerParse::Invalid},
        {"list entries beyond the list's length", [](AnswerBytes& a) { a.trailerItems[2] = 0x03; },
         AnswerParse::Invalid},
        {"list longer than the datagram", [](AnswerBytes& a) { a.capabilities[0] = 0xFF; },
         AnswerParse::Invalid},
        {"wrong magic",
         [](AnswerBytes& a) {
             a.magic = {'X', 'Y'};
         },
         AnswerParse::BadMagic},
        {"magic missing", [](AnswerBytes& a) { a.magic = {}; }, AnswerParse::Invalid},
        // A list longer than its entries: the next field starts after the whole list.
        {"list with spare bytes",
         [](AnswerBytes& a) {
             // The length grows from 18 to 20 while the count stays 1, so the two added bytes
             // belong to the list but to no entry.
             a.resolutions[0] = 0x14;
             a.resolutions.insert(a.resolutions.end(), {0xAA, 0xBB});
         },
         AnswerParse::Ok},
    };
    for (const Case& c : cases) {
        // A fresh answer for every case keeps one change from leaking into the next.
        AnswerBytes a;
        c.change(a);
        GCamInfo info;
        EXPECT_EQ(ParseDiscoveryAnswer(a.Body(), info), c.want) << c.what;
        // The capabilities follow the resolutions directly, so finding both of them shows that the
        // parser skipped the spare bytes and resumed at the right place.
        if (c.want == AnswerParse::Ok) {
            EXPECT_EQ(info.capabilities.size(), 2u) << c.what;
        }
    }
}

// An empty id and a malformed one both give an empty key, so a caller cannot tell the two apart by
// the key alone.
TEST(DiscoveryWire, KeyOfAnswers)
{
    AnswerBytes a;
    EXPECT_EQ(DiscoveryKey(a.Body()), "ABC");
    a.id = {0x00, 0x00};
    EXPECT_EQ(DiscoveryKey(a.Body()), "");
    a.id = {0x01, 0x02, 'Q'}; // length above size
    EXPECT_EQ(DiscoveryKey(a.Body()), "");
}

// Parses the hand-written body, encodes the result and parses again. Fields are compared instead
// of bytes, because the record holds the id as "ABC" without the two spare bytes of the first
// body.
TEST(DiscoveryWire, EncodedAnswerReadsBackAsWritten)
{
    GCamInfo info;
    ASSERT_EQ(ParseDiscoveryAnswer(AnswerBytes().Body(), info), AnswerParse::Ok);
    const Bytes d = EncodeDiscoveryAnswer(info);
    ASSERT_TRUE(IsDiscoveryDatagram(d));
    GCamInfo again;
    // The encoder returns the whole datagram while the parser takes the body, so the 4-byte head
    // is stepped over.
    ASSERT_EQ(ParseDiscoveryAnswer({d.data() + 4, d.size() - 4}, again), AnswerParse::Ok);
    EXPECT_EQ(again.id, info.id);
    EXPECT_EQ(again.ip, info.ip);
    EXPECT_EQ(again.colorMatrix, info.colorMatrix);
    EXPECT_EQ(again.trailerItems, info.trailerItems);
    EXPECT_EQ(again.resolutions, info.resolutions);
    EXPECT_EQ(again.capabilities, info.capabilities);
}

TEST(CommandWire, HostDatagrams)
{
    EXPECT_EQ(EncodeOpenRequest(), (Bytes{'X', 'W', 0, 'O'}));
    // The arguments are id, sequence and a block of four 32-bit values, all written low byte
    // first: 5000 = 0x1388 becomes 88 13 00 00. The total is 4 + 4 + 4 + 16 = 28 bytes.
    EXPECT_EQ(EncodeCommand(11, 7, {5000, 0, 0, 0}),
              Cat({{'X', 'W', 0, 'P', 0x0B, 0, 0, 0, 0x07, 0, 0, 0, 0x88, 0x13, 0, 0}, Zeros(12)}));
    // A sequence with four different bytes shows the byte order, 04 03 02 01, which a small number
    // could not.
    EXPECT_EQ(EncodeCommand(39, 0x01020304, {1, 2, 3, 4}),
              (Bytes{'X', 'W', 0, 'P', 39, 0, 0, 0, 4, 3, 2, 1, 1, 0,
                     0,   0,   2, 0,   0,  0, 3, 0, 0, 0, 4, 0, 0, 0}));
    // Raw bytes follow the 12-byte head directly, with no length, terminator or padding, so the
    // datagram's own size tells where they end.
    EXPECT_EQ(EncodeCommandBytes(2, 1, Text("cam")),
              (Bytes{'X', 'W', 0, 'P', 2, 0, 0, 0, 1, 0, 0, 0, 'c', 'a', 'm'}));
    // The acknowledgement keeps the third byte, 5, from the datagram it answers, puts 'A' in place
    // of the kind and drops the rest.
    EXPECT_EQ(EncodeAck(Bytes{'X', 'W', 5, 'E', 9, 9}), (Bytes{'X', 'W', 5, 'A'}));
}

TEST(CommandWire, CameraDatagramsAndTheirMinimumLengths)
{
    struct Case {
        Bytes d;
        CameraDatagramKind kind;
    };
    // The event code sits at offset 8 and its value at offset 12, which makes 16 bytes the
    // shortest event.
    const Bytes event = {'X', 'W', 0, 'E', 0, 0, 0, 0, 0x00, 0x40, 0, 0, 7, 0, 0, 0};
    // A notification needs 28 bytes. The id is at offset 8, and the value at offset 12 is signed:
    // 0xFFFFFFFB reads as -5.
    const Bytes note =
        Cat({{'X', 'W', 0, 'N', 0, 0, 0, 0, 35, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF}, Zeros(12)});
    // A response carries its sequence at offset 4, its id at offset 8 and 16 bytes of data from
    // offset 12, so it also needs 28 bytes.
    const Bytes answer =
        Cat({{'X', 'W', 0, 'R', 9, 0, 0, 0, 59, 0, 0, 0, 'h', 'i', 0, 0}, Zeros(12)});
    // Event, notification and response appear at their exact minimum and one byte below it. The
    // short ones have to come back as Ignored, not as a partly filled record.
    const Case cases[] = {
        {{'X', 'W', 0, 'O'}, CameraDatagramKind::OpenResponse},
        {event, CameraDatagramKind::Event},
        {Bytes(event.begin(), event.end() - 1), CameraDatagramKind::Ignored},
        {note, CameraDatagramKind::Notification},
        {Bytes(note.begin(), note.end() - 1), CameraDatagramKind::Ignored},
        {answer, CameraDatagramKind::Response},
        {Bytes(answer.begin(), answer.end() - 1), CameraDatagramKind::Ignored},
        {{'X', 'W', 0, 'Z', 0, 0, 0, 0, 0, 0, 0, 0}, CameraDatagramKind::Ignored},
        {{'Y', 'W', 0, 'O'}, CameraDatagramKind::Ignored},
        {{'X', 'W', 0}, CameraDatagramKind::Ignored},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeCameraDatagram(c.d).kind, c.kind) << c.d.size() << " bytes, " << c.d[3];

    const CameraDatagram e = DecodeCameraDatagram(event);
    EXPECT_EQ(e.event, 0x4000u);
    EXPECT_EQ(e.eventValue, 7u);
    const CameraDatagram n = DecodeCameraDatagram(note);
    EXPECT_EQ(n.id, 35u);
    EXPECT_EQ(n.value, -5);
    const CameraDatagram r = DecodeCameraDatagram(answer);
    EXPECT_EQ(r.sequence, 9u);
    EXPECT_EQ(r.id, 59u);
    ASSERT_EQ(r.data.size(), 16u);
    EXPECT_EQ(r.data[0], 'h');
    EXPECT_EQ(r.data[1], 'i');
}

TEST(CommandWire, CameraSideReadsWhatTheHostSends)
{
    // Feeds the host's encoder into the camera's decoder, so the two sides are held to the same
    // offsets.
    const HostCommand c = DecodeHostCommand(EncodeCommand(54, 3, {1, 7, 9, 0}));
    EXPECT_EQ(c.kind, HostCommandKind::Command);
    EXPECT_EQ(c.id, 54u);
    EXPECT_EQ(c.sequence, 3u);
    EXPECT_EQ(c.block, (BlockPayload{1, 7, 9, 0}));
    EXPECT_EQ(DecodeHostCommand(EncodeOpenRequest()).kind, HostCommandKind::OpenRequest);
    EXPECT_EQ(DecodeHostCommand(EncodeAck(Bytes{'X', 'W', 0, 'N'})).kind, HostCommandKind::Ack);
    // One byte after the head is too little for an id and a sequence, so this command is ignored.
    EXPECT_EQ(DecodeHostCommand(Bytes{'X', 'W', 0, 'P', 1}).kind, HostCommandKind::Ignored);
}

TEST(StreamWire, PacketHeadersOfBothKinds)
{
    const Bytes kind0 = {'X', 'W', 0, 'D', 5, 0, 0, 0, 2, 0, 0, 0, 30, 0, 0, 0, 0xAA};
    // The same fields as kind0 behind two extra zero bytes, which makes the header 18 bytes
    // instead of 16.
    const Bytes kind1 = {0, 0, 'X', 'W', 0, 'D', 5, 0, 0, 0, 2, 0, 0, 0, 30, 0, 0, 0, 0xAA};
    StreamHeader h;
    ASSERT_TRUE(DecodeStreamHeader(kind0, 16, h));
    EXPECT_EQ(h.fno, 5u);
    EXPECT_EQ(h.pno, 2u);
    EXPECT_EQ(h.total, 30u);
    ASSERT_TRUE(DecodeStreamHeader(kind1, 18, h));
    EXPECT_EQ(h.total, 30u);
    // No payload, or not ours.
    EXPECT_FALSE(DecodeStreamHeader({kind0.data(), 16}, 16, h));
    // Read with the 16-byte layout, the two leading zeros stand where "XW" is expected, so the
    // wrong header size is refused.
    EXPECT_FALSE(DecodeStreamHeader(kind1, 16, h));
    // Filled with 0xFF so that a header byte the encoder failed to write shows up in the
    // comparison. The 17th byte is payload and is set by the test.
    Bytes written(17, 0xFF);
    EncodeStreamHeader(written.data(), 16, {5, 2, 30});
    written[16] = 0xAA;
    EXPECT_EQ(written, kind0);
}

TEST(StreamWire, ControlDatagrams)
{
    // The payload size is not sent as such: 1408 is expected to travel as 1 and 4000 as 2 in the
    // first value after the head.
    EXPECT_EQ(EncodeStreamStart(1408), (Bytes{'X', 'W', 0, 'S', 1, 0, 0, 0, 4, 0, 0, 0}));
    EXPECT_EQ(EncodeStreamStart(4000), (Bytes{'X', 'W', 0, 'S', 2, 0, 0, 0, 4, 0, 0, 0}));
    EXPECT_EQ(EncodeStreamStop(8000), (Bytes{'X', 'W', 0, 'T', 0, 0, 0, 0, 4, 0, 0, 0}));
    EXPECT_EQ(EncodeStreamAck(12, 500), (Bytes{'X', 'W', 0, 'A', 12, 0, 0, 0, 0xF4, 1, 0, 0}));
    EXPECT_EQ(EncodeResendRequest(5, 3, 9),
              (Bytes{'X', 'W', 0, 'L', 5, 0, 0, 0, 3, 0, 0, 0, 9, 0, 0, 0}));
    uint32_t fno = 0;
    // An announcement is 12 bytes with the frame number at offset 4. The third byte may be
    // nonzero, and the same datagram one byte shorter is refused.
    EXPECT_TRUE(DecodeAnnouncement(Bytes{'X', 'W', 3, 'A', 7, 0, 0, 0, 0, 0, 0, 0}, fno));
    EXPECT_EQ(fno, 7u);
    EXPECT_FALSE(DecodeAnnouncement(Bytes{'X', 'W', 3, 'A', 7, 0, 0, 0, 0, 0, 0}, fno));
    const StreamControl l = DecodeStreamControl(EncodeResendRequest(5, 3, 9));
    EXPECT_EQ(l.kind, StreamControlKind::Resend);
    EXPECT_EQ(l.a, 5u);
    EXPECT_EQ(l.c, 9u);
}

TEST(StreamWire, PayloadSizeByMtu)
{
    struct Case {
        uint32_t mtu, header, payload;
    };
    // A payload fits when payload + header + 28 is within the MTU, 28 being the IPv4 and UDP
    // headers. For 8000 that is 8044 with a 16-byte header and 8046 with an 18-byte one, so
    // 8043/16 and 8045/18 drop to 4000. Below 4044 the result is 1408.
    const Case cases[] = {{9000, 16, 8000}, {8044, 16, 8000}, {8043, 16, 4000}, {8045, 18, 4000},
                          {4044, 16, 4000}, {4043, 16, 1408}, {1500, 16, 1408}, {1500, 18, 1408}};
    for (const Case& c : cases)
        EXPECT_EQ(PayloadSizeForMtu(c.mtu, c.header), c.payload) << c.mtu << "/" << c.header;
}

} // namespace
