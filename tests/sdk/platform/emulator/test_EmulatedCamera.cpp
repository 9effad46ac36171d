// The emulated camera: the setting, its listing, its factory data, how it refuses what firmware
// refuses, and its image processor's statistics.
#include "sdk/api/camera/SettingsBlob.h"
#include "sdk/api/pipebind/DefectTables.h"
#include "sdk/device/GuidePort.h"
#include "sdk/device/ModelTable.h"
#include "sdk/device/RegisterEncoding.h"
#include "sdk/device/RegisterMask.h"
#include "sdk/device/models/UsbCameraModels.h"
#include "sdk/platform/DeviceDirectory.h"
#include "sdk/platform/emulator/EmulatedBackend.h"
#include "sdk/platform/emulator/EmulatedCamera.h"
#include "sdk/platform/emulator/EmulatedGuideAccessory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using namespace pelmora;
using namespace pelmora::emu;

namespace {

struct DirectoryGuard {
    DirectoryGuard() { Devices().SetBusBackend(nullptr); }
    ~DirectoryGuard() { Devices().SetEmulatedBackend(nullptr); }
};

std::unique_ptr<UsbCameraModel> OpenFirst(const std::shared_ptr<EmulatedBackend>& backend)
{
    EmulatorOptions o;
    o.timeScale = 0;
    backend->Camera(0)->SetOptions(o);
    const uint16_t pid = backend->Camera(0)->ProductId();
    auto m = MakeUsbCameraModel(Models().GetModel(kCameraVendorId, pid),
                                FormatDeviceId(kFirstEmulatedIndex, pid), nullptr);
    EXPECT_EQ(m->InitDevice(), HrOk);
    return m;
}

} // namespace

TEST(EmulateSetting, LettersAndAll)
{
    const struct {
        const char* text;
        const char* letters;
    } cases[] = {{"A,G", "AG"}, {"all", "ABCDEFG"}, {" a , g ", "AG"},     {"X,b,7", "B"},
                 {"", ""},      {"A A", "AA"},      {"ALL,c", "ABCDEFGC"}, {"AB", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseEmulateSetting(c.text), c.letters) << c.text;
}

TEST(EmulateSetting, PanIsAWordOfItsOwn)
{
    EXPECT_TRUE(EmulateSettingPans("all,pan"));
    EXPECT_TRUE(EmulateSettingPans(" A , Pan "));
    EXPECT_FALSE(EmulateSettingPans("all"));
    EXPECT_FALSE(EmulateSettingPans("panorama,A"));
    EXPECT_EQ(ParseEmulateSetting("A,pan,G"), "AG");
}

TEST(EmulateSetting, InstallsTheNamedCamerasUnderTheirOwnIndexes)
{
    DirectoryGuard guard;
    ASSERT_TRUE(InstallEmulatedCameras("G,A,G"));
    const auto found = Devices().Enumerate(kCameraVendorId);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].id, u"10-12f6");
    EXPECT_EQ(found[1].id, u"10-4000");
    EXPECT_EQ(found[2].id, u"11-12f6");
    EXPECT_TRUE(found[0].emulated);
    EXPECT_FALSE(InstallEmulatedCameras("nothing"));
    EXPECT_TRUE(Devices().Enumerate(kCameraVendorId).empty());
}

TEST(EmulatedCamera, FactoryDefectBlockAndSerialStampReadThroughTheSdk)
{
    DirectoryGuard guard;
    for (const char* letter : {"C", "D"}) {
        const auto backend = InstallEmulatedCameras(letter);
        auto m = OpenFirst(backend);
        std::vector<uint8_t> block(kEepromBlobBufferSize);
        const uint32_t n = m->Device().bEEPROMRead(block);
        ASSERT_GT(n, 32u) << letter;
        DefectTables tables(static_cast<uint16_t>(m->Profile().rowEntries));
        ASSERT_TRUE(tables.OnReadDefect(block, n)) << letter;
        ASSERT_TRUE(tables.serialValid());
        EXPECT_EQ(std::string(tables.GetSerialNumberText(), 17), std::string("ZP221011093000EMU"));
        for (const DefectTable& t : tables.tables())
            EXPECT_EQ(t.count, 6);
    }
}

