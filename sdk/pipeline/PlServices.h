// Library-wide flags, switches and the trace sink that the pipeline reads from the SDK layer.
#pragma once

#include <cstdint>

namespace pel {

// Bits of the library flag word that the pipeline tests.
constexpr uint32_t kFlagErrorLog = 0x100;
constexpr uint32_t kFlagDebugLog = 0x200;
constexpr uint32_t kFlagLutLog = 0x1000;
constexpr uint32_t kFlagIpp = 0x2000;
constexpr uint32_t kFlagSimd = 0x4000;
constexpr uint32_t kFlagVerboseLog = 0x8000;
constexpr uint32_t kFlagExtraTrace = 0x10000;
constexpr uint32_t kFlagTraceAny = kFlagDebugLog | kFlagVerboseLog;

// The flag word; IPP and vector bits are on from library load.
uint32_t PrivateFlags();
void SetPrivateFlags(uint32_t value, uint32_t mask);
inline bool TraceOn()
{
    return (PrivateFlags() & kFlagTraceAny) != 0;
}

// Processor features, sampled once; tests may override them.
struct CpuFeatures {
    bool ssse3 = false;
    bool sse41 = false;
    bool avx2 = false;
    bool avx512vbmi = false; // with AVX-512 BW and the system saving the 512-bit state
};
// What the processor and the system offer, asked anew (GetCpuFeatures keeps one answer).
CpuFeatures DetectCpuFeatures();
const CpuFeatures& GetCpuFeatures();
void OverrideCpuFeatures(const CpuFeatures& features);

// On/off switches set once at library load (all on by default).
struct PipelineSwitches {
    bool defectCorrection = true;
    bool pipelineMatrix = true;
    bool pipelineWB = true;
    bool ispGamma = true;
    bool ispMatrix = true;
    bool ispWB = true;
};
PipelineSwitches& GetPipelineSwitches();

// Trace lines go through a sink that the SDK layer installs; without one they vanish.
using LogSink = void (*)(const char* line);
void SetLogSink(LogSink sink);
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace pel
