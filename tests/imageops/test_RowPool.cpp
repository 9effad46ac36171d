// The program's row pool: every part runs once, callers from several threads and from inside a
// part, and streams of calls so short that the parts are gone before a woken worker looks.
#include "imageops/RowPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(RowPool, EveryPartRunsOnce)
{
    EXPECT_GE(RowPoolThreads(), 1);
    for (int parts : {0, 1, 2, 7, 64}) {
        std::vector<std::atomic<int>> hits(static_cast<size_t>(parts));
        RunRowParts(parts, [&](int i) { ++hits[static_cast<size_t>(i)]; });
        for (int i = 0; i < parts; ++i)
            ASSERT_EQ(hits[static_cast<size_t>(i)].load(), 1) << parts << " parts, part " << i;
    }
}

// A worker woken for a call whose parts the caller has already claimed finds nothing to do and
// must go back to waiting rather than work on a job that is not there.
TEST(RowPool, EmptyCallsBackToBack)
{
    const int parts = std::max(2, RowPoolThreads());
    std::atomic<int> ran{0};
    constexpr int kCalls = 20000;
    for (int c = 0; c < kCalls; ++c)
        RunRowParts(parts, [&](int) { ran.fetch_add(1, std::memory_order_relaxed); });
    EXPECT_EQ(ran.load(), kCalls * parts);
}

// Several threads call at once, and a part may itself split its work: every call returns with
// all of its own parts done.
TEST(RowPool, ConcurrentAndNestedCallsFinish)
{
    constexpr int kCallers = 4, kParts = 16, kInner = 5, kRounds = 50;
    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                std::vector<std::atomic<int>> inner(kParts * kInner);
                RunRowParts(kParts, [&](int i) {
                    RunRowParts(kInner,
                                [&](int k) { ++inner[static_cast<size_t>(i * kInner + k)]; });
                });
                for (auto& v : inner) {
                    if (v.load() != 1)
                        ++wrong;
                }
            }
        });
    }
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Workers that find no call for a while go to sleep, and a caller whose parts outlast its own
// look for them blocks: calls after idle gaps, with parts slower than both, still finish with
// every part run once.
TEST(RowPool, CallsAfterIdleGapsAndSlowPartsFinish)
{
    const int parts = std::max(2, 2 * RowPoolThreads());
    for (int round = 0; round < 20; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::vector<std::atomic<int>> hits(static_cast<size_t>(parts));
        RunRowParts(parts, [&](int i) {
            if (i % 2 == 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++hits[static_cast<size_t>(i)];
        });
        for (int i = 0; i < parts; ++i)
            ASSERT_EQ(hits[static_cast<size_t>(i)].load(), 1) << "round " << round << ", part " << i;
    }
}
