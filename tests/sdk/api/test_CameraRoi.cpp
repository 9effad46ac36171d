// The region of interest: argument checks, the stored keys, frames of the region while
// streaming, the picture of the region on every model, and the region cleared by a resolution
// change.
#include "../device/gige/GigeRig.h"
#include "CameraRig.h"

#include "TempDir.h"

#include "sdk/api/CameraOpen.h"
#include "sdk/api/camera/ImplGam.h"

#include <cmath>
#include <functional>

using namespace pelmora;
using namespace pelmora::camera_test;

namespace {

TEST(CameraRoi, ArgumentsAndRoundTrip)
{
    CameraRig rig("G");
    Camera h(rig.Open(0));
    ASSERT_EQ(Pelmora_put_eSize(h, 1), HrOk); // 1920 x 1080
    const struct {
        uint32_t x, y, w, h;
        HRESULT expected;
    } cases[] = {
        {1, 0, 64, 64, HrInvalidArg},
        {0, 0, 14, 64, HrInvalidArg},
        {0, 0, 64, 14, HrInvalidArg},
        {1920, 0, 16, 16, HrInvalidArg},
        {1800, 0, 160, 16, HrInvalidArg},
        {0, 0, 0, 16, HrInvalidArg},
        {0, 0, 0, 0, HrOk},
        {0, 0, 1920, 1080, HrOk},
        {8, 100, 640, 480, HrOk},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pelmora_put_Roi(h, c.x, c.y, c.w, c.h), c.expected)
            << c.x << ", " << c.y << ", " << c.w << ", " << c.h;
    uint32_t x = 0, y = 0, w = 0, ht = 0;
    ASSERT_EQ(Pelmora_get_Roi(h, &x, &y, &w, &ht), HrOk);
    EXPECT_EQ(x, 8u);
    EXPECT_EQ(y, 100u);
    EXPECT_EQ(w, 640u);
    EXPECT_EQ(ht, 480u);
    // Cleared, the whole frame.
    ASSERT_EQ(Pelmora_put_Roi(h, 0, 0, 1920, 1080), HrOk);
    ASSERT_EQ(Pelmora_get_Roi(h, &x, &y, &w, &ht), HrOk);
    EXPECT_EQ(w, 1920u);
    EXPECT_EQ(ht, 1080u);
    EXPECT_EQ(Pelmora_put_RoiMode(h, 0, 0, 0), HrNotImpl);
}

TEST(CameraRoi, FramesOfTheRegionWhileStreaming)
{
    for (const char* letters : {"A", "G"}) {
        SCOPED_TRACE(letters); // A cuts the region itself, G has the camera read it
        CameraRig rig(letters);
        EventLog events;
        Camera h(rig.Open(0));
        ASSERT_EQ(Pelmora_put_eSize(h, 1), HrOk);
        ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
        std::vector<uint8_t> frame(1920 * 1080 * 3);
        PelmoraFrameInfo info{};
        ASSERT_TRUE(PullFrame(h, frame, &info));
        ASSERT_EQ(Pelmora_put_Roi(h, 64, 32, 320, 240), HrOk);
        bool seen = false;
        for (int i = 0; i < 20 && !seen; ++i) {
            ASSERT_TRUE(PullFrame(h, frame, &info));
            seen = info.width == 320 && info.height == 240;
        }
        EXPECT_TRUE(seen) << "frames of the region";
        int32_t w = 0, ht = 0;
        EXPECT_EQ(Pelmora_get_FinalSize(h, &w, &ht), HrOk);
        EXPECT_EQ(w, 320);
        EXPECT_EQ(ht, 240);
        Pelmora_Stop(h);
    }
}

// A pulled 24-bit picture: rows padded to four bytes, top row first.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
    size_t Stride() const { return (size_t(width) * 24 + 31) / 32 * 4; }
    const uint8_t* At(uint32_t x, uint32_t y) const { return bytes.data() + y * Stride() + x * 3; }
};

// Mean absolute difference of the w x h block of `a` at (ax, ay) and that of `b` at (bx, by),
// leaving out the two-pixel ring at the block's edge, where a picture cut to the block was
// demosaiced from fewer neighbours than the same pixels inside the whole picture.
double BlockDifference(const Picture& a, uint32_t ax, uint32_t ay, const Picture& b, uint32_t bx,
                       uint32_t by, uint32_t w, uint32_t h)
{
    constexpr uint32_t ring = 2;
    double sum = 0;
    for (uint32_t r = ring; r + ring < h; ++r)
        for (uint32_t c = ring * 3; c + ring * 3 < w * 3; ++c)
            sum += std::abs(double(a.At(ax, ay + r)[c]) - double(b.At(bx, by + r)[c]));
    return sum / (double(w - 2 * ring) * 3 * (h - 2 * ring));
}