TEST(EmulatedCamera, RefusesWhatItsFirmwareRefuses)
{
    EmulatedCamera cam(*FindModelProfile('B'), 0x4002, 1);
    ASSERT_TRUE(cam.TryOpen());
    EXPECT_FALSE(cam.TryOpen()); // one link at a time
    uint8_t b[16] = {};
    uint32_t got = 0;
    // A register read must carry this session's mask.
    const uint16_t mask = RegisterMaskFor(0);
    EXPECT_EQ(cam.Request({kDeviceToHost, 0x0A, mask, uint16_t(0xFFFF ^ mask)}, b, 2, &got), HrOk);
    EXPECT_EQ(b[0] << 8 | b[1], 0x1200); // model B's ready value
    EXPECT_LT(cam.Request({kDeviceToHost, 0x0A, uint16_t(mask ^ 1), 0}, b, 2, &got), 0);
    // An answer without a challenge, and an unknown request, stall.
    EXPECT_LT(cam.Request({kDeviceToHost, 0x68, 0, 0}, b, 16, &got), 0);
    EXPECT_LT(cam.Request({kHostToDevice, 0xC7, 0, 0}, nullptr, 0, &got), 0);
    // Outside the EEPROM: refused, not wrapped.
    EXPECT_LT(cam.Request({kHostToDevice, 0xEE, 0xFFFF, 0}, b, 16, &got), 0);
    cam.Close();
    EXPECT_TRUE(cam.TryOpen());
}

