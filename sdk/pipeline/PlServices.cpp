// Library-wide flag word, CPU features, switches and trace sink used by the pipeline.
#include "sdk/pipeline/PlServices.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace pel {
namespace {

std::atomic<uint32_t> g_privateFlags{kFlagIpp | kFlagSimd};
std::atomic<LogSink> g_logSink{nullptr};

CpuFeatures& Features()
{
    static CpuFeatures features = DetectCpuFeatures();
    return features;
}

} // namespace

// The runtime's checks also ask whether the system saves the wide registers: a processor
// bit alone would pick 256-bit kernels under a system that never enabled them.
CpuFeatures DetectCpuFeatures()
{
    CpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    f.ssse3 = __builtin_cpu_supports("ssse3");
    f.sse41 = __builtin_cpu_supports("sse4.1");
    f.avx2 = __builtin_cpu_supports("avx2");
    f.avx512vbmi = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
#endif
    return f;
}

uint32_t PrivateFlags()
{
    return g_privateFlags.load(std::memory_order_relaxed);
}

void SetPrivateFlags(uint32_t value, uint32_t mask)
{
    uint32_t old = g_privateFlags.load();
    while (!g_privateFlags.compare_exchange_weak(old, (old & ~mask) | (value & mask))) {
    }
}

const CpuFeatures& GetCpuFeatures()
{
    return Features();
}
void OverrideCpuFeatures(const CpuFeatures& features)
{
    Features() = features;
}

PipelineSwitches& GetPipelineSwitches()
{
    static PipelineSwitches switches;
    return switches;
}

void SetLogSink(LogSink sink)
{
    g_logSink.store(sink);
}

void LogPrintf(const char* format, ...)
{
    const LogSink sink = g_logSink.load();
    if (sink == nullptr) {
        return;
    }
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    sink(line);
}

} // namespace pel
