// The streaming road allocates nothing per frame: buffers and transfers are pooled when the device
// opens.
#include "EmulatedRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> g_allocations{0};
}

// Every allocation of the program is counted, on every thread.
void* operator new(size_t n)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

using namespace pelmora;
using namespace pelmora::testing_rig;

TEST(StreamingAllocations, NoneOncePooled)
{
    for (const char* letter : {"G", "E", "D"}) {
        EmulatedRig rig(letter);
        auto m = rig.Open(0);
        ASSERT_TRUE(m);
        ASSERT_EQ(StartLikeTheCameraObject(*m, 0), HrOk);
        std::vector<uint8_t> buffer(m->Profile().largestFrameBuffer);
        GrabbedFrame f;
        // The first frame draws the picture; after it the stream is steady.
        ASSERT_EQ(m->GrabOneFrame(buffer.data(), buffer.size(), nullptr, 0, &f), 1);
        const uint64_t before = g_allocations.load();
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(m->GrabOneFrame(buffer.data(), buffer.size(), nullptr, 0, &f), 1);
        EXPECT_EQ(g_allocations.load() - before, 0u) << letter;
    }
}
