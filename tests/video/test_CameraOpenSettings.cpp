// An SDK camera that just started: which features the live window finds, and what it writes,
// against a scripted camera that records every call.
#include "video/CameraOpenSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Drives ApplyCameraOpenSettings with a table of scripted SDK calls and checks the feature flags
// it returns together with the calls it made. The lambdas capture nothing and reach their script
// through the global TheScript, which has to point at a live Script before the scripted table is
// used. The script decides which probes answer NotImpl, and its calls list keeps the recorded
// calls in order, so a test can check what was written and what was left alone.
constexpr int32_t NotImpl = int32_t(0x80004001u);

// The scripted camera: the options and IO types it lacks, what it reports, the calls it saw.
struct Script {
    // getOption answers NotImpl for a number in this set; putOption succeeds whatever the set
    // holds.
    std::set<uint32_t> missingOptions;
    bool roi = true;
    bool io47 = true;
    bool temperature = true;
    std::vector<std::string> calls;
};
Script* TheScript = nullptr;

CameraOpenCalls ScriptedCalls()
{
    CameraOpenCalls c;
    c.getRoi = [](void*, uint32_t* x, uint32_t*, uint32_t*, uint32_t*) -> int32_t {
        TheScript->calls.push_back("getRoi");
        // The probe must pass a null x; support is read from the return code, as nothing is
        // written back.
        EXPECT_EQ(x, nullptr);
        return TheScript->roi ? 0 : NotImpl;
    };
    c.getOption = [](void*, uint32_t option, int32_t*) -> int32_t {
        TheScript->calls.push_back("getOption " + std::to_string(option));
        return TheScript->missingOptions.count(option) ? NotImpl : 0;
    };
    c.putOption = [](void*, uint32_t option, int32_t value) -> int32_t {
        TheScript->calls.push_back("putOption " + std::to_string(option) + "=" +
                                   std::to_string(value));
        return 0;
    };
    c.putMaxAutoExpoTimeAGain = [](void*, uint32_t us, uint16_t gain) -> int32_t {
        TheScript->calls.push_back("putMaxAE " + std::to_string(us) + " " + std::to_string(gain));
        return 0;
    };
    // Leaves no entry in calls, so a temperature read does not shift the positions the tests look
    // at.
    c.getTemperature = [](void*, int16_t* t) -> int32_t {
        *t = 215;
        return TheScript->temperature ? 0 : NotImpl;
    };
    c.putHz = [](void*, int32_t hz) -> int32_t {
        TheScript->calls.push_back("putHz " + std::to_string(hz));
        return 0;
    };
    c.ioControl = [](void*, uint32_t line, uint32_t type, int32_t, int32_t*) -> int32_t {
        TheScript->calls.push_back("io " + std::to_string(line) + " " + std::to_string(type));
        return TheScript->io47 ? 0 : NotImpl;
    };
    return c;
}

int Camera = 1;

} // namespace

TEST(CameraOpenSettings, FeaturesFoundAndSettingsWritten)
{
    struct Case {
        const char* name;
        uint64_t flags;
        uint32_t ioLines;
        std::set<uint32_t> missing;
        bool io47;
        bool sequencer, globalReset, exposureLine;
    };
    // Option 51 missing turns off the sequencer alone, as in the last row. Global reset and the
    // exposure line need IO lines and a flag of the mask 0x180000 besides their own probes: the
    // fourth row has four lines, but 0x1 & 0x180000 is 0, so both stay false although the script
    // would answer yes.
    const Case cases[] = {
        {"trigger camera with IO lines", 0x100000, 2, {}, true, true, true, true},
        {"software trigger only", 0x080000, 1, {58}, false, true, false, false},
        {"no IO lines: nothing probed", 0x180000, 0, {}, true, true, false, false},
        {"no trigger flag", 0x1, 4, {}, true, true, false, false},
        {"no sequencer", 0x100000, 2, {51}, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh script per case, so a probe recorded for an earlier row cannot satisfy the
        // search below.
        Script script;
        script.missingOptions = c.missing;
        script.io47 = c.io47;
        TheScript = &script;
        CameraOpenInput in;
        in.modelFlags = c.flags;
        in.ioLineCount = c.ioLines;
        in.uartEnable = 1;
        in.uartBaudrate = 7; // beyond the last rate: the last one
        in.uartLinemode = 1;
        const CameraOpenResult r = ApplyCameraOpenSettings(&Camera, ScriptedCalls(), in);
        EXPECT_TRUE(r.roiSupported);
        EXPECT_EQ(r.sequencerSupported, c.sequencer);
        EXPECT_EQ(r.globalResetSupported, c.globalReset);
        EXPECT_EQ(r.ioControl47Supported, c.exposureLine);
        EXPECT_TRUE(r.hasTemperature);
        // UART settings belong to cameras with a sequencer only.
        EXPECT_EQ(r.uartEnable, c.sequencer);
        EXPECT_EQ(r.uartLinemode, c.sequencer);
        // 7 is clamped to index 4; without a sequencer the rate stays 0 whatever the input asked
        // for.
        EXPECT_EQ(r.uartBaudrate, c.sequencer ? 4 : 0);
        const bool probedIo =
            std::find(script.calls.begin(), script.calls.end(), "io 0 47") != script.calls.end();
        EXPECT_EQ(probedIo, c.ioLines != 0 && (c.flags & 0x180000) != 0);
    }
}

TEST(CameraOpenSettings, AutoExposureLimitsInMicrosecondsAndOptions)
{
    Script script;
    TheScript = &script;
    CameraOpenInput in;
    // Milliseconds here, microseconds at the camera: 350 x 1000 = 350000.
    in.aeMaxExpTimeMs = 350;
    in.aeMaxGain = 500;
    in.autoExpoPolicy = 2;
    in.aeThreshold = 9;
    in.astronomy = true;
    ApplyCameraOpenSettings(&Camera, ScriptedCalls(), in);
    // The last four recorded calls have to be these writes in this order; whatever was recorded
    // earlier is cut off.
    const std::vector<std::string> writes(script.calls.end() - 4, script.calls.end());
    EXPECT_EQ(writes, (std::vector<std::string>{"putMaxAE 350000 500", "putOption 16=2",
                                                "putOption 41=9", "putHz 2"}));

    // The microscope edition leaves the mains frequency alone; a camera without ROI or
    // temperature says so.
    script = Script{};
    // Assigning a new Script to the same object empties calls and keeps TheScript valid.
    script.roi = false;
    script.temperature = false;
    in.astronomy = false;
    const CameraOpenResult r = ApplyCameraOpenSettings(&Camera, ScriptedCalls(), in);
    EXPECT_FALSE(r.roiSupported);
    EXPECT_FALSE(r.hasTemperature);
    // With astronomy on, putHz came right after option 41, so 41 being last shows that no
    // frequency followed.
    EXPECT_EQ(script.calls.back(), "putOption 41=9");
}

TEST(CameraOpenSettings, MissingCallsAndNoCameraAreSkipped)
{
    const CameraOpenCalls none;
    CameraOpenInput in;
    // Flags and lines that would allow the IO probes, so the false results below come from the
    // empty call table.
    in.modelFlags = 0x180000;
    in.ioLineCount = 2;
    const CameraOpenResult r = ApplyCameraOpenSettings(&Camera, none, in);
    EXPECT_FALSE(r.roiSupported || r.sequencerSupported || r.globalResetSupported ||
                 r.ioControl47Supported || r.hasTemperature);
    Script script;
    TheScript = &script;
    ApplyCameraOpenSettings(nullptr, ScriptedCalls(), in);
    EXPECT_TRUE(script.calls.empty());
}
