// Plane blocks as anonymous mappings with transparent huge pages where the kernel has them.
#include "multiimage/edf/EdfPlaneMemory.h"

#include <sys/mman.h>

#include <utility>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

} // namespace

EdfPlaneBlock::EdfPlaneBlock(size_t bytes)
{
    if (bytes == 0)
        return;
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    const size_t total = rounded + kHugePage;
    void* p = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return;
    mapping_ = p;
    mappingBytes_ = total;
    const uintptr_t aligned =
        (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) / kHugePage * kHugePage;
    start_ = reinterpret_cast<uint8_t*>(aligned);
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
    if (mapping_)
        ::munmap(mapping_, mappingBytes_);
    mapping_ = nullptr;
    mappingBytes_ = 0;
    start_ = nullptr;
}
