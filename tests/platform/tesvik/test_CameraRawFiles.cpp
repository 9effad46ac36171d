// Raw frames of the emulated colour cameras in the files the program writes: a RAW grab saved as
// FITS and a SER recording keep the scene's colours where an outside reader (CFITSIO and the
// file's own pattern keywords, the SER colour id) looks for them, and read back in colour
// through the program's readers; a SER recording keeps the camera's bit depth whatever capture
// format the program chose.
#include "browser/files/FitsFile.h"
#include "platform/tesvik/CaptureSource.h"
#include "platform/tesvik/SdkStillCalls.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/tesvik/TesvikSource.h"
#include "tests/platform/tesvik/FileBytes.h"
#include "tests/platform/tesvik/SdkTestParams.h"
#include "video/SdkDeBayer.h"
#include "video/SerFile.h"

#include <gtest/gtest.h>

#include <fitsio.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

#ifdef PELMORA_LIBRARY_PATH

std::atomic<int> StillsDone{0};

void CountStills(uint64_t, uint32_t message, uint64_t, int64_t)
{
    if (message == 2125)
        ++StillsDone;
}

// The scene's colour bars fill 84 % .. 96 % of the height in eight columns; bar 5 is red and
// bar 6 blue. A box in the middle of a bar, in top-down picture coordinates.
struct Box {
    int32_t x0, y0, x1, y1;
};
Box BarBox(int32_t w, int32_t h, int bar)
{
    const int32_t cx = w * (2 * bar + 1) / 16, cy = h * 90 / 100;
    const int32_t rx = std::max(4, w / 64), ry = std::max(4, h / 100);
    return {cx - rx, cy - ry, cx + rx, cy + ry};
}

// Where the red and the blue site of a 2x2 cell lie, from a pattern named row by row.
struct Sites {
    int rx = -1, ry = -1, bx = -1, by = -1;
};
Sites SitesOf(const std::string& pattern)
{
    Sites s;
    for (int i = 0; i < 4 && pattern.size() == 4; ++i) {
        if (pattern[size_t(i)] == 'R') {
            s.rx = i % 2;
            s.ry = i / 2;
        } else if (pattern[size_t(i)] == 'B') {
            s.bx = i % 2;
            s.by = i / 2;
        }
    }
    return s;
}

// Mean of the red and of the blue sites of a box of a top-down mosaic.
template <typename Sample>
std::pair<double, double> RedAndBlue(const Sample* samples, int32_t w, const Box& b, const Sites& s)
{
    double red = 0, blue = 0;
    int n = 0;
    for (int32_t y = b.y0 & ~1; y < b.y1; y += 2)
        for (int32_t x = b.x0 & ~1; x < b.x1; x += 2) {
            red += samples[size_t(y + s.ry) * size_t(w) + size_t(x + s.rx)];
            blue += samples[size_t(y + s.by) * size_t(w) + size_t(x + s.bx)];
            ++n;
        }
    return {red / n, blue / n};
}

// Mean red and blue of a box of a bottom-up 24-bit or deep-colour image.
std::pair<double, double> RedAndBlue(const PackedDib* image, const Box& b)
{
    const int32_t h = image->header.biHeight;
    const bool deep = image->header.biBitCount > 24;
    double red = 0, blue = 0;
    int n = 0;
    for (int32_t y = b.y0; y < b.y1; ++y) {
        const uint8_t* row = DibStoredRow(image, h - 1 - y);
        for (int32_t x = b.x0; x < b.x1; ++x) {
            if (deep) {
                uint16_t px[3];
                std::memcpy(px, row + 6 * size_t(x), 6);
                blue += px[0];
                red += px[2];
            } else {
                blue += row[3 * size_t(x)];
                red += row[3 * size_t(x) + 2];
            }
            ++n;
        }
    }
    return {red / n, blue / n};
}

class CameraRawFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home() = fs::temp_directory_path() / ("tesvik-raw-files-" + std::to_string(::getpid()));
        fs::remove_all(home());
        fs::create_directories(home());
        setenv("XDG_CONFIG_HOME", home().c_str(), 1);
        setenv("PELMORA_SYSTEM_SETTINGS", "/nonexistent/pelmora-test.key", 1);
        // Model A's mosaic starts green, blue on its top row; G's red, green.
        setenv("PELMORA_EMULATE", "A,G", 1);
        sdk() = dlopen(PELMORA_LIBRARY_PATH, RTLD_NOW);
        ASSERT_NE(sdk(), nullptr) << dlerror();
        SetSdkDeBayer(reinterpret_cast<DeBayerV2Fn>(dlsym(sdk(), "Pelmora_deBayerV2")));
        TesvikInitParams params = SdkTestParams();
        tesvik_put_poster(&CountStills);
        ASSERT_EQ(tesvik_init(&params), 0);
    }
    static void TearDownTestSuite()
    {
        tesvik_fini();
        tesvik_put_poster(nullptr);
        SetSdkDeBayer(nullptr);
        fs::remove_all(home());
    }
    static fs::path& home()
    {
        static fs::path p;
        return p;
    }
    static void*& sdk()
    {
        static void* s = nullptr;
        return s;
    }

    // The camera of that name, open and streaming at its smallest size with its deepest bit
    // depth, in the capture format asked for.
    TesvikHandle OpenCamera(const char* name, int32_t format)
    {
        TesvikHandle h = 0;
        CaptureDevice* list = tesvik_enum_device();
        const std::u16string wanted(name, name + std::strlen(name));
        for (CaptureDevice* d = list; d && d->id; ++d)
            if (d->kind == 1 && h == 0 && d->displayName && d->displayName == wanted)
                h = tesvik_device(0, 77, d);
        tesvik_free_dsvi(list);
        if (h == 0)
            return 0;
        auto source = TesvikFindSource(h);
        void* camera = source->Interface();
        using PutOption = int32_t (*)(void*, uint32_t, int32_t);
        const auto putOption = reinterpret_cast<PutOption>(dlsym(sdk(), "Pelmora_put_Option"));
        putOption(camera, 6, 1); // the deepest bit depth
        using Count = int32_t (*)(void*);
        const auto count = reinterpret_cast<Count>(dlsym(sdk(), "Pelmora_get_ResolutionNumber"));
        source->PutPreviewResolution(uint32_t(std::max(0, count(camera) - 1)));
        if (tesvik_start(h, nullptr) < 0 || tesvik_put_capture(h, format) != 0) {
            tesvik_free(h);
            return 0;
        }
        for (int i = 0; i < 500 && !tesvik_can_grab(h, format); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return h;
    }
};