// Streams h with auto exposure off, pulls a whole picture, sets the region (x, y, w, ht) and
// checks that its picture is that block of the whole picture: neither the block mirrored top to
// bottom nor any other. The emulated scene stands still and the exposure is fixed, so the two
// pictures differ only by the demosaic's border and noise.
void ExpectRegionShowsItsBlock(IPelmora* h, uint32_t x, uint32_t y, uint32_t w, uint32_t ht)
{
    ASSERT_EQ(Pelmora_put_AutoExpoEnable(h, 0), HrOk);
    int32_t W = 0, H = 0;
    ASSERT_EQ(Pelmora_get_Size(h, &W, &H), HrOk);
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, nullptr, nullptr), HrOk);
    Picture whole;
    whole.bytes.resize(size_t(W) * H * 3 + 4 * size_t(H));
    PelmoraFrameInfo info{};
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(PullFrame(h, whole.bytes, &info));
    ASSERT_EQ(info.width, uint32_t(W));
    ASSERT_EQ(info.height, uint32_t(H));
    whole.width = info.width;
    whole.height = info.height;
    ASSERT_EQ(Pelmora_put_Roi(h, x, y, w, ht), HrOk);
    Picture part;
    part.bytes.resize(whole.bytes.size());
    bool seen = false;
    for (int i = 0; i < 20 && !seen; ++i) {
        ASSERT_TRUE(PullFrame(h, part.bytes, &info));
        seen = info.width == w && info.height == ht;
    }
    ASSERT_TRUE(seen) << "frames of the region, last " << info.width << " x " << info.height;
    part.width = w;
    part.height = ht;
    Pelmora_Stop(h);
    const uint32_t mirroredY = uint32_t(H) - y - ht;
    EXPECT_LT(BlockDifference(part, 0, 0, whole, x, y, w, ht), 4.0)
        << "the block asked for; the block mirrored top to bottom differs by "
        << BlockDifference(part, 0, 0, whole, x, mirroredY, w, ht);
    // The fixture must be able to tell the block from its mirror image.
    EXPECT_GT(BlockDifference(whole, x, y, whole, x, mirroredY, w, ht), 20.0);
}

TEST(CameraRoi, PictureOfTheRegionIsThatPartOfTheWholePictureOnEveryModel)
{
    // Every preview resolution of every USB model: some cut the region from the whole frame,
    // some have the sensor read a window (in sensor rows that some models count from the other
    // edge) that is then cut to the region. The region lies in the top part of the picture, away
    // from the middle, where a region mirrored top to bottom would show the colour bars at the
    // foot of the scene instead of the grey steps.
    for (const char* letter : {"A", "B", "C", "D", "E", "F", "G"}) {
        CameraRig rig(letter);
        Camera h(rig.Open(0));
        ASSERT_NE(h.get(), nullptr) << letter;
        uint32_t count = 0;
        while (count < 3 && Pelmora_get_Resolution(h, count, nullptr, nullptr) == HrOk)
            ++count;
        for (uint32_t index = 0; index < count; ++index) {
            int32_t W = 0, H = 0;
            ASSERT_EQ(Pelmora_get_Resolution(h, index, &W, &H), HrOk);
            SCOPED_TRACE(testing::Message() << letter << ", " << W << " x " << H);
            ASSERT_EQ(Pelmora_put_eSize(h, index), HrOk);
            const auto even = [](int32_t v) { return uint32_t(v) & ~1u; };
            ExpectRegionShowsItsBlock(h, even(W / 8), even(H / 32), even(W / 2), even(H / 6));
        }
    }
}

TEST(CameraRoi, PictureOfTheRegionIsThatPartOfTheWholePictureOnGigeCameras)
{
    TempDir dir;
    ScopedConfigHome home{dir.path()};
    for (const bool mono : {false, true}) {
        SCOPED_TRACE(mono ? "monochrome" : "colour");
        emu::GigeCameraSpec spec = testing_rig::SmallCamera(mono ? 22 : 21);
        spec.mono = mono;
        spec.staticScene = true;
        testing_rig::GigeRig gige({spec});
        InstallGigeCameraSource();
        ASSERT_TRUE(gige.Find(0));
        const std::string text = "~" + gige.IdOf(0);
        const std::u16string id(text.begin(), text.end());
        {
            Camera h(Pelmora_Open(id.c_str()));
            ASSERT_NE(h.get(), nullptr);
            ExpectRegionShowsItsBlock(h, 16, 4, 96, 24); // of 160 x 120
        }
        SetCameraSource({});
    }
}

