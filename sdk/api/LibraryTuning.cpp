// LibraryTuning: rules that turn system values into tuning fields and flag bits.
#include "sdk/api/LibraryTuning.h"

#include "sdk/api/PrivateFlags.h"

#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace pelmora {
namespace {

LibraryTuning g_tuning;

uint32_t BufferCount(uint32_t v) {
    if (v < 2)
        return 2;
    return v > 1024 ? 1024 : v;
}

} // namespace

const LibraryTuning& Tuning() {
    return g_tuning;
}
LibraryTuning& MutableTuning() {
    return g_tuning;
}

void ApplySystemValues(const DwordReader& read, LibraryTuning& t, uint32_t& flags) {
    if (auto v = read("DisableSIMD"); v && *v == kHiddenSwitchValue)
        flags &= ~Flag::Simd;
    if (auto v = read("DisableIPP"); v && *v == kHiddenSwitchValue)
        flags &= ~Flag::Ipp;
    if (auto v = read("CpuPolicy"))
        t.cpuPolicy = *v > 2 ? 2 : *v;
    if (auto v = read("LogLut"); v && *v != 0)
        flags |= Flag::LutLog;
    if (auto v = read("DisableDefect"); v && *v != 0)
        t.defectCorrection = false;
    if (auto v = read("LogLevel")) {
        if (*v == 1)
            flags |= Flag::ErrorLog;
        else if (*v == 2)
            flags |= Flag::ThreadTrace | Flag::DebugLog;
        else if (*v > 2)
            flags |= Flag::ThreadTrace | Flag::VerboseLog;
    }
    if (auto v = read("SlowGrab"))
        t.slowGrab = *v;
    if (auto v = read("FrontEnd"))
        t.frontEnd = BufferCount(*v);
    if (auto v = read("BackEnd"))
        t.backEnd = BufferCount(*v);
    if (auto v = read("RealTime"))
        t.realTime = *v > 2 ? 2 : *v;
    if (auto v = read("IspGamma"); v && *v == 0)
        t.ispGamma = false;
    if (auto v = read("IspMatrix"); v && *v == 0)
        t.ispMatrix = false;
    if (auto v = read("IspWB"); v && *v == 0)
        t.ispWB = false;
    if (auto v = read("PipelineMatrix"); v && *v == 0)
        t.pipelineMatrix = false;
    if (auto v = read("PipelineWB"); v && *v == 0)
        t.pipelineWB = false;
}

void DetectProcessor(LibraryTuning& t) {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        const unsigned highest = a;
        if (highest >= 1 && __get_cpuid_count(1, 0, &a, &b, &c, &d)) {
            t.ssse3 = (c & (1u << 9)) != 0;
            t.sse41 = (c & (1u << 19)) != 0;
        }
        if (highest >= 7 && __get_cpuid_count(7, 0, &a, &b, &c, &d))
            t.avx2 = (b & (1u << 5)) != 0;
    }
    // The runtime's check also asks whether the system saves the 512-bit registers.
    __builtin_cpu_init();
    t.avx512vbmi = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
#endif
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    t.processorCount = n > 0 ? static_cast<uint32_t>(n) : 1;
}

} // namespace pelmora
