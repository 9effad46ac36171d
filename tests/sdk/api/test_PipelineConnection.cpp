// Tests that the library's flag word, system switches and log reach the image pipeline.
#include "sdk/api/LibraryStartup.h"
#include "sdk/api/LibraryTuning.h"
#include "sdk/api/Log.h"
#include "sdk/api/PelmoraExports.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/RegistryStore.h"
#include "sdk/pipeline/ColorAdjust.h"
#include "sdk/pipeline/DefectCorrection.h"
#include "sdk/pipeline/FrameProcessor.h"
#include "sdk/pipeline/PlCreate.h"
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/WhiteBalance.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace pelmora;

namespace {

// Starts the library with chosen system values, builds pipelines and checks that the values change
// how those pipelines behave. Startup writes the values to a key file and runs InitDll, Camera
// supplies creation parameters for a 16 x 16 colour sensor, and Process runs one synthetic frame
// and returns its middle pixel. The flag word and the switches are shared by the whole process, so
// a Startup must be alive before PL_New is called and must end before the next one begins. The
// last test differs: it calls the white balance export on a plain image.
std::vector<std::string> g_pipelineLines;
void CapturePipelineLine(const char* line)
{
    g_pipelineLines.emplace_back(line);
}

// Starts the library with the given system values, as a process load does.
class Startup {
public:
    explicit Startup(const std::map<std::string, uint32_t>& values)
    {
        // The key file must be complete and the environment variable set before InitDll, which
        // reads them.
        RegistryKey key = RegistryKey::AtFile(dir_.file("system.key"));
        for (const auto& [name, value] : values) {
            key.SetDword(name, value);
        }
        setenv("PELMORA_SYSTEM_SETTINGS", dir_.file("system.key").c_str(), 1);
        // Clears bits left by an earlier test, so that the word after InitDll depends on the given
        // values.
        SetPrivateFlags(0);
        InitDll(dir_.file("pelmora.so"));
    }
    ~Startup()
    {
        // The variable goes first, so that the InitDll below finds no system values of this test.
        unsetenv("PELMORA_SYSTEM_SETTINGS");
        SetPrivateFlags(0);
        InitDll(dir_.file("pelmora.so")); // switches back to their defaults
    }

private:
    // Members are destroyed after the destructor's body, so the paths used there are still valid.
    TempDir dir_;
};

// cp points to this object's own gain, time and caps. A copied Camera would still point into the
// one it was copied from.
struct Camera {
    pel::GainRange gain{100, 5000, 100};
    pel::TimeRange time{100, 1000000, 10000};
    pel::DepthCaps caps{};
    pel::PlCreateParams cp{};
    Camera()
    {
        cp.outWidth = cp.rawWidth = 16;
        cp.outHeight = cp.rawHeight = 16;
        cp.colorSensor = 1;
        cp.bayerPattern = 1;
        cp.upsideDown = 1;
        // 256 is a gain of one: the white balance test below uses 512 to double red.
        cp.wbInitGain[0] = cp.wbInitGain[1] = cp.wbInitGain[2] = 256;
        for (int i = 0; i < 9; ++i) {
            // Indexes 0, 4 and 8 are the diagonal, so this is the identity matrix and colours pass
            // unchanged.
            cp.colorMatrix[i] = i % 4 == 0 ? 1.0 : 0.0;
        }
        cp.gainRange = &gain;
        cp.timeRange = &time;
        cp.depthCaps = &caps;
    }
};

// Red, green and blue of the middle pixel of a processed frame of a colour mosaic.
std::vector<int> Process(pel::PL8* pl, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> raw(256);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Red sits on even rows and columns, blue on odd ones and green on the rest. The
            // colours are uniform, so interpolating between neighbours gives back exactly r, g and
            // b.
            raw[y * 16 + x] = (y % 2 == 0 && x % 2 == 0) ? r : ((y % 2 && x % 2) ? b : g);
        }
    }
    std::vector<uint8_t> out(pel::Stride8(16, 3) * 16);
    pel::PL_ProcessFrame(pl, raw.data(), out.data(), nullptr, nullptr, 1, false);
    // Row 8, column 8, at three bytes per pixel. The middle keeps clear of the borders, where
    // neighbours are missing.
    const uint8_t* p = out.data() + 8 * pel::Stride8(16, 3) + 8 * 3;
    return {p[0], p[1], p[2]};
}

TEST(PipelineConnection, FlagWordIsOneWord)
{
    Startup start({});
    EXPECT_EQ(pel::PrivateFlags(), PrivateFlags());
    DllputPrivateFlag(0, 0x4000);
    EXPECT_EQ(pel::PrivateFlags() & 0x4000u, 0u);
    Camera cam;
    // The SIMD bit is read while the pipeline is being created, so the flag has to change before
    // PL_New. The temporary pipeline lives until the end of the statement, long enough to read the
    // field.
    EXPECT_EQ(pel::PL_New<uint8_t>(cam.cp)->useSimd, 0);
    DllputPrivateFlag(0x4000, 0x4000);
    EXPECT_EQ(pel::PL_New<uint8_t>(cam.cp)->useSimd, 1);
}

