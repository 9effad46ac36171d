// LibraryTuning: rules that turn system values into tuning fields and flag bits.
#include "sdk/api/LibraryTuning.h"

#include "sdk/api/PrivateFlags.h"
#include "sdk/pipeline/PlServices.h"

#include <unistd.h>

namespace pelmora {
namespace {

// Holds the single process-wide tuning record and fills it from named system values, handed in
// through a reader callback, and from the processor itself. A value ends up as a field of the
// record or as a bit in the caller's flag word, and an absent one leaves the default alone.
// Nothing here locks, so filling must be over before other threads read.
LibraryTuning g_tuning;

// Clamps to 2 through 1024: 0 gives 2, 5000 gives 1024.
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
    // Only the exact switch value clears the bit; a plain 1 changes nothing.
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
        // Bits are only added, so level 0 does not undo logging that is already on.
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
    const pel::CpuFeatures f = pel::DetectCpuFeatures();
    t.ssse3 = f.ssse3;
    t.sse41 = f.sse41;
    t.avx2 = f.avx2;
    t.avx512vbmi = f.avx512vbmi;
    const long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, so the count is at least 1.
    t.processorCount = n > 0 ? static_cast<uint32_t>(n) : 1;
}

} // namespace pelmora
