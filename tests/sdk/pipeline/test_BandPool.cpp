// The SDK's band pool: every band runs once, callers from several threads and from inside a band,
// threads only while a lease is held.
#include "sdk/pipeline/BandPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace pel;

TEST(BandPool, EveryBandRunsOnce)
{
    const BandPoolLease lease;
    EXPECT_GE(BandPoolThreads(), 1);
    for (int bands : {0, 1, 2, 7, 64}) {
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(bands));
        RunOnBandPool(bands, [&](int i) { ++hits[static_cast<std::size_t>(i)]; });
        for (int i = 0; i < bands; ++i) {
            ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), 1) << bands << " bands, band " << i;
        }
    }
}

// Workers that find no call for a while go to sleep, and a caller whose bands outlast its own
// look for them blocks: calls after idle gaps, with bands slower than both, still finish with
// every band run once.
TEST(BandPool, CallsAfterIdleGapsAndSlowBandsFinish)
{
    const BandPoolLease lease;
    const int bands = std::max(2, 2 * BandPoolThreads());
    for (int round = 0; round < 20; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::vector<std::atomic<int>> hits(static_cast<std::size_t>(bands));
        RunOnBandPool(bands, [&](int i) {
            if (i % 2 == 1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ++hits[static_cast<std::size_t>(i)];
        });
        for (int i = 0; i < bands; ++i) {
            ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), 1)
                << "round " << round << ", band " << i;
        }
    }
}

// Several pipelines hand frames to the pool at once, and a band may itself split its work:
// every call returns with all of its own bands done.
TEST(BandPool, ConcurrentAndNestedCallsFinish)
{
    const BandPoolLease lease;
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

// Without a lease the pool holds no threads and a call runs every band on its caller; the
// last lease to go joins the workers.
TEST(BandPool, ThreadsLiveWhileALeaseIsHeld)
{
    EXPECT_EQ(BandPoolThreads(), 1);
    {
        const BandPoolLease first;
        const int running = BandPoolThreads();
        {
            const BandPoolLease second;
            EXPECT_EQ(BandPoolThreads(), running);
        }
        EXPECT_EQ(BandPoolThreads(), running);
    }
    EXPECT_EQ(BandPoolThreads(), 1);
    const auto caller = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    RunOnBandPool(8, [&](int) {
        if (std::this_thread::get_id() != caller) {
            ++elsewhere;
        }
    });
    EXPECT_EQ(elsewhere.load(), 0);
}