TEST(PipelineConnection, DisableSimdAtStartUp)
{
    Startup start({{"DisableSIMD", kHiddenSwitchValue}});
    Camera cam;
    EXPECT_EQ(pel::PL_New<uint8_t>(cam.cp)->useSimd, 0);
}

TEST(PipelineConnection, PipelineMatrixSwitch)
{
    Camera cam;
    {
        // The inner block ends this Startup before the next one is made. Otherwise its destructor
        // would run last and its InitDll would come after the second one's.
        Startup start({});
        auto pl = pel::PL_New<uint8_t>(cam.cp);
        const pel::HsbValues grey{0, 0, 0};
        pel::PL_SetHSB(pl.get(), &grey);
        const auto rgb = Process(pl.get(), 200, 100, 50);
        EXPECT_EQ(rgb[0], rgb[2]) << "saturation 0 gives grey";
    }
    Startup start({{"PipelineMatrix", 0}});
    EXPECT_FALSE(pel::GetPipelineSwitches().pipelineMatrix);
    auto pl = pel::PL_New<uint8_t>(cam.cp);
    const pel::HsbValues grey{0, 0, 0};
    pel::PL_SetHSB(pl.get(), &grey);
    // Saturation is 0 here as well, but with the matrix switched off the adjustment has no effect
    // and the input colour comes through.
    EXPECT_EQ(Process(pl.get(), 200, 100, 50), (std::vector<int>{200, 100, 50}));
}

TEST(PipelineConnection, PipelineWhiteBalanceSwitch)
{
    Camera cam;
    for (const bool off : {false, true}) {
        Startup start(off ? std::map<std::string, uint32_t>{{"PipelineWB", 0}}
                          : std::map<std::string, uint32_t>{});
        auto pl = pel::PL_New<uint8_t>(cam.cp);
        const int32_t gains[3] = {512, 256, 256}; // red twice the others
        std::copy(gains, gains + 3, pl->wbGain);
        // The gains are written to the object first, and this call then puts them to use. Red
        // becomes 60 * 512 / 256 = 120, or stays 60 when PipelineWB is 0.
        pel::PL_UpdateWhiteBalanceGain(pl.get());
        EXPECT_EQ(Process(pl.get(), 60, 100, 100)[0], off ? 60 : 120) << off;
    }
}

TEST(PipelineConnection, DisableDefectSwitch)
{
    Camera cam;
    const pel::DefectEntry e{8, 8, 1};
    for (const bool off : {false, true}) {
        Startup start(off ? std::map<std::string, uint32_t>{{"DisableDefect", 1}}
                          : std::map<std::string, uint32_t>{});
        auto pl = pel::PL_New<uint8_t>(cam.cp);
        std::vector<uint8_t> raw(256, 40);
        // Index 8 * 16 + 8 = 136 is the pixel named by the defect entry. Its neighbours are all
        // 40, so a corrected pixel must become 40 too.
        raw[8 * 16 + 8] = 250;
        pel::PL_CorrectDefects(pl.get(), 1, &e, 16, 16, raw.data(), nullptr);
        EXPECT_EQ(raw[8 * 16 + 8], off ? 250 : 40) << off;
    }
}

TEST(PipelineConnection, PipelineTraceReachesTheLog)
{
    Startup start({});
    // Installed after start-up and followed by a clear, so the list holds lines from pipeline
    // creation and none from InitDll.
    SetDebugOutputSink(CapturePipelineLine);
    g_pipelineLines.clear();
    Camera cam;
    pel::PL_New<uint8_t>(cam.cp);
    EXPECT_TRUE(g_pipelineLines.empty()) << "no trace bit, no line";
    DllputPrivateFlag(0x8000, 0x8000);
    pel::PL_New<uint8_t>(cam.cp);
    bool seen = false;
    for (const auto& l : g_pipelineLines) {
        seen = seen || l.find("]PL_New: ColorBGR = false") != std::string::npos;
    }
    EXPECT_TRUE(seen);
    // The bit and the sink are reset before start's destructor runs InitDll again, so the lines of
    // that call are not captured.
    DllputPrivateFlag(0, 0x8000);
    SetDebugOutputSink(nullptr);
}

TEST(PipelineConnection, AwbOnceExport)
{
    const int w = 4, h = 2;
    // Rows are padded to four bytes: (4 * 24 + 31) / 32 * 4 = 12, which four pixels fill exactly.
    const int stride = (w * 24 + 31) / 32 * 4;
    std::vector<uint8_t> img(stride * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = img.data() + y * stride + 3 * x;
            p[0] = 200; // blue
            p[1] = 200; // green
            p[2] = 100; // red
        }
    }
    EXPECT_EQ(DllAwbOnce(img.data(), w, h, 0, 0, w, h, 8), 0);
    // The image is changed in place: red rises from 100 to the 200 of the other channels. A second
    // call finds nothing to balance and returns 1 instead of 0.
    EXPECT_EQ(img[2], 200);
    EXPECT_EQ(DllAwbOnce(img.data(), w, h, 0, 0, w, h, 8), 1) << "already grey";
}

} // namespace
