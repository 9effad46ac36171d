// Band threads: every band of every kernel runs exactly once, band 0 on the caller, across many
// kernels in quick succession and across restarts.
#include "multiimage/edf/EdfBands.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Counts the calls of each band and checks the band count every call is given.
struct Tally {
    std::array<std::atomic<int>, EdfBands::kMaxBands> calls{};
    std::atomic<int> wrongCount{0};
    std::atomic<int> band0Elsewhere{0};
    std::thread::id caller = std::this_thread::get_id();
};

void RunMany(EdfBands& bands, int wanted, int kernels, Tally& tally)
{
    auto fn = [&](int band, int n) {
        if (n != wanted)
            ++tally.wrongCount;
        if (band == 0 && std::this_thread::get_id() != tally.caller)
            ++tally.band0Elsewhere;
        ++tally.calls[size_t(band)];
    };
    for (int i = 0; i < kernels; ++i)
        bands.run(EdfTaskExpand, wanted, fn);
}

TEST(EdfBands, EveryBandRunsOncePerKernel)
{
    struct Case {
        int started;  // bands asked of start
        int count;    // bands there are afterwards
        int runWith;  // bands asked of run
        int runsWith; // bands a kernel runs on
    };
    const Case cases[] = {
        {0, 0, 2, 1}, // no helpers: the caller runs the kernel alone
        {1, 0, 2, 1}, // one band is no band
        {2, 2, 2, 2}, // the caller and one helper
        {4, 4, 4, 4}, // the caller and three helpers
        {4, 4, 2, 2}, // fewer than there are
        {2, 2, 4, 2}, // more than there are
        {9, 4, 4, 4}, // at most kMaxBands
    };
    for (const Case& c : cases) {
        EdfBands bands;
        bands.start(c.started);
        ASSERT_EQ(bands.count(), c.count) << "start(" << c.started << ")";
        Tally tally;
        constexpr int kKernels = 20000;
        RunMany(bands, c.runsWith, kKernels, tally);
        // run() clamps to the bands there are; ask with the larger figure too.
        auto fn = [&](int band, int n) {
            if (n != c.runsWith)
                ++tally.wrongCount;
            ++tally.calls[size_t(band)];
        };
        bands.run(EdfTaskExpand, c.runWith, fn);
        for (int b = 0; b < EdfBands::kMaxBands; ++b)
            EXPECT_EQ(tally.calls[size_t(b)].load(), b < c.runsWith ? kKernels + 1 : 0)
                << "band " << b << " of start(" << c.started << ")";
        EXPECT_EQ(tally.wrongCount.load(), 0);
        EXPECT_EQ(tally.band0Elsewhere.load(), 0);
    }
}

// A kernel's writes are all visible to the caller when run() returns, also after the helpers
// have slept between kernels.
TEST(EdfBands, ResultsAreCompleteWhenRunReturnsAfterIdleHelpers)
{
    EdfBands bands;
    bands.start(4);
    ASSERT_EQ(bands.count(), 4);
    std::vector<int> rows(4096, 0);
    for (int round = 1; round <= 6; ++round) {
        auto fill = [&](int band, int n) {
            for (size_t y = size_t(band); y < rows.size(); y += size_t(n))
                rows[y] = round;
        };
        bands.run(EdfTaskExpand, 4, fill);
        for (size_t y = 0; y < rows.size(); ++y)
            ASSERT_EQ(rows[y], round) << "row " << y << " round " << round;
        // Long enough for the helpers to stop polling and sleep.
        if (round % 2 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(EdfBands, RestartsAndStopsRepeatedly)
{
    EdfBands bands;
    for (int i = 0; i < 50; ++i) {
        bands.start(i % 2 == 0 ? 2 : 4);
        Tally tally;
        RunMany(bands, bands.count(), 10, tally);
        EXPECT_EQ(tally.calls[0].load(), 10);
        EXPECT_EQ(tally.calls[1].load(), 10);
        if (i % 3 == 0)
            bands.stop();
    }
    bands.stop();
    EXPECT_EQ(bands.count(), 0);
}

} // namespace