TEST(EmulatedCamera, UartEchoesAndGuidePulsesRun)
{
    DirectoryGuard guard;
    auto m = OpenFirst(InstallEmulatedCameras("G"));
    CUsb& d = m->Device();
    const uint8_t text[] = {'$', 'R', '1', '\n'};
    EXPECT_EQ(d.WriteUart(text, 4), 4);
    uint8_t back[8] = {};
    EXPECT_EQ(d.ReadUart(back, 8), 4);
    EXPECT_EQ(back[1], 'R');
    EXPECT_EQ(d.ReadUart(back, 8), 0);

    EXPECT_EQ(d.ST4PlusGuideState(), 0);
    ASSERT_EQ(d.ST4PlusGuide(2, 60), HrOk);
    EXPECT_EQ(d.ST4PlusGuideState(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(90));
    EXPECT_EQ(d.ST4PlusGuideState(), 0);
    ASSERT_EQ(d.ST4PlusGuide(0, 5000), HrOk);
    ASSERT_EQ(d.ST4PlusGuide(4, 0), HrOk); // direction 4 ends the pulse
    EXPECT_EQ(d.ST4PlusGuideState(), 0);
}

TEST(EmulatedCamera, KeepsASettingsBlobWrittenToItsEeprom)
{
    DirectoryGuard guard;
    const auto backend = InstallEmulatedCameras("F");
    auto m = OpenFirst(backend);
    const std::vector<uint8_t> blob = PackSettingsText("[Zeplo-F]\nExpoTime=85000\n");
    ASSERT_FALSE(blob.empty());
    constexpr uint32_t kAt = 1024; // behind the name block
    ASSERT_EQ(m->Device().WriteEeprom(kAt, blob.data(), static_cast<uint32_t>(blob.size())),
              static_cast<int32_t>(blob.size()));
    m.reset();

    // Written by one open, read by the next, as the settings store does.
    m = OpenFirst(backend);
    uint8_t header[kSettingsBlobHeaderSize];
    ASSERT_EQ(m->Device().ReadEeprom(kAt, header, sizeof header), 12);
    const auto h = ParseSettingsBlobHeader(header, sizeof header);
    ASSERT_TRUE(h);
    std::vector<uint8_t> packed(h->compressedLength);
    ASSERT_EQ(m->Device().ReadEeprom(kAt + 12, packed.data(), h->compressedLength),
              static_cast<int32_t>(h->compressedLength));
    EXPECT_EQ(UnpackSettingsText(*h, packed.data(), packed.size()),
              std::string("[Zeplo-F]\nExpoTime=85000\n"));
}

// The image processor's white-balance sums report the sensor's colour whatever gains the driver
// gave the processor, while the samples (and the exposure sums) carry the gains: a one-shot
// balance measured on them is the same before and after it is applied.
TEST(EmulatedCamera, ImageProcessorMeasuresWhiteBalanceAheadOfItsGains)
{
    EmulatedCamera cam(*FindModelProfile('C'), 0x4003, 1);
    ASSERT_TRUE(cam.TryOpen());
    const uint16_t mask = RegisterMaskFor(0);
    const auto write = [&](uint16_t reg, uint16_t value) {
        uint32_t got = 0;
        ASSERT_EQ(
            cam.Request({kHostToDevice, kReqRegWrite, uint16_t(value ^ mask), uint16_t(reg ^ mask)},
                        nullptr, 0, &got),
            HrOk);
    };
    const FrameLayout layout = cam.Layout();
    ASSERT_TRUE(layout.ispStats);
    // Both rectangles over the grey card in the middle (x and width in fours).
    const uint16_t x4 = uint16_t(layout.width * 2 / 5 / 4), w4 = uint16_t(layout.width / 5 / 4);
    const uint16_t y = uint16_t(layout.height * 2 / 5), h = uint16_t(layout.height / 5);
    for (uint16_t base : {uint16_t(0x7200), uint16_t(0x3200)}) {
        write(base, x4);
        write(uint16_t(base + 0x200), y);
        write(uint16_t(base + 0x400), w4);
        write(uint16_t(base + 0x600), h);
    }
    const uint64_t pixelBytes = uint64_t{layout.width} * layout.height * layout.bytesPerPixel;
    std::vector<uint8_t> frame(layout.Bytes());
    const auto sums = [&](int word) {
        int64_t s[3];
        std::memcpy(s, frame.data() + pixelBytes + 8 * word, sizeof s);
        return std::array<int64_t, 3>{s[0], s[1], s[2]};
    };
    for (uint16_t reg : {uint16_t(0xD400), uint16_t(0xD600), uint16_t(0xD800)})
        write(reg, 256);
    cam.RenderFrame(layout, 1, 0, frame, true);
    const auto neutralWb = sums(3), neutralAe = sums(0);
    ASSERT_GT(neutralWb[1], 0);

    // Red doubled and blue halved by the processor.
    write(0xD400, 512);
    write(0xD800, 128);
    cam.RenderFrame(layout, 1, 0, frame, true);
    const auto wb = sums(3), ae = sums(0);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(double(wb[c]), double(neutralWb[c]), double(neutralWb[c]) * 0.01) << c;
    // (Each sample is rounded once, after the gain: a few per cent off the exact ratio.)
    EXPECT_NEAR(double(ae[0]) / double(neutralAe[0]), 2.0, 0.1);
    EXPECT_NEAR(double(ae[2]) / double(neutralAe[2]), 0.5, 0.05);

    // Gains that drive red to full scale leave the sensor's colour as it was.
    write(0xD400, 16 * 256);
    cam.RenderFrame(layout, 1, 0, frame, true);
    EXPECT_EQ(sums(3), neutralWb);
}

// The processor applies the colour matrix the driver writes (1023 = 1), after its gains: with
// every row at the luminance weights each site of the colour bars records the same grey, and
// the white-balance sums still report the sensor's colour. No matrix written leaves the colours.
TEST(EmulatedCamera, ImageProcessorAppliesTheColourMatrixItIsGiven)
{
    for (const char model : {'C', 'G'}) {
        EmulatedCamera cam(*FindModelProfile(model), 0x4003, 1);
        ASSERT_TRUE(cam.TryOpen());
        const uint16_t mask = RegisterMaskFor(0);
        const auto write = [&](uint16_t reg, uint16_t value) {
            uint32_t got = 0;
            ASSERT_EQ(cam.Request({kHostToDevice, kReqRegWrite, uint16_t(value ^ mask),
                                   uint16_t(reg ^ mask)},
                                  nullptr, 0, &got),
                      HrOk);
        };
        // An exposure of about 15 ms, half a well-exposed frame: frame lines x line length
        // (model C), sensor clocks (model G).
        if (model == 'C') {
            write(0x5000, 720);
            write(0x8000, 1000);
        } else {
            write(0xEC05, 0x0007);
            write(0xEC06, 0xF611);
        }
        const FrameLayout layout = cam.Layout();
        ASSERT_EQ(layout.bytesPerPixel, 1u);
        // The white-balance rectangle over the whole frame (x and width in fours).
        write(0x3200, 0);
        write(0x3400, 0);
        write(0x3600, uint16_t(layout.width / 4));
        write(0x3800, uint16_t(layout.height));
        const uint64_t pixelBytes = uint64_t{layout.width} * layout.height;
        std::vector<uint8_t> plain(layout.Bytes()), grey(layout.Bytes());
        cam.RenderFrame(layout, 1, 0, plain, true);

        const double weights[3] = {0.299, 0.587, 0.114};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                write(kIspMatrixRegisters[3 * r + c], MatrixRegisterValue(weights[c]));
        cam.RenderFrame(layout, 1, 0, grey, true);

        // Along the middle row of the colour bars (84..96 % of the height), neighbouring sites
        // of a 2 x 2 cell see different colours of the same pixel colour: apart by far without
        // the matrix, within the noise with it.
        const uint32_t y = layout.height * 9 / 10 & ~1u;
        double plainApart = 0, greyApart = 0;
        const uint32_t bar = layout.width / 8;
        for (uint32_t x = 0; x + 1 < layout.width; x += 2) {
            if (x % bar < 4 || x % bar + 6 > bar)
                continue; // a cell across the edge of two bars
            const size_t at = size_t{y} * layout.width + x;
            const size_t below = at + layout.width;
            plainApart = std::max({plainApart, std::fabs(double(plain[at]) - plain[below + 1]),
                                   std::fabs(double(plain[at + 1]) - plain[below])});
            greyApart = std::max({greyApart, std::fabs(double(grey[at]) - grey[below + 1]),
                                  std::fabs(double(grey[at + 1]) - grey[below])});
        }
        EXPECT_GT(plainApart, 30.0) << model;
        EXPECT_LE(greyApart, 4.0) << model;
        EXPECT_TRUE(std::equal(plain.begin() + pixelBytes + 24,
                               plain.begin() + pixelBytes + EmulatedCamera::IspSumsBytes,
                               grey.begin() + pixelBytes + 24))
            << model << ": the white-balance sums are the sensor's";
    }
}

TEST(EmulatedCamera, ImageProcessorAppliesTheToneTableOnceEnabled)
{
    for (const char model : {'C', 'G'}) {
        EmulatedCamera cam(*FindModelProfile(model), 0x4003, 1);
        ASSERT_TRUE(cam.TryOpen());
        const uint16_t mask = RegisterMaskFor(0);
        const auto write = [&](uint16_t reg, uint16_t value) {
            uint32_t got = 0;
            ASSERT_EQ(cam.Request({kHostToDevice, kReqRegWrite, uint16_t(value ^ mask),
                                   uint16_t(reg ^ mask)},
                                  nullptr, 0, &got),
                      HrOk);
        };
        const FrameLayout layout = cam.Layout();
        ASSERT_EQ(layout.bytesPerPixel, 1u);
        const uint64_t pixelBytes = uint64_t{layout.width} * layout.height;
        std::vector<uint8_t> plain(layout.Bytes()), toned(layout.Bytes());
        cam.RenderFrame(layout, 1, 0, plain, true);

        // A 12-bit negative, in the 1024-entry chunks the driver sends.
        std::vector<uint8_t> chunk(2048);
        for (uint32_t first = 0; first < 4096; first += 1024) {
            for (uint32_t i = 0; i < 1024; ++i) {
                const uint16_t v = uint16_t(4095 - (first + i));
                chunk[2 * i] = uint8_t(v);
                chunk[2 * i + 1] = uint8_t(v >> 8);
            }
            uint32_t got = 0;
            ASSERT_EQ(cam.Request({kHostToDevice, kReqGammaChunk, 0, uint16_t(0x2200 + first / 2)},
                                  chunk.data(), 2048, &got),
                      HrOk);
        }
        // Sent but not switched on: nothing changes.
        cam.RenderFrame(layout, 1, 0, toned, true);
        EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + pixelBytes, toned.begin())) << model;

        write(0xFA00, 1);
        cam.RenderFrame(layout, 1, 0, toned, true);
        size_t wrong = 0;
        for (uint64_t i = 0; i < pixelBytes; ++i)
            wrong += toned[i] != 255 - plain[i];
        EXPECT_EQ(wrong, 0u) << model;
        // The statistics are taken ahead of the table.
        EXPECT_TRUE(std::equal(plain.begin() + pixelBytes,
                               plain.begin() + pixelBytes + EmulatedCamera::IspSumsBytes,
                               toned.begin() + pixelBytes))
            << model;
    }
}