TEST(CameraRoi, ClearedWhileStreamingBringsBackTheWholeFrame)
{
    // E reads its window behind a bridge that is told the frame size; A cuts the region itself;
    // G has the camera read it.
    for (const char* letters : {"A", "E", "G"}) {
        SCOPED_TRACE(letters);
        CameraRig rig(letters);
        EventLog events;
        Camera h(rig.Open(0));
        int32_t W = 0, H = 0;
        ASSERT_EQ(Pelmora_get_Size(h, &W, &H), HrOk);
        ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
        std::vector<uint8_t> frame(size_t(W) * size_t(H) * 3);
        PelmoraFrameInfo info{};
        ASSERT_TRUE(PullFrame(h, frame, &info));
        const auto waitFor = [&](uint32_t w, uint32_t ht) {
            for (int i = 0; i < 30; ++i) {
                if (!PullFrame(h, frame, &info))
                    return false;
                if (info.width == w && info.height == ht)
                    return true;
            }
            return false;
        };
        ASSERT_EQ(Pelmora_put_Roi(h, 64, 32, 640, 480), HrOk);
        EXPECT_TRUE(waitFor(640, 480)) << "frames of the region";
        ASSERT_EQ(Pelmora_put_Roi(h, 0, 0, 0, 0), HrOk);
        EXPECT_TRUE(waitFor(uint32_t(W), uint32_t(H)))
            << "whole frames again, last " << info.width << "x" << info.height;
        Pelmora_Stop(h);
    }
}

TEST(CameraRoi, StoredPerResolutionAndClearedByAResolutionChange)
{
    TempDir dir;
    const std::string ini = dir.file("camera.ini");
    const std::u16string options = u";ini=" + std::u16string(ini.begin(), ini.end());
    CameraRig rig("G");
    {
        Camera h(rig.Open(0, u"", options));
        ASSERT_EQ(Pelmora_put_eSize(h, 1), HrOk);
        ASSERT_EQ(Pelmora_put_Roi(h, 8, 100, 640, 480), HrOk);
        ASSERT_EQ(h.get()->vtbl->DumpSettings(h, ini.c_str()), HrOk);
    }
    const std::string text = dir.read("camera.ini");
    EXPECT_NE(text.find("roi1=1"), std::string::npos) << text;
    EXPECT_NE(text.find("yOffset1=100"), std::string::npos) << text;
    EXPECT_NE(text.find("PreviewSize=1"), std::string::npos) << text;
    // Opened again: the resolution and its region come back.
    Camera h(rig.Open(0, u"", options));
    uint32_t index = 9;
    ASSERT_EQ(Pelmora_get_eSize(h, &index), HrOk);
    EXPECT_EQ(index, 1u);
    uint32_t x = 0, y = 0, w = 0, ht = 0;
    ASSERT_EQ(Pelmora_get_Roi(h, &x, &y, &w, &ht), HrOk);
    EXPECT_EQ(x, 8u);
    EXPECT_EQ(y, 100u);
    EXPECT_EQ(w, 640u);
    // Another resolution: no region.
    ASSERT_EQ(Pelmora_put_eSize(h, 0), HrOk);
    ASSERT_EQ(Pelmora_get_Roi(h, &x, &y, &w, &ht), HrOk);
    EXPECT_EQ(w, 3840u);
    EXPECT_EQ(ht, 2160u);
}

} // namespace

namespace {

// Mean of a pulled 24-bit picture (rows padded to four bytes), every fourth row and column.
double PictureMean(const std::vector<uint8_t>& frame, const PelmoraFrameInfo& info)
{
    const size_t stride = (size_t(info.width) * 24 + 31) / 32 * 4;
    double sum = 0;
    size_t n = 0;
    for (uint32_t y = 0; y < info.height; y += 4)
        for (uint32_t x = 0; x < info.width * 3; x += 12, ++n)
            sum += frame[y * stride + x];
    return n ? sum / double(n) : 0;
}

} // namespace

