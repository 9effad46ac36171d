// Tests of library start-up: log file choice, line format, flag word and system tuning values.
#include "sdk/api/LibraryStartup.h"
#include "sdk/api/LibraryTuning.h"
#include "sdk/api/Log.h"
#include "sdk/api/PelmoraExports.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/RegistryStore.h"
#include "sdk/api/camera/CpuPolicy.h"
#include "sdk/device/ModelRecord.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>

using namespace pelmora;

namespace {

// Calls the start-up, logging and tuning functions directly and compares their results with fixed
// values. The log tests install Capture as the debug output sink and read g_lines, or read log
// files back from a TempDir. The start-up tests put PELMORA_SYSTEM_SETTINGS in the environment
// before they call InitDll, because the key file it names supplies the system values. The sink,
// the flag word, the log file and the environment belong to the whole process, so a test that
// changes them has to think of the tests that run after it.
std::vector<std::string> g_lines;
void Capture(const char* line)
{
    g_lines.emplace_back(line);
}

TEST(LogLine, FormatAndCut)
{
    char line[kLogBufferSize];
    // 3723004 ms is 1 h (3600000) + 2 min (120000) + 3 s (3000) + 4 ms, hence 1:02:03.004.
    FormatLogLine(line, sizeof line, false, 3723004, 77, "hello");
    EXPECT_STREQ(line, "[1:02:03.004][77]hello\n");
    // 90000000 / 3600000 = 25 hours exactly. The true argument puts "#:" in front of the line.
    FormatLogLine(line, sizeof line, true, 90000000, 5, "x");
    EXPECT_STREQ(line, "#:[25:00:00.000][5]x\n"); // hours are not wrapped to a day

    const std::string longText(5000, 'a');
    // A cut line still ends in a newline. The returned length leaves out the terminator, so a full
    // buffer gives kLogBufferSize - 1.
    const size_t n = FormatLogLine(line, sizeof line, false, 0, 1, longText.c_str());
    EXPECT_EQ(n, kLogBufferSize - 1);
    EXPECT_EQ(line[n - 1], '\n');
    EXPECT_EQ(line[n], '\0');

    char tiny[8];
    // Eight bytes leave room for six characters of the line, then the newline and the terminator.
    FormatLogLine(tiny, sizeof tiny, false, 3723004, 77, "hello");
    EXPECT_EQ(std::string(tiny), "[1:02:\n");
}

TEST(LogLine, LongMessagesAreCutCleanly)
{
    SetDebugOutputSink(Capture);
    g_lines.clear();
    const std::string longText(10000, 'b');
    // The two arguments make a 20000-character message, which must arrive as one cut line and not
    // as several pieces.
    LogPrintf("%s%s", longText.c_str(), longText.c_str());
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_LT(g_lines[0].size(), kLogBufferSize);
    // rfind from position 0 can match at the start alone, so this tests a prefix.
    EXPECT_EQ(g_lines[0].rfind("#:[", 0), 0u);
    EXPECT_EQ(g_lines[0].back(), '\n');
    // Takes Capture out again, so that lines logged by later tests do not land in g_lines.
    SetDebugOutputSink(nullptr);
}

TEST(LogFile, CandidatesBesideTheLibrary)
{
    // The directory has a dot of its own. The extension to replace has to be sought in the file
    // name, or a library without one, as in the last check here, would be cut to "/opt/x".
    const auto c = LogCandidates("/opt/x.y/libpelmora.so");
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].path, "/opt/x.y/libpelmora.verbose.log");
    EXPECT_EQ(c[1].path, "/opt/x.y/libpelmora.debug.log");
    EXPECT_EQ(c[2].path, "/opt/x.y/libpelmora.error.log");
    EXPECT_EQ(c[3].path, "/opt/x.y/libpelmora.log");
    EXPECT_EQ(c[0].flag, Flag::VerboseLog);
    EXPECT_EQ(c[3].flag, Flag::VerboseLog);
    EXPECT_EQ(LogCandidates("/opt/x.y/pelmora")[1].path, "/opt/x.y/pelmora.debug.log");
}

TEST(LogFile, FirstOpenableFileWins)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "pelmora.verbose.log"); // exists, cannot open
    dir.write("pelmora.debug.log", "old text");
    dir.write("pelmora.log", "other");
    const std::string lib = dir.file("pelmora.so");
    // The first candidate is a directory, so opening it fails and the search goes on to the debug
    // file. Its flag is the return value.
    EXPECT_EQ(OpenLogBeside(lib), Flag::DebugLog);
    LogPrintf("line %d", 1);
    EXPECT_NE(dir.read("pelmora.debug.log").find("]line 1\n"), std::string::npos);
    // The chosen file is emptied on opening, while the candidate after it keeps its text.
    EXPECT_EQ(dir.read("pelmora.debug.log").find("old text"), std::string::npos);
    EXPECT_EQ(dir.read("pelmora.log"), "other");
    CloseLogForTest();
    // The directory "nothing" does not exist, so no candidate opens and the result is 0.
    EXPECT_EQ(OpenLogBeside(dir.file("nothing/here.so")), 0u);
}

