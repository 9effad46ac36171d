// ScratchBuffer: buffers lent from the shared store hold what was asked and never overlap a
// buffer still in use, also when taken back from the store and when threads lend at once.
#include "imageops/ScratchBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Fills every live buffer with its own byte, then checks each still holds only its byte.
void ExpectApart(std::vector<std::unique_ptr<ScratchBuffer>>& live,
                 const std::vector<int64_t>& sizes)
{
    for (size_t i = 0; i < live.size(); ++i)
        std::memset(live[i]->Data(), int(i + 1), size_t(sizes[i]));
    for (size_t i = 0; i < live.size(); ++i) {
        const uint8_t* d = live[i]->Data();
        EXPECT_TRUE(std::all_of(d, d + sizes[i], [&](uint8_t v) { return v == uint8_t(i + 1); }))
            << "buffer " << i << " of " << sizes[i] << " bytes";
    }
}

} // namespace

TEST(ScratchBuffer, LentBuffersHoldTheirSizeAndNeverOverlap)
{
    // Sizes that fit inside one another in both orders, so the second round takes the first
    // round's buffers back from the store, a smaller request finding a larger one.
    const std::vector<int64_t> sizes = {12000, 24000, 4000, 36000, 1, 24000, 65536};
    const std::vector<int64_t> reversed(sizes.rbegin(), sizes.rend());
    for (const auto* round : {&sizes, &reversed, &sizes}) {
        std::vector<std::unique_ptr<ScratchBuffer>> live;
        for (int64_t n : *round) {
            live.push_back(std::make_unique<ScratchBuffer>());
            ASSERT_TRUE(live.back()->Allocate(n));
        }
        ExpectApart(live, *round);
    }
    // Growing a buffer in place gives one of the new size.
    ScratchBuffer grown;
    ASSERT_TRUE(grown.Allocate(100));
    ASSERT_TRUE(grown.Allocate(200000));
    std::memset(grown.Data(), 7, 200000);
    EXPECT_EQ(grown.Data()[199999], 7);
    EXPECT_FALSE(grown.Allocate(-1));
}

TEST(ScratchBuffer, ThreadsLendingAtOnceKeepTheirOwnBytes)
{
    std::vector<std::thread> threads;
    std::vector<int> faults(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &faults] {
            uint32_t seed = uint32_t(t) * 7919u + 1;
            for (int k = 0; k < 300; ++k) {
                seed = seed * 1664525u + 1013904223u;
                const int64_t n = 1 + int64_t(seed >> 20) % 50000;
                ScratchBuffer b;
                if (!b.Allocate(n)) {
                    ++faults[size_t(t)];
                    continue;
                }
                std::memset(b.Data(), t + 1, size_t(n));
                std::this_thread::yield();
                if (!std::all_of(b.Data(), b.Data() + n, [&](uint8_t v) { return v == t + 1; }))
                    ++faults[size_t(t)];
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(faults, std::vector<int>(8, 0));
}