// Auto exposure on a camera whose own processor sums the measuring rectangle: after every size,
// region and binning change it measures what the frames now show and settles again. Left with
// the rectangle of the size before, the processor summed a quarter of what the program divided
// by, and the exposure ran to its longest time and highest gain and stayed there, the picture
// white at every size.
TEST(CameraRoi, AutoExposureSettlesAfterEverySizeRegionAndBinningChange)
{
    CameraRig rig("G");
    // The scene follows exposure and gain, at the camera's own pace.
    emu::EmulatorOptions live;
    rig.Camera(0).SetOptions(live);
    // With a settings store, as the program opens cameras: each size's region comes back with
    // the size.
    TempDir dir;
    const std::string ini = dir.file("camera.ini");
    const std::u16string options = u";ini=" + std::u16string(ini.begin(), ini.end());
    EventLog events;
    Camera h(rig.Open(0, u"", options));
    ASSERT_EQ(Pelmora_put_Option(h, 6, 1), HrOk); // 12 bits
    ASSERT_EQ(Pelmora_put_eSize(h, 1), HrOk);     // 1920 x 1080
    ASSERT_EQ(Pelmora_put_AutoExpoEnable(h, 1), HrOk);
    uint32_t timeMin = 0, timeMax = 0, timeDefault = 0;
    uint16_t gainMin = 0, gainMax = 0, gainDefault = 0;
    ASSERT_EQ(Pelmora_get_ExpTimeRange(h, &timeMin, &timeMax, &timeDefault), HrOk);
    ASSERT_EQ(Pelmora_get_ExpoAGainRange(h, &gainMin, &gainMax, &gainDefault), HrOk);
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
    std::vector<uint8_t> frame(size_t(3840) * 2160 * 3);
    PelmoraFrameInfo info{};
    // The exposure after enough frames for the measure to have settled (it moves every frame
    // or two and needs a handful of steps from anywhere in its range).
    const auto settle = [&] {
        for (int i = 0; i < 30; ++i)
            if (!PullFrame(h, frame, &info))
                return false;
        return true;
    };
    const auto restart = [&](const std::function<HRESULT()>& change) {
        Pelmora_Stop(h);
        const HRESULT hr = change();
        return hr == HrOk &&
               Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events) == HrOk;
    };
    struct Step {
        const char* what;
        std::function<bool()> change;
        uint32_t width, height;
        double brightest = 230; // the whole picture's mean stays below this
    } const steps[] = {
        {"1920 x 1080", [] { return true; }, 1920, 1080},
        {"a region of 1304 x 728", [&] { return Pelmora_put_Roi(h, 304, 200, 1304, 728) == HrOk; },
         1304, 728},
        {"3840 x 2160", [&] { return restart([&] { return Pelmora_put_eSize(h, 0); }); }, 3840,
         2160},
        // The region of this size comes back with it.
        {"1920 x 1080 again", [&] { return restart([&] { return Pelmora_put_eSize(h, 1); }); },
         1304, 728},
        // The rectangle in the middle lies outside this region: it goes where the region is.
        {"a region in the corner", [&] { return Pelmora_put_Roi(h, 0, 0, 640, 480) == HrOk; }, 640,
         480},
        // Averaging 2 x 2 binning: the picture keeps its brightness at a quarter of the size.
        {"binning 2 x 2", [&] { return Pelmora_put_Option(h, 23, 0x82) == HrOk; }, 320, 240},
        // Summing 2 x 2 binning: each pixel four times as bright as one sample, the exposure
        // shorter to match; measured as one sample it stayed and the picture was white.
        {"summed binning 2 x 2", [&] { return Pelmora_put_Option(h, 23, 0x02) == HrOk; }, 320, 240},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(s.change());
        ASSERT_TRUE(settle());
        EXPECT_EQ(info.width, s.width);
        EXPECT_EQ(info.height, s.height);
        uint32_t time = 0;
        uint16_t gain = 0;
        ASSERT_EQ(Pelmora_get_ExpoTime(h, &time), HrOk);
        ASSERT_EQ(Pelmora_get_ExpoAGain(h, &gain), HrOk);
        EXPECT_FALSE(time >= timeMax && gain >= gainMax)
            << "exposure " << time << " us at gain " << gain << ": both at their maximum";
        // Target 120 of 255 over the measured rectangle; the whole picture stays well away from
        // white and black.
        const double mean = PictureMean(frame, info);
        EXPECT_GT(mean, 40) << "exposure " << time << " us, gain " << gain;
        EXPECT_LT(mean, s.brightest) << "exposure " << time << " us, gain " << gain;
    }
    Pelmora_Stop(h);
}
