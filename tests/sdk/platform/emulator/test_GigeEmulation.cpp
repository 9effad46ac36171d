// The emulated GigE camera's setting, its installation and its stream's fault schedule.
#include "sdk/device/ModelRecord.h"
#include "sdk/device/gige/GigeAdapters.h"
#include "sdk/device/gige/StreamWire.h"
#include "sdk/platform/emulator/EmulatedBackend.h"
#include "sdk/platform/emulator/GigeEmulation.h"
#include "sdk/platform/emulator/GigeStreamSender.h"

#include <gtest/gtest.h>

#include <utility>

using namespace pelmora;
using namespace pelmora::emu;

namespace {

TEST(GigeEmulateSetting, GigeTokensNameGigeModels)
{
    // Both parsers read the same text and each takes only its own tokens: "all" fills the USB list
    // A to G and adds no GigE camera. Letters come out in upper case, in the order written, and a
    // repeat is kept, so "gigeM,gige-m/5" gives "MM". A slash must be followed by a number; an
    // empty, non-numeric, negative or ten-digit one drops the whole token, and the USB parser does
    // not pick it up either.
    const struct {
        const char* text;
        const char* gige;
        const char* usb;
    } cases[] = {{"gigeG,a", "G", "A"},
                 {"GIGE-a gige:b", "AB", ""},
                 {"gige", "", ""},
                 {"gigeH,gigeGG", "", ""},
                 {"all,gige-c", "C", "ABCDEFG"},
                 {"gigeB/60,gige-g/1 b", "BG", "B"},
                 {"gigeM,gige-m/5", "MM", ""},
                 {"gigeB/,gigeC/x,gigeD/-1,gigeE/1234567890", "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(ParseEmulateGigeSetting(c.text), c.gige) << c.text;
        EXPECT_EQ(ParseEmulateSetting(c.text), c.usb) << c.text;
    }
}

TEST(GigeEmulateSetting, InstallingPointsTheAdapterLayerAtTheCameras)
{
    const auto server = InstallEmulatedGigeCameras("gigeB,gigeG");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->Count(), 2u);
    const auto o = gige::CurrentGigeAdapterOverride();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->discoveryPort, server->DiscoveryPort());
    EXPECT_EQ(o->mtu, kEmulatedGigeMtu);
    // Cameras are numbered in the order of their tokens, so index 1 is the gigeG.
    EXPECT_EQ(server->Description(1).model, "GIGEG");
    // A setting without a GigE token returns null and also clears the override, although the first
    // server is still held here.
    EXPECT_FALSE(InstallEmulatedGigeCameras("b"));
    EXPECT_FALSE(gige::CurrentGigeAdapterOverride());
}

TEST(GigeEmulateSetting, ColourCamerasSendEightBitsSoNoRowCorrectionFalsifiesTheirColours)
{
    // The 12-bit output format of a colour GigE camera brings the row correction of a sensor
    // readout the emulated one does not have: its grey card came out magenta.
    const auto server = InstallEmulatedGigeCameras("gigeG,gigeM");
    ASSERT_TRUE(server);
    const uint64_t colour = server->Description(0).flags;
    const uint64_t mono = server->Description(1).flags;
    EXPECT_EQ(colour & ModelFlag::BayerRowCorrectionMask, 0u);
    EXPECT_EQ(colour & ModelFlag::Mono, 0u);
    EXPECT_NE(mono & ModelFlag::Mono, 0u);
    EXPECT_NE(mono & ModelFlag::OutputFormat10, 0u); // the monochrome camera keeps its depth
    EXPECT_FALSE(InstallEmulatedGigeCameras(""));
}

// (frame number, packet number) of every packet a frame of 6 packets sends.
std::vector<std::pair<uint32_t, uint32_t>> Sent(GigeFaultPlan plan, uint32_t delivered = 0)
{
    // 16 bytes of header and 4 of payload per packet, so the 24-byte frame below makes 24 / 4 = 6
    // packets.
    GigeStreamSender sender(16, 4);
    sender.SetFaults(std::move(plan));
    // Noted before the send, because a StaleFrame fault puts this number into the packet in place
    // of the current frame's.
    sender.NoteDelivered(delivered);
    std::vector<std::pair<uint32_t, uint32_t>> out;
    auto frame = std::make_shared<const std::vector<uint8_t>>(24, 7);
    sender.SendFrame(5, frame, [&](std::span<const uint8_t> d) {
        gige::StreamHeader h;
        // The closing datagram does not decode as a stream header; it is recorded under a marker
        // number that the expected lists call A.
        if (gige::DecodeStreamHeader(d, 16, h))
            out.emplace_back(h.fno, h.pno);
        else
            out.emplace_back(0xFFFFFFFF, 0); // the announcement
    });
    return out;
}

TEST(GigeStreamSender, FaultsFollowTheirSchedule)
{
    using P = std::vector<std::pair<uint32_t, uint32_t>>;
    const uint32_t A = 0xFFFFFFFF;
    EXPECT_EQ(Sent({}), (P{{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {A, 0}}));
    // Packet 1 is missing, 2 comes twice and 3 changes places with 4. The entry for frame 6 leaves
    // frame 5 alone.
    EXPECT_EQ(Sent({{{5, 1, GigePacketFaultKind::Drop},
                     {5, 2, GigePacketFaultKind::Duplicate},
                     {5, 3, GigePacketFaultKind::Swap},
                     {6, 0, GigePacketFaultKind::Drop}}}),
              (P{{5, 0}, {5, 2}, {5, 2}, {5, 4}, {5, 3}, {5, 5}, {A, 0}}));
    EXPECT_EQ(Sent({{{5, 0, GigePacketFaultKind::StaleFrame}}}, 3),
              (P{{3, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {A, 0}}));
    // With no listed faults and a 4 as the second member, the fourth packet, number 3, is left
    // out.
    EXPECT_EQ(Sent({{}, 4}), (P{{5, 0}, {5, 1}, {5, 2}, {5, 4}, {5, 5}, {A, 0}}));
}

TEST(GigeStreamSender, ResendsComeFromTheFrameMemory)
{
    GigeStreamSender sender(16, 4);
    auto frame = std::make_shared<const std::vector<uint8_t>>(10, 1); // 3 packets, the last short
    // Nothing is recorded here; the send only puts frame 9 into the memory that Resend reads from.
    sender.SendFrame(9, frame, [](std::span<const uint8_t>) {});
    std::vector<std::pair<uint32_t, size_t>> out;
    const auto record = [&](std::span<const uint8_t> d) {
        gige::StreamHeader h;
        ASSERT_TRUE(gige::DecodeStreamHeader(d, 16, h));
        out.emplace_back(h.pno, d.size() - 16);
    };
    // The range runs past the frame's end and is cut to its last packet: 10 bytes are 4 + 4 + 2,
    // so packets 1 and 2 go out with 4 and 2 bytes.
    sender.Resend(9, 1, 100, record);
    EXPECT_EQ(out, (std::vector<std::pair<uint32_t, size_t>>{{1, 4}, {2, 2}}));
    out.clear();
    sender.Resend(8, 0, 0, record); // never sent
    EXPECT_TRUE(out.empty());
    // Counts packets sent again, not requests: the one for frame 8 adds nothing.
    EXPECT_EQ(sender.Counters().resent, 2u);
}

} // namespace
