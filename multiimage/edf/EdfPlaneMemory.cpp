// Plane blocks as anonymous mappings with transparent huge pages where the kernel has them, kept
// between jobs.
//
// A fresh mapping costs a page fault and a page clearing per 2 MiB on its first write, spread
// over the band threads of the stages that write a plane first; that cost measured about as
// large as the whole rest of a 1920 x 1080 fusion. Jobs often follow one another on frames of
// one size (the same stack under another method or setting), so a finished job's blocks stay
// mapped for the next. Kept blocks are offered back to the kernel (MADV_FREE): under memory
// pressure it takes their pages without writing them anywhere, and a block whose pages were
// taken simply faults in again. A block of another size clears the kept ones, so at most one
// job's planes are held, and the engine unmaps them when it stays idle.
#include "multiimage/edf/EdfPlaneMemory.h"

#include <sys/mman.h>

#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

struct KeptMapping {
    void* mapping;
    size_t bytes;
};

struct KeptPlanes {
    std::mutex mutex;
    std::vector<KeptMapping> mappings;
};

KeptPlanes& Kept()
{
    static KeptPlanes kept;
    return kept;
}

uint8_t* AlignedStart(void* mapping)
{
    const uintptr_t aligned =
        (reinterpret_cast<uintptr_t>(mapping) + kHugePage - 1) / kHugePage * kHugePage;
    return reinterpret_cast<uint8_t*>(aligned);
}

// A kept mapping of exactly `bytes`, or nullptr; kept mappings of other sizes
// are unmapped, since the job asking works on planes of another size.
void* TakeKept(size_t bytes)
{
    {
        KeptPlanes& kept = Kept();
        const std::lock_guard lock(kept.mutex);
        for (auto it = kept.mappings.begin(); it != kept.mappings.end(); ++it) {
            if (it->bytes == bytes) {
                void* found = it->mapping;
                kept.mappings.erase(it);
                return found;
            }
        }
    }
    EdfReleaseKeptPlanes();
    return nullptr;
}

} // namespace

EdfPlaneBlock::EdfPlaneBlock(size_t bytes)
{
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePage)
        return;
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    const size_t total = rounded + kHugePage;
    if (void* kept = TakeKept(total)) {
        mapping_ = kept;
        mappingBytes_ = total;
        start_ = AlignedStart(kept);
        return;
    }
    void* p = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return;
    mapping_ = p;
    mappingBytes_ = total;
    start_ = AlignedStart(p);
#ifdef MADV_HUGEPAGE
    // Only the whole huge pages inside the block: a partly used one at its end
    // would make the kernel hold up to 2 MiB that no plane needs. Advice only.
    const size_t whole = bytes / kHugePage * kHugePage;
    if (whole != 0)
        ::madvise(start_, whole, MADV_HUGEPAGE);
#endif
}

EdfPlaneBlock::~EdfPlaneBlock()
{
    release();
}

EdfPlaneBlock::EdfPlaneBlock(EdfPlaneBlock&& other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)),
      mappingBytes_(std::exchange(other.mappingBytes_, 0)),
      start_(std::exchange(other.start_, nullptr))
{
}

EdfPlaneBlock& EdfPlaneBlock::operator=(EdfPlaneBlock&& other) noexcept
{
    if (this != &other) {
        release();
        mapping_ = std::exchange(other.mapping_, nullptr);
        mappingBytes_ = std::exchange(other.mappingBytes_, 0);
        start_ = std::exchange(other.start_, nullptr);
    }
    return *this;
}

void EdfPlaneBlock::release() noexcept
{
    if (mapping_) {
#ifdef MADV_FREE
        ::madvise(mapping_, mappingBytes_, MADV_FREE);
#endif
        try {
            KeptPlanes& kept = Kept();
            const std::lock_guard lock(kept.mutex);
            kept.mappings.push_back({mapping_, mappingBytes_});
        } catch (...) {
            ::munmap(mapping_, mappingBytes_); // no room to keep it
        }
    }
    mapping_ = nullptr;
    mappingBytes_ = 0;
    start_ = nullptr;
}

void EdfReleaseKeptPlanes()
{
    std::vector<KeptMapping> all;
    {
        KeptPlanes& kept = Kept();
        const std::lock_guard lock(kept.mutex);
        all.swap(kept.mappings);
    }
    for (const KeptMapping& m : all)
        ::munmap(m.mapping, m.bytes);
}

size_t EdfKeptPlaneBytes()
{
    KeptPlanes& kept = Kept();
    const std::lock_guard lock(kept.mutex);
    size_t bytes = 0;
    for (const KeptMapping& m : kept.mappings)
        bytes += m.bytes;
    return bytes;
}