TEST(Tuning, SystemValueRules)
{
    const struct {
        const char* name;
        uint32_t value;
        // A pointer to member lets one loop check a different field per row.
        uint32_t LibraryTuning::*field;
        uint32_t expected;
    } numbers[] = {
        {"FrontEnd", 0, &LibraryTuning::frontEnd, 2},
        {"FrontEnd", 1, &LibraryTuning::frontEnd, 2},
        {"FrontEnd", 5000, &LibraryTuning::frontEnd, 1024},
        {"FrontEnd", 7, &LibraryTuning::frontEnd, 7},
        {"BackEnd", 1, &LibraryTuning::backEnd, 2},
        {"CpuPolicy", 9, &LibraryTuning::cpuPolicy, 2},
        {"CpuPolicy", 0, &LibraryTuning::cpuPolicy, 0},
        {"RealTime", 5, &LibraryTuning::realTime, 2},
        {"SlowGrab", 0, &LibraryTuning::slowGrab, 0},
    };
    for (const auto& c : numbers) {
        // A fresh object per row keeps one row's value from showing up in the next.
        LibraryTuning t;
        uint32_t flags = 0;
        ApplySystemValues(
            [&](const char* n) -> std::optional<uint32_t> {
                // Answers for the row's own name. Other names get nullopt, which means "not set".
                return std::string(n) == c.name ? std::optional<uint32_t>(c.value) : std::nullopt;
            },
            t, flags);
        EXPECT_EQ(t.*c.field, c.expected) << c.name << " = " << c.value;
    }

    const struct {
        std::map<std::string, uint32_t> values;
        // Expected word after starting from 0x6000. LogLevel 1 adds 0x100, 2 adds 0x10200 and 3
        // adds 0x18000, giving 0x1E000. DisableSIMD clears 0x4000 and DisableIPP clears 0x2000,
        // but a plain 1 in DisableSIMD changes nothing: it takes kHiddenSwitchValue.
        uint32_t flags;
        // DisableDefect works the other way round from the other two: nonzero turns defect
        // correction off, whereas IspGamma and PipelineWB are turned off by 0.
        bool defect, ispGamma, pipelineWB;
    } cases[] = {
        {{}, 0x6000, true, true, true},
        {{{"DisableSIMD", 1}}, 0x6000, true, true, true},
        {{{"DisableSIMD", kHiddenSwitchValue}}, 0x2000, true, true, true},
        {{{"DisableIPP", kHiddenSwitchValue}}, 0x4000, true, true, true},
        {{{"LogLevel", 1}}, 0x6100, true, true, true},
        {{{"LogLevel", 2}}, 0x16200, true, true, true},
        {{{"LogLevel", 3}}, 0x1E000, true, true, true},
        {{{"LogLut", 4}}, 0x7000, true, true, true},
        {{{"DisableDefect", 2}, {"IspGamma", 0}, {"PipelineWB", 0}}, 0x6000, false, false, false},
        {{{"DisableDefect", 0}, {"IspGamma", 5}}, 0x6000, true, true, true},
    };
    for (const auto& c : cases) {
        LibraryTuning t;
        uint32_t flags = 0x6000;
        ApplySystemValues(
            [&](const char* n) -> std::optional<uint32_t> {
                auto it = c.values.find(n);
                return it == c.values.end() ? std::nullopt : std::optional<uint32_t>(it->second);
            },
            t, flags);
        EXPECT_EQ(flags, c.flags) << c.values.size();
        EXPECT_EQ(t.defectCorrection, c.defect);
        EXPECT_EQ(t.ispGamma, c.ispGamma);
        EXPECT_EQ(t.pipelineWB, c.pipelineWB);
    }
}

TEST(Tuning, OnlyFourByteDwordsCount)
{
    TempDir dir;
    RegistryKey key = RegistryKey::AtFile(dir.file("system.key"));
    const uint8_t text[] = {'7'};
    // Neither the string nor the eight-byte value may be taken, although the latter begins with a
    // 9. The fields keep their defaults, 4 and 3.
    key.Set("FrontEnd", RegType::String, text);
    const uint8_t eight[8] = {9};
    key.Set("BackEnd", RegType::Qword, eight);
    key.SetDword("RealTime", 1);
    LibraryTuning t;
    uint32_t flags = 0;
    ApplySystemValues([&](const char* n) { return key.QueryDword(n); }, t, flags);
    EXPECT_EQ(t.frontEnd, 4u);
    EXPECT_EQ(t.backEnd, 3u);
    EXPECT_EQ(t.realTime, 1u);
}

