// The SDK's band pool: every band runs once, callers from several threads and from inside a band.
#include "sdk/pipeline/BandPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace pel;

TEST(BandPool, EveryBandRunsOnce)
{
    EXPECT_GE(BandPoolThreads(), 1);
    for (int bands : {0, 1, 2, 7, 64}) {
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(bands));
        RunOnBandPool(bands, [&](int i) { ++hits[static_cast<std::size_t>(i)]; });
        for (int i = 0; i < bands; ++i) {
            ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), 1) << bands << " bands, band " << i;
        }
    }
}

// Several pipelines hand frames to the pool at once, and a band may itself split its work:
// every call returns with all of its own bands done.
TEST(BandPool, ConcurrentAndNestedCallsFinish)
{
    constexpr int kCallers = 4, kBands = 16, kInner = 5, kRounds = 50;
    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                std::vector<std::atomic<int>> inner(kBands * kInner);
                RunOnBandPool(kBands, [&](int i) {
                    RunOnBandPool(
                        kInner, [&](int k) { ++inner[static_cast<std::size_t>(i * kInner + k)]; });
                });
                for (auto& v : inner) {
                    if (v.load() != 1) {
                        ++wrong;
                    }
                }
            }
        });
    }
    for (std::thread& t : callers) {
        t.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}
