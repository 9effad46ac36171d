// LibraryTuning: library-wide tuning values fixed at load from the system settings.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace pelmora {

// The value that the hidden switches of the SDK and of the application compare with.
constexpr uint32_t kHiddenSwitchValue = 0x5A3C91;

struct LibraryTuning {
    uint32_t cpuPolicy = 1;         // 0 none, 1 power scheme, 2 CPU-usage thread
    uint32_t slowGrab = 0xFFFFFFFF; // delay before each frame read in ms; all ones: none
    uint32_t frontEnd = 4;
    uint32_t backEnd = 3;
    uint32_t realTime = 0;
    bool defectCorrection = true;
    bool ispGamma = true;
    bool ispMatrix = true;
    bool ispWB = true;
    bool pipelineMatrix = true;
    bool pipelineWB = true;
    uint32_t processorCount = 0;
    bool ssse3 = false;
    bool sse41 = false;
    bool avx2 = false;
    bool avx512vbmi = false; // with AVX-512 BW and the system saving the 512-bit state
};

// Written only while the library loads; read afterwards without a lock.
const LibraryTuning& Tuning();
LibraryTuning& MutableTuning();

// Reads one DWORD system value by name; nothing when absent or not a 4-byte DWORD.
using DwordReader = std::function<std::optional<uint32_t>(const char* name)>;

// Reads the system values in their fixed order and applies each one's rule to
// the tuning record and the flag word.
void ApplySystemValues(const DwordReader& read, LibraryTuning& tuning, uint32_t& flags);

// Processor features and count of the running machine.
void DetectProcessor(LibraryTuning& tuning);

} // namespace pelmora