TEST(EmulatedGuideAccessory, TheGuidePortFindsItAndItsPulsesRun)
{
    DirectoryGuard guard; // no camera with a guide port: the port takes the accessory
    EXPECT_TRUE(EmulateSettingHasGuide("B, guide"));
    EXPECT_TRUE(EmulateSettingHasGuide("all"));
    EXPECT_FALSE(EmulateSettingHasGuide("B,gigeG"));

    InstallEmulatedGuideAccessory("guide");
    ASSERT_EQ(GuidePortConnect(1), 1);
    EXPECT_EQ(GuidePortState(), 0);
    EXPECT_EQ(GuidePortPulse(0, 300), 1);
    EXPECT_EQ(GuidePortState(), 1) << "pulsing";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(GuidePortState(), 0) << "the pulse has ended";
    EXPECT_EQ(GuidePortConnect(0), 1);

    // The reports themselves, as the accessory's protocol has them.
    EmulatedGuideAccessory accessory;
    const uint8_t pulse[4] = {0x03, 0x82, 0xF4, 0x01};
    ASSERT_TRUE(accessory.SetOutputReport(pulse));
    EXPECT_EQ(accessory.LastCode(), 0x82);
    EXPECT_EQ(accessory.LastDuration(), 500);
    uint8_t state[2] = {0x05, 0};
    ASSERT_TRUE(accessory.GetInputReport(state));
    EXPECT_EQ(state[1], 1);
    uint8_t wrongId[2] = {0x04, 0};
    EXPECT_FALSE(accessory.GetInputReport(wrongId));

    InstallEmulatedGuideAccessory("B");
    EXPECT_EQ(GuidePortConnect(1), 0) << "no accessory without the token (and no hidraw here)";
    GuidePortConnect(0);
}