TEST_F(CameraRawFiles, RawGrabSavedAsFitsKeepsTheSceneColours)
{
    for (const char* name : {"Zeplo-A", "Zeplo-G"}) {
        SCOPED_TRACE(name);
        const TesvikHandle h = OpenCamera(name, 1);
        ASSERT_NE(h, 0u);
        ASSERT_NE(tesvik_can_grab(h, 1), 0);
        int32_t w = 0, hgt = 0;
        ASSERT_NE(tesvik_video_size(h, &w, &hgt), 0);
        std::vector<uint8_t> grab(40 + size_t(w) * size_t(hgt) * 2);
        ASSERT_NE(tesvik_grab(h, grab.data(), nullptr, uint32_t(grab.size()), 1, 0, 0, 0, 0, 0), 0);
        tesvik_free(h);
        const fs::path file = home() / (std::string(name) + ".fit");
        ASSERT_EQ(SaveFitsBayer(file.u16string(), reinterpret_cast<const RawFrame*>(grab.data()),
                                false, {}, 0, false),
                  0);

        // CFITSIO reads the samples in the file's order and the pattern it names.
        fitsfile* f = nullptr;
        int status = 0;
        ASSERT_EQ(fits_open_file(&f, file.c_str(), READONLY, &status), 0);
        char pattern[FLEN_VALUE] = {}, order[FLEN_VALUE] = {};
        fits_read_key_str(f, "BAYERPAT", pattern, nullptr, &status);
        fits_read_key_str(f, "ROWORDER", order, nullptr, &status);
        long offX = -1, offY = -1;
        fits_read_key_lng(f, "BAYOFFX", &offX, nullptr, &status);
        fits_read_key_lng(f, "BAYOFFY", &offY, nullptr, &status);
        std::vector<uint16_t> samples(size_t(w) * size_t(hgt));
        long first[2] = {1, 1};
        fits_read_pix(f, TUSHORT, first, LONGLONG(samples.size()), nullptr, samples.data(), nullptr,
                      &status);
        fits_close_file(f, &status);
        ASSERT_EQ(status, 0);
        ASSERT_STREQ(order, "TOP-DOWN");
        const Sites sites = SitesOf(pattern);
        ASSERT_GE(sites.rx, 0) << pattern;
        EXPECT_EQ(offX, sites.rx) << "the red site's column";
        EXPECT_EQ(offY, sites.ry) << "the red site's row";
        const auto [redInRed, blueInRed] = RedAndBlue(samples.data(), w, BarBox(w, hgt, 5), sites);
        const auto [redInBlue, blueInBlue] =
            RedAndBlue(samples.data(), w, BarBox(w, hgt, 6), sites);
        EXPECT_GT(redInRed, 3 * blueInRed) << "the red bar, pattern " << pattern;
        EXPECT_GT(blueInBlue, 3 * redInBlue) << "the blue bar, pattern " << pattern;

        // The program's own reader shows the red bar red and the blue bar blue.
        const PackedDibPtr image = ReadFitsImage(file.u16string());
        ASSERT_TRUE(image);
        const auto [r5, b5] = RedAndBlue(image.get(), BarBox(w, hgt, 5));
        const auto [r6, b6] = RedAndBlue(image.get(), BarBox(w, hgt, 6));
        EXPECT_GT(r5, 3 * b5);
        EXPECT_GT(b6, 3 * r6);
    }
}

