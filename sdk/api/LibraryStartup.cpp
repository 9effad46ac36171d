// LibraryStartup: attach and detach of the SDK, its banner and system values.
#include "sdk/api/LibraryStartup.h"

#include "sdk/api/DeviceLayerStartup.h"
#include "sdk/api/LibraryIdentity.h"
#include "sdk/api/LibraryTuning.h"
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/RegistryStore.h"
#include "sdk/api/camera/CpuPolicy.h"
#include "sdk/device/gige/GMngr.h"
#include "sdk/pipeline/PlServices.h"

#include <cstdlib>
#include <fstream>
#include <sys/utsname.h>

namespace pelmora {
namespace {

// A file that cannot be opened yields an empty string, which callers treat as value absent.
// Trailing blanks are trimmed so they do not end up inside the joined description.
std::string ReadFirstLine(const char* path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// Takes the first "model name" line that has a value; with no such line the result is empty and
// the banner leaves out its cpu line.
std::string ProcessorName()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            const size_t colon = line.find(':');
            // Skips the colon and the space after it: with the colon at index 11 the text starts
            // at 13. The length check keeps substr from throwing on a line that ends at the colon.
            if (colon != std::string::npos && colon + 2 <= line.size())
                return line.substr(colon + 2);
        }
    }
    return {};
}

// Pipeline trace lines arrive formatted; they go into the library log as they are.
void PipelineLogLine(const char* line)
{
    LogPrintf("%s", line);
}

} // namespace

// Copies the tuning values into the pipeline's own switches, so later changes to tuning do not
// reach it unless this runs again. InitDll calls it after the system values are applied.
void ConnectPipeline(const LibraryTuning& tuning)
{
    pel::PipelineSwitches& switches = pel::GetPipelineSwitches();
    switches.defectCorrection = tuning.defectCorrection;
    switches.pipelineMatrix = tuning.pipelineMatrix;
    switches.pipelineWB = tuning.pipelineWB;
    switches.ispGamma = tuning.ispGamma;
    switches.ispMatrix = tuning.ispMatrix;
    switches.ispWB = tuning.ispWB;
    pel::OverrideCpuFeatures(
        pel::CpuFeatures{tuning.ssse3, tuning.sse41, tuning.avx2, tuning.avx512vbmi});
    pel::SetLogSink(PipelineLogLine);
}

// A non-empty environment variable replaces the default path; one set to an empty string counts as
// unset.
std::filesystem::path SystemSettingsPath()
{
    if (const char* p = std::getenv("PELMORA_SYSTEM_SETTINGS"); p && *p)
        return p;
    return "/etc/pelmora/system.key";
}

// Without a product the result is empty, even if the other two are known.
std::string ComputerDescription(const std::string& manufacturer, const std::string& product,
                                const std::string& family)
{
    if (product.empty())
        return {};
    std::string text = manufacturer.empty() ? product : manufacturer + " " + product;
    // The family is added only when the text does not already contain it: "Maker" and "Book 5"
    // with family "Book" give "Maker Book 5", with family "Pro" "Maker Book 5, Pro".
    if (!family.empty() && text.find(family) == std::string::npos)
        text += ", " + family;
    return text;
}

void LogBanner()
{
    LogPrintf("sdk: %s", kVersionText);
    const std::string computer =
        ComputerDescription(ReadFirstLine("/sys/class/dmi/id/sys_vendor"),
                            ReadFirstLine("/sys/class/dmi/id/product_name"),
                            ReadFirstLine("/sys/class/dmi/id/product_family"));
    if (!computer.empty())
        LogPrintf("computer: %s", computer.c_str());
    if (const std::string cpu = ProcessorName(); !cpu.empty())
        LogPrintf("cpu: %s", cpu.c_str());
    unsigned major = 0, minor = 0, patch = 0;
    utsname u{};
    // Parsing stops at the first mismatch, so "5.15.0-91-generic" gives 5, 15, 0. Parts that are
    // not read stay 0.
    if (uname(&u) == 0)
        std::sscanf(u.release, "%u.%u.%u", &major, &minor, &patch);
    LogPrintf("os: linux, %u.%u.%u", major, minor, patch);
#if defined(__x86_64__)
    LogPrintf("arch: x64");
#elif defined(__aarch64__)
    LogPrintf("arch: arm64");
#else
    LogPrintf("arch: other");
#endif
    // Reads the stored flags, so SetPrivateFlags must have run. The most detailed level wins when
    // several bits are set.
    const uint32_t f = PrivateFlags();
    if (f & Flag::VerboseLog)
        LogPrintf("log: verbose");
    else if (f & Flag::DebugLog)
        LogPrintf("log: debug");
    else if (f & Flag::ErrorLog)
        LogPrintf("log: error");
    else
        LogPrintf("log: none");
}

// The order matters: the log is opened first, then processor detection and defaults, then the
// system file, and only after that do the parts that read the result start.
void InitDll(const std::string& libraryPath)
{
    uint32_t flags = PrivateFlags();
    flags |= OpenLogBeside(libraryPath);
    LibraryTuning& tuning = MutableTuning();
    DetectProcessor(tuning);
    // Set before ApplySystemValues, which is therefore handed flags with both bits on.
    flags |= Flag::Ipp | Flag::Simd;
    const RegistryKey system = RegistryKey::AtFile(SystemSettingsPath());
    ApplySystemValues([&](const char* name) { return system.QueryDword(name); }, tuning, flags);
    // Flags are gathered in a local and stored here, ahead of LogBanner, which reads them back.
    SetPrivateFlags(flags);
    // The policy is chosen once, from the tuning value just read.
    InitCpuPolicy();
    ConnectPipeline(tuning);
    LogBanner();
    LogPrintf("cpu = %u, simd = %s, ipp = %s", tuning.processorCount,
              (flags & Flag::Simd) ? "true" : "false", (flags & Flag::Ipp) ? "true" : "false");
    // Started last, when flags, tuning, CPU policy and pipeline are in place.
    StartDeviceLayer();
}

void FiniDll()
{
    // A camera still streaming at unload would leave the CPU-usage thread
    // running inside a static object; end it before the GigE engine stops.
    // The log file stays open to the end.
    FiniCpuPolicy();
    gige::gige_fini();
}

} // namespace pelmora
