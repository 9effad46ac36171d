// Large image blocks are written whole soon after they are made. With 4 KiB pages the first
// write faults once per page, and on a virtual machine a fault costs tens of microseconds: a
// 68 MB rotation output spent longer faulting in than being computed. Large blocks are aligned
// to 2 MiB and ask for 2 MiB pages, one fault each. (Advising only the whole pages inside an
// unaligned block leaves up to 4 MiB at its ends in small pages, which measured about twice
// the time of the aligned block.) The advice is a hint: where the kernel has no large pages,
// or refuses, the block works as before.
#include "image/ImageMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr size_t kLargePage = size_t(2) << 20;
// Blocks from this size on ask for large pages.
constexpr size_t kLargePageBlockBytes = size_t(4) << 20;

void* AllocateLarge(size_t bytes)
{
    if (bytes > std::numeric_limits<size_t>::max() - kLargePage)
        return nullptr;
    const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* block = std::aligned_alloc(kLargePage, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (block)
        madvise(block, rounded, MADV_HUGEPAGE);
#endif
    return block;
}

} // namespace

void* AllocateImageMemory(size_t bytes)
{
    return bytes < kLargePageBlockBytes ? std::malloc(bytes) : AllocateLarge(bytes);
}

void* AllocateZeroedImageMemory(size_t bytes)
{
    if (bytes < kLargePageBlockBytes)
        return std::calloc(1, bytes);
    // The clearing write is also what faults the pages in, now 2 MiB at a time; it measured
    // faster than calloc's untouched pages faulted in 4 KiB at a time by the first user.
    void* block = AllocateLarge(bytes);
    if (block)
        std::memset(block, 0, bytes);
    return block;
}