// A still at a larger resolution than the live picture, taken while the camera streams RAW:
// the raw grab is the still's mosaic in its own size and keeps the scene's colours, and the
// still's picture is the demosaiced scene (once a raw still was read as 24-bit pixels: three
// grey copies of the scene over a black lower third).
TEST_F(CameraRawFiles, RawStillAtAnotherResolutionKeepsItsMosaicAndPicture)
{
    const TesvikHandle h = OpenCamera("Zeplo-G", 1);
    ASSERT_NE(h, 0u);
    void* camera = tesvik_get_interface(h, 0);
    ASSERT_GE(SdkStillCalls::PutIndex(camera, 0), 0);
    int32_t vw = 0, vh = 0, sw = 0, sh = 0;
    ASSERT_NE(tesvik_video_size(h, &vw, &vh), 0);
    ASSERT_NE(tesvik_still_size(h, &sw, &sh), 0);
    ASSERT_GT(sw, vw) << "the still is larger than the live picture";
    StillsDone = 0;
    ASSERT_NE(tesvik_grab_still(h, 1, 0), 0);
    // A 4K still takes a while on a loaded machine and under the sanitizers; the wait ends
    // as soon as it has come.
    for (int i = 0; i < 3000 && StillsDone.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(StillsDone.load(), 1);

    std::vector<uint8_t> raw(40 + size_t(sw) * size_t(sh) * 2);
    ASSERT_NE(tesvik_grab(h, raw.data(), nullptr, uint32_t(raw.size()), 1, 1, 0, 0, 0, 0), 0);
    const size_t stride24 = size_t(((sw * 24 + 31) / 32) * 4);
    std::vector<uint8_t> picture(40 + stride24 * size_t(sh));
    ASSERT_NE(tesvik_grab(h, picture.data(), nullptr, uint32_t(picture.size()), 0, 1, 0, 0, 0, 0),
              0);
    tesvik_free(h);

    int32_t rw = 0, rh = 0;
    uint16_t rawBits = 0, pictureBits = 0;
    std::memcpy(&rw, raw.data() + 4, 4);
    std::memcpy(&rh, raw.data() + 8, 4);
    std::memcpy(&rawBits, raw.data() + 14, 2);
    std::memcpy(&pictureBits, picture.data() + 14, 2);
    EXPECT_EQ(rw, sw);
    EXPECT_EQ(rh, sh);
    EXPECT_EQ(rawBits, 12);
    EXPECT_EQ(pictureBits, 24);
    // The mosaic through the FITS writer and CFITSIO, as in the test above.
    const fs::path file = home() / "still.fit";
    ASSERT_EQ(SaveFitsBayer(file.u16string(), reinterpret_cast<const RawFrame*>(raw.data()), false,
                            {}, 0, false),
              0);
    fitsfile* f = nullptr;
    int status = 0;
    ASSERT_EQ(fits_open_file(&f, file.c_str(), READONLY, &status), 0);
    char pattern[FLEN_VALUE] = {};
    fits_read_key_str(f, "BAYERPAT", pattern, nullptr, &status);
    std::vector<uint16_t> samples(size_t(sw) * size_t(sh));
    long first[2] = {1, 1};
    fits_read_pix(f, TUSHORT, first, LONGLONG(samples.size()), nullptr, samples.data(), nullptr,
                  &status);
    fits_close_file(f, &status);
    ASSERT_EQ(status, 0);
    const auto [redInRed, blueInRed] =
        RedAndBlue(samples.data(), sw, BarBox(sw, sh, 5), SitesOf(pattern));
    EXPECT_GT(redInRed, 3 * blueInRed) << pattern;

    // The picture: red bar red, blue bar blue, and the scene reaches the bottom rows.
    const auto* image = reinterpret_cast<const PackedDib*>(picture.data());
    const auto [r5, b5] = RedAndBlue(image, BarBox(sw, sh, 5));
    const auto [r6, b6] = RedAndBlue(image, BarBox(sw, sh, 6));
    EXPECT_GT(r5, 3 * b5);
    EXPECT_GT(b6, 3 * r6);
    const auto [rBottom, bBottom] = RedAndBlue(image, Box{sw / 4, sh - 8, sw / 2, sh - 2});
    EXPECT_GT(rBottom + bBottom, 40) << "the lower rows hold the scene, not black";
}

// A still of model G at its full 3840 x 2160 while it streams its 12-bit mosaic at that size:
// its frames come faster than they are demosaiced for the window, and the still is taken all
// the same, as the mosaic at the camera's depth; afterwards the stream goes back to RGB24. The
// still once waited behind the frames for ever, and the format could not change while it did.
TEST_F(CameraRawFiles, RawStillAtFullSizeArrivesWhileTheMosaicStreams)
{
    TesvikHandle h = 0;
    CaptureDevice* list = tesvik_enum_device();
    for (CaptureDevice* d = list; d && d->id; ++d)
        if (d->kind == 1 && h == 0 && d->displayName &&
            d->displayName == std::u16string(u"Zeplo-G"))
            h = tesvik_device(0, 77, d);
    tesvik_free_dsvi(list);
    ASSERT_NE(h, 0u);
    auto source = TesvikFindSource(h);
    void* camera = source->Interface();
    using PutOption = int32_t (*)(void*, uint32_t, int32_t);
    const auto putOption = reinterpret_cast<PutOption>(dlsym(sdk(), "Pelmora_put_Option"));
    ASSERT_GE(putOption(camera, 6, 1), 0); // 12 bits
    ASSERT_TRUE(source->PutPreviewResolution(0));
    ASSERT_GE(SdkStillCalls::PutIndex(camera, 0), 0);
    ASSERT_GE(tesvik_start(h, nullptr), 0);
    ASSERT_EQ(tesvik_put_capture(h, 1), 0);
    for (int i = 0; i < 500 && !tesvik_can_grab(h, 1); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(tesvik_can_grab(h, 1), 0);
    // The window's pace: a few frames go by before the request.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    StillsDone = 0;
    ASSERT_NE(tesvik_grab_still(h, 1, 2), 0);
    for (int i = 0; i < 1500 && StillsDone.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(StillsDone.load(), 1) << "no still within 30 s";
    constexpr int32_t W = 3840, H = 2160;
    std::vector<uint8_t> raw(40 + size_t(W) * size_t(H) * 2);
    ASSERT_NE(tesvik_grab(h, raw.data(), nullptr, uint32_t(raw.size()), 1, 1, 0, 0, 0, 0), 0);
    int32_t rw = 0, rh = 0;
    uint16_t bits = 0;
    std::memcpy(&rw, raw.data() + 4, 4);
    std::memcpy(&rh, raw.data() + 8, 4);
    std::memcpy(&bits, raw.data() + 14, 2);
    EXPECT_EQ(rw, W);
    EXPECT_EQ(rh, H);
    EXPECT_EQ(bits, 12);
    EXPECT_EQ(tesvik_put_capture(h, 0), 0) << "back to RGB24 after the still";
    tesvik_free(h);
}

// SER recordings keep the raw mosaic at the camera's depth, in RGB24 and RGB48 alike, under the
// colour id its pattern has; an RGB48 grab still works while the recording runs.
TEST_F(CameraRawFiles, SerRecordingKeepsTheMosaicAtTheCamerasDepth)
{
    for (const char* name : {"Zeplo-A", "Zeplo-G"}) {
        for (int32_t format : {0, 2}) {
            SCOPED_TRACE(std::string(name) + " format " + std::to_string(format));
            const TesvikHandle h = OpenCamera(name, format);
            ASSERT_NE(h, 0u);
            int32_t w = 0, hgt = 0;
            ASSERT_NE(tesvik_video_size(h, &w, &hgt), 0);
            // The depth the camera streams at (A 14 bits, G 12), as the SDK tells it.
            using RawFormat = int32_t (*)(void*, uint32_t*, uint32_t*);
            const auto rawFormat =
                reinterpret_cast<RawFormat>(dlsym(sdk(), "Pelmora_get_RawFormat"));
            uint32_t fourcc = 0, cameraDepth = 0;
            ASSERT_GE(rawFormat(tesvik_get_interface(h, 0), &fourcc, &cameraDepth), 0);
            ASSERT_GT(cameraDepth, 8u);
            const fs::path file = home() / (std::string(name) + std::to_string(format) + ".ser");
            ASSERT_EQ(tesvik_start_capture_astro(h, file.u16string().c_str(), 0, 3), 0);
            if (format == 2) {
                const size_t stride48 = size_t(((w * 48 + 31) / 32) * 4);
                std::vector<uint8_t> deep(40 + stride48 * size_t(hgt));
                uint16_t bitCount = 0;
                for (int i = 0; i < 200 && bitCount == 0; ++i) {
                    if (tesvik_grab(h, deep.data(), nullptr, uint32_t(deep.size()), 2, 0, 0, 0, 0,
                                    0))
                        std::memcpy(&bitCount, deep.data() + 14, 2);
                    else
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                EXPECT_EQ(bitCount, 3 * cameraDepth) << "an RGB48 grab during the recording";
            }
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (tesvik_fcapturing(h) && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            tesvik_stop_capture(h);
            EXPECT_EQ(TesvikFindSource(h)->CaptureFormat(), format) << "the program's format";
            tesvik_free(h);

            const std::vector<uint8_t> bytes = ReadFileBytes(file);
            ASSERT_GE(bytes.size(), 178u);
            int32_t colorId = 0, depth = 0, count = 0, fw = 0, fh = 0;
            std::memcpy(&colorId, bytes.data() + 18, 4);
            std::memcpy(&fw, bytes.data() + 26, 4);
            std::memcpy(&fh, bytes.data() + 30, 4);
            std::memcpy(&depth, bytes.data() + 34, 4);
            std::memcpy(&count, bytes.data() + 38, 4);
            EXPECT_EQ(depth, int32_t(cameraDepth))
                << "the camera's depth, not the picture's 8 bits";
            EXPECT_EQ(count, 3);
            ASSERT_EQ(fw, w);
            ASSERT_EQ(fh, hgt);
            ASSERT_GE(bytes.size(), 178 + size_t(w) * size_t(hgt) * 2);
            // The published SER colour ids name the pattern row by row from the top: 8 RGGB,
            // 9 GRBG, 10 GBRG, 11 BGGR.
            const char* names[] = {"RGGB", "GRBG", "GBRG", "BGGR"};
            ASSERT_GE(colorId, 8);
            ASSERT_LE(colorId, 11);
            const Sites sites = SitesOf(names[colorId - 8]);
            std::vector<uint16_t> samples(size_t(w) * size_t(hgt));
            std::memcpy(samples.data(), bytes.data() + 178, samples.size() * 2);
            const auto [redInRed, blueInRed] =
                RedAndBlue(samples.data(), w, BarBox(w, hgt, 5), sites);
            // The samples are those the camera hands its processing while the user watches: a
            // camera with its own processor has applied its white balance, colour matrix and
            // tone curve, and the red bar's red sites may be at the top of the range while the
            // matrix lifts its blue ones. Red above the blue by half still tells the pattern
            // apart (named wrongly, the two change places).
            EXPECT_GT(2 * redInRed, 3 * blueInRed) << "the red bar, SER id " << colorId;

            SerFile ser;
            ASSERT_EQ(SerOpen(file.u16string(), ser), 0);
            const PackedDibPtr frame = SerReadFrame(ser, SerMoveFirst);
            ASSERT_TRUE(frame);
            const auto [r5, b5] = RedAndBlue(frame.get(), BarBox(w, hgt, 5));
            EXPECT_GT(2 * r5, 3 * b5) << "the program's reader shows the red bar red";
        }
    }
}

// A SER recording takes the camera's samples without touching what the user watches: the
// program's capture format stays, the live picture keeps its white balance (the grey steps stay
// grey) and its brightness, auto exposure keeps the time it settled on, and the recorded frames
// are alike from the first to the last. Streaming RAW for the recording showed the mosaic without
// its white balance (green) and had auto exposure settle anew, the first frame darker.
TEST_F(CameraRawFiles, SerRecordingLeavesThePictureAndTheExposureAsTheyWere)
{
    using PutInt = int32_t (*)(void*, int32_t);
    using GetTime = int32_t (*)(void*, uint32_t*);
    const auto autoExpo = reinterpret_cast<PutInt>(dlsym(sdk(), "Pelmora_put_AutoExpoEnable"));
    const auto getTime = reinterpret_cast<GetTime>(dlsym(sdk(), "Pelmora_get_ExpoTime"));
    ASSERT_TRUE(autoExpo && getTime);
    for (const char* name : {"Zeplo-A", "Zeplo-G"}) {
        SCOPED_TRACE(name);
        const TesvikHandle h = OpenCamera(name, 0);
        ASSERT_NE(h, 0u);
        void* camera = tesvik_get_interface(h, 0);
        ASSERT_GE(autoExpo(camera, 1), 0);
        int32_t w = 0, hgt = 0;
        ASSERT_NE(tesvik_video_size(h, &w, &hgt), 0);
        const size_t stride = size_t(((w * 24 + 31) / 32) * 4);
        std::vector<uint8_t> picture(40 + stride * size_t(hgt));
        // The middle grey step of the bar at the top and the picture's mean, of the newest
        // picture of a new frame.
        struct Look {
            double r = 0, g = 0, b = 0, mean = 0;
        };
        uint64_t lastDelivered = 0;
        const auto look = [&](Look& out) {
            // The picture of a frame delivered after the last one looked at.
            for (int i = 0; i < 500 && tesvik_frame_counts(h).delivered == lastDelivered; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lastDelivered = tesvik_frame_counts(h).delivered;
            ASSERT_NE(tesvik_grab(h, picture.data(), nullptr, uint32_t(picture.size()), 0, 0, 0, 0,
                                  0, 0),
                      0);
            const uint8_t* rows = picture.data() + 40;
            const int32_t x0 = w * 28 / 100, x1 = w * 32 / 100, y0 = hgt * 6 / 100,
                          y1 = hgt * 9 / 100;
            double r = 0, g = 0, b = 0, all = 0;
            int n = 0, m = 0;
            for (int32_t y = 0; y < hgt; ++y) {
                const uint8_t* row = rows + size_t(hgt - 1 - y) * stride;
                for (int32_t x = 0; x < w; x += 3) {
                    all += row[3 * x] + row[3 * x + 1] + row[3 * x + 2];
                    ++m;
                }
                if (y < y0 || y >= y1)
                    continue;
                for (int32_t x = x0; x < x1; ++x, ++n) {
                    b += row[3 * x];
                    g += row[3 * x + 1];
                    r += row[3 * x + 2];
                }
            }
            out = Look{r / n, g / n, b / n, all / (3.0 * m)};
        };
        // Auto exposure settles on the picture first.
        Look before;
        for (int i = 0; i < 25; ++i)
            look(before);
        uint32_t timeBefore = 0;
        ASSERT_GE(getTime(camera, &timeBefore), 0);
        ASSERT_LT(std::abs(before.r - before.g), 0.1 * before.g) << "the step is grey";
        ASSERT_LT(std::abs(before.b - before.g), 0.1 * before.g) << "the step is grey";

        const fs::path file = home() / (std::string(name) + "-watched.ser");
        ASSERT_EQ(tesvik_start_capture_astro(h, file.u16string().c_str(), 0, 12), 0);
        std::vector<Look> during;
        while (tesvik_fcapturing(h) && during.size() < 40) {
            Look l;
            look(l);
            during.push_back(l);
        }
        uint32_t timeDuring = 0;
        ASSERT_GE(getTime(camera, &timeDuring), 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (tesvik_fcapturing(h) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        tesvik_stop_capture(h);
        EXPECT_EQ(TesvikFindSource(h)->CaptureFormat(), 0);
        tesvik_free(h);

        ASSERT_FALSE(during.empty());
        for (const Look& l : during) {
            EXPECT_LT(std::abs(l.r - l.g), 0.1 * l.g) << "red " << l.r << ", green " << l.g;
            EXPECT_LT(std::abs(l.b - l.g), 0.1 * l.g) << "blue " << l.b << ", green " << l.g;
            EXPECT_NEAR(l.mean, before.mean, 0.1 * before.mean);
        }
        EXPECT_NEAR(double(timeDuring), double(timeBefore), 0.05 * timeBefore)
            << "the exposure the camera settled on";

        // Twelve frames at the camera's depth, the first as bright as the rest.
        const std::vector<uint8_t> bytes = ReadFileBytes(file);
        ASSERT_GE(bytes.size(), 178u);
        int32_t fw = 0, fh = 0, count = 0;
        std::memcpy(&fw, bytes.data() + 26, 4);
        std::memcpy(&fh, bytes.data() + 30, 4);
        std::memcpy(&count, bytes.data() + 38, 4);
        ASSERT_EQ(count, 12);
        const size_t frameBytes = size_t(fw) * size_t(fh) * 2;
        ASSERT_GE(bytes.size(), 178 + frameBytes * 12);
        const auto frameMean = [&](int k) {
            const uint8_t* f = bytes.data() + 178 + size_t(k) * frameBytes;
            double sum = 0;
            for (size_t i = 0; i < frameBytes; i += 2 * 7) {
                uint16_t v;
                std::memcpy(&v, f + i, 2);
                sum += v;
            }
            return sum / double(frameBytes / 14);
        };
        const double first = frameMean(0);
        for (int k = 1; k < 12; ++k)
            EXPECT_NEAR(frameMean(k), first, 0.04 * first) << "frame " << k + 1;
    }
}

#endif

} // namespace
