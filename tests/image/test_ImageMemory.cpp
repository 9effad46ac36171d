// Large image blocks ask the kernel for large pages and stay plain malloc memory; zeroed
// blocks are zero.
#include "image/ImageMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct FreeBlock {
    void operator()(void* p) const noexcept { std::free(p); }
};
using Block = std::unique_ptr<void, FreeBlock>;

// The VmFlags line of the mapping that holds address, from /proc/self/smaps.
std::string FlagsOfMapping(const void* address)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    const auto a = uintptr_t(address);
    while (std::getline(smaps, line)) {
        // A mapping's first line starts "lo-hi perms"; its attribute lines do not parse so.
        unsigned long lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &lo, &hi) == 2) {
            inside = a >= lo && a < hi;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

bool KernelOffersLargePages()
{
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string s;
    std::getline(f, s);
    return s.find("[never]") == std::string::npos && !s.empty();
}

} // namespace

TEST(ImageMemory, LargeBlocksAskForLargePages)
{
    if (!KernelOffersLargePages())
        GTEST_SKIP() << "the kernel has no transparent large pages";
    const size_t large = size_t(24) << 20;
    for (const bool zeroed : {false, true}) {
        SCOPED_TRACE(zeroed ? "zeroed" : "plain");
        Block block(zeroed ? AllocateZeroedImageMemory(large) : AllocateImageMemory(large));
        ASSERT_NE(block, nullptr);
        auto* bytes = static_cast<uint8_t*>(block.get());
        EXPECT_NE(FlagsOfMapping(bytes + large / 2).find(" hg"), std::string::npos)
            << FlagsOfMapping(bytes + large / 2);
        std::memset(bytes, 0x5A, large); // every byte is the caller's
        EXPECT_EQ(bytes[large - 1], 0x5A);
    }
}

TEST(ImageMemory, ZeroedBlocksAreZeroEvenWhenTheHeapReusesMemory)
{
    // Dirty blocks first, so the allocator has written memory to hand back.
    for (const size_t bytes : {size_t(64) << 10, size_t(6) << 20, size_t(40) << 20}) {
        SCOPED_TRACE(bytes);
        {
            Block dirty(AllocateImageMemory(bytes));
            ASSERT_NE(dirty, nullptr);
            std::memset(dirty.get(), 0xFF, bytes);
        }
        Block block(AllocateZeroedImageMemory(bytes));
        ASSERT_NE(block, nullptr);
        const auto* p = static_cast<const uint8_t*>(block.get());
        size_t nonZero = 0;
        for (size_t i = 0; i < bytes; ++i)
            nonZero += p[i] != 0;
        EXPECT_EQ(nonZero, 0u);
    }
}