TEST(Startup, LogLevelWithoutLogFileGoesToDebuggerOutput)
{
    TempDir dir;
    RegistryKey::AtFile(dir.file("system.key")).SetDword("LogLevel", 2);
    setenv("PELMORA_SYSTEM_SETTINGS", dir.file("system.key").c_str(), 1);
    SetDebugOutputSink(Capture);
    g_lines.clear();
    // Starting from 0 shows that InitDll itself supplies the 0x6000 in the expected word.
    SetPrivateFlags(0);
    InitDll(dir.file("pelmora.so"));
    // 0x6000 plus the 0x10200 of LogLevel 2. With a debug log file, as in the next test, the
    // 0x10000 bit is missing.
    EXPECT_EQ(PrivateFlags(), 0x16200u);
    ASSERT_FALSE(g_lines.empty());
    EXPECT_NE(g_lines.front().find("]sdk: 53.21522.20221011\n"), std::string::npos);
    EXPECT_EQ(g_lines.front().rfind("#:[", 0), 0u);
    bool sawLevel = false, sawCpu = false;
    // The version line has to come first. The other two may stand anywhere, so the whole list is
    // searched.
    for (const auto& l : g_lines) {
        sawLevel = sawLevel || l.find("]log: debug\n") != std::string::npos;
        sawCpu = sawCpu || l.find("]cpu = ") != std::string::npos;
    }
    EXPECT_TRUE(sawLevel);
    EXPECT_TRUE(sawCpu);
    EXPECT_GE(Tuning().processorCount, 1u);
    SetDebugOutputSink(nullptr);
    unsetenv("PELMORA_SYSTEM_SETTINGS");
}

TEST(Startup, DebugLogFileBesideTheLibrary)
{
    TempDir dir;
    dir.write("pelmora.debug.log", "");
    dir.write("pelmora.log", "");
    // The named key file does not exist, so no system value takes part and the log file alone
    // decides the flags.
    setenv("PELMORA_SYSTEM_SETTINGS", dir.file("absent.key").c_str(), 1);
    SetPrivateFlags(0);
    InitDll(dir.file("pelmora.so"));
    EXPECT_EQ(PrivateFlags(), 0x6200u);
    EXPECT_NE(dir.read("pelmora.debug.log").find("log: debug"), std::string::npos);
    EXPECT_EQ(dir.read("pelmora.log"), "");
    // Closes the process-wide log, so that later tests do not write into this directory.
    CloseLogForTest();
    unsetenv("PELMORA_SYSTEM_SETTINGS");
}

TEST(PrivateFlagExports, PutAndGet)
{
    SetPrivateFlags(0x6000 | Flag::ErrorLog | Flag::VerboseLog);
    // The arguments are value, then mask: the mask's bits are cleared and the value's bits are
    // then set.
    EXPECT_EQ(DllputPrivateFlag(0x200, 0x200), 0);
    EXPECT_EQ(static_cast<uint32_t>(DllgetPrivateFlag()), 0x6000u | 0x100 | 0x200 | 0x8000);
    // 0x8300 covers the three log bits 0x8000, 0x200 and 0x100, and a value of 0 clears them
    // together.
    DllputPrivateFlag(0, 0x8300);
    EXPECT_EQ(static_cast<uint32_t>(DllgetPrivateFlag()), 0x6000u);
    DllputPrivateFlag(0x10, 0x1); // bits outside the mask are set too
    EXPECT_EQ(static_cast<uint32_t>(DllgetPrivateFlag()), 0x6010u);
}

TEST(Banner, ComputerLine)
{
    EXPECT_EQ(ComputerDescription("Maker", "Box 1", "Boxes"), "Maker Box 1, Boxes");
    // An empty maker leaves no leading space, and a family name already found in the product name
    // does not appear twice. Without a product name the whole line is empty.
    EXPECT_EQ(ComputerDescription("", "Box 1", "Box"), "Box 1");
    EXPECT_EQ(ComputerDescription("Maker", "", "Boxes"), "");
}

} // namespace

namespace {

// The CPU-usage thread chosen at attach must be ended by the library's detach even when a camera
// still streams, or the thread outlives the library that runs it.
TEST(Startup, DetachEndsTheCpuUsageThreadOfAStreamingCamera)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "the usage thread runs only with two or more processors";
    TempDir dir;
    RegistryKey::AtFile(dir.file("system.key")).SetDword("CpuPolicy", 2);
    setenv("PELMORA_SYSTEM_SETTINGS", dir.file("system.key").c_str(), 1);
    InitDll(dir.file("pelmora.so"));
    // Stands for a camera that starts streaming. No matching stop call follows, so FiniDll has to
    // end the thread and bring the user count to 0 by itself.
    ApplyCpuPolicy(true, ModelFlag::Raw | ModelFlag::Cmos);
    EXPECT_TRUE(CpuPolicyActive());
    FiniDll();
    EXPECT_FALSE(CpuPolicyActive());
    EXPECT_EQ(CpuPolicyUsers(), 0u);
    // Must come before the InitDll below, which would otherwise read CpuPolicy 2 again.
    unsetenv("PELMORA_SYSTEM_SETTINGS");
    InitDll(dir.file("pelmora.so")); // back to the default policy
}

} // namespace
