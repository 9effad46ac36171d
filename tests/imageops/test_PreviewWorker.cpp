// The live previews' worker: the newest job wins, outcomes of overtaken jobs are dropped, and
// the ready call comes only for an outcome that can be taken.
#include "imageops/PreviewWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A gate a job waits at until the test opens it (with a deadline).
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    void Open()
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, 5s, [this] { return open; });
    }
};

// A job that records its mark; with gates, it says when it started and waits to be let on.
PreviewWorker::Job Marked(int mark, std::vector<int>& ran, std::mutex& m, Gate* gate = nullptr,
                          Gate* started = nullptr)
{
    return [mark, &ran, &m, gate, started](const std::function<bool()>&, PackedDibPtr) {
        if (started)
            started->Open();
        if (gate)
            gate->Wait();
        std::lock_guard<std::mutex> lock(m);
        ran.push_back(mark);
        PreviewOutcome out;
        out.status = mark;
        return out;
    };
}

} // namespace

TEST(PreviewWorker, NewestJobWinsAndOvertakenOutcomesAreDropped)
{
    std::atomic<int> ready{0};
    PreviewWorker worker([&] { ++ready; });
    std::vector<int> ran;
    std::mutex m;
    Gate gate, started;
    // Job 1 runs and waits; 2 and 3 are asked for meanwhile: 2 is dropped before it starts.
    const uint64_t first = worker.Submit(Marked(1, ran, m, &gate, &started));
    ASSERT_TRUE(started.Wait());
    worker.Submit(Marked(2, ran, m));
    const uint64_t third = worker.Submit(Marked(3, ran, m));
    EXPECT_GT(third, first);
    EXPECT_TRUE(worker.Busy());
    gate.Open();
    worker.WaitIdle();
    {
        std::lock_guard<std::mutex> lock(m);
        EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    }
    // Only the newest outcome is there, and only once; job 1's went unannounced.
    EXPECT_EQ(ready.load(), 1);
    std::optional<PreviewOutcome> out = worker.Take();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->status, 3);
    EXPECT_EQ(out->generation, third);
    EXPECT_FALSE(worker.Take());
    EXPECT_FALSE(worker.Busy());
}

TEST(PreviewWorker, CancelDropsWhatWasAskedForAndWhatIsRunning)
{
    std::atomic<int> ready{0};
    PreviewWorker worker([&] { ++ready; });
    std::vector<int> ran;
    std::mutex m;
    Gate gate, started;
    worker.Submit(Marked(1, ran, m, &gate, &started));
    ASSERT_TRUE(started.Wait());
    worker.Submit(Marked(2, ran, m));
    worker.Cancel();
    gate.Open();
    worker.WaitIdle();
    EXPECT_EQ(ready.load(), 0);
    EXPECT_FALSE(worker.Take());
    // A job asked for after the cancel runs as usual.
    worker.Submit(Marked(4, ran, m));
    worker.WaitIdle();
    ASSERT_TRUE(worker.Take());
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(ran, (std::vector<int>{1, 4}));
}

TEST(PreviewWorker, AJobLearnsWhenItIsOvertaken)
{
    PreviewWorker worker(nullptr);
    Gate started, gate;
    std::atomic<bool> sawStale{false};
    worker.Submit([&](const std::function<bool()>& stale, PackedDibPtr) {
        const bool before = stale();
        started.Open();
        gate.Wait();
        sawStale = !before && stale();
        return PreviewOutcome{};
    });
    ASSERT_TRUE(started.Wait());
    worker.Submit([](const std::function<bool()>&, PackedDibPtr) { return PreviewOutcome{}; });
    gate.Open();
    worker.WaitIdle();
    EXPECT_TRUE(sawStale.load());
}

TEST(PreviewWorker, StopEndsTheThreadAndIgnoresLaterJobs)
{
    std::vector<int> ran;
    std::mutex m;
    auto worker = std::make_unique<PreviewWorker>(nullptr);
    worker->Submit(Marked(1, ran, m));
    worker->Stop();
    worker->Submit(Marked(2, ran, m));
    worker->WaitIdle(); // returns at once: the thread is gone
    worker.reset();     // and a second stop in the destructor is harmless
    std::lock_guard<std::mutex> lock(m);
    EXPECT_LE(ran.size(), 1u);
}

TEST(PreviewWorker, JobsFillTheBlocksOfEarlierOutcomes)
{
    PreviewWorker worker(nullptr);
    const int64_t bytes = DibTotalSize(AllocateDib(16, 16, 24).get());
    std::vector<const PackedDib*> got;
    std::mutex m;
    auto job = [&](const std::function<bool()>&, PackedDibPtr spare) {
        PreviewOutcome out;
        {
            std::lock_guard<std::mutex> lock(m);
            got.push_back(spare.get());
        }
        out.image = spare ? std::move(spare) : AllocateDib(16, 16, 24);
        return out;
    };
    worker.Submit(job, bytes);
    worker.WaitIdle();
    std::optional<PreviewOutcome> first = worker.Take();
    ASSERT_TRUE(first && first->image);
    const PackedDib* block = first->image.get();
    // The block shown before is handed back when the next preview replaces it.
    worker.Recycle(std::move(first->image));
    worker.Submit(job, bytes);
    worker.WaitIdle();
    // A block of another size is not handed out.
    worker.Submit(job, bytes + 4);
    worker.WaitIdle();
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(got, (std::vector<const PackedDib*>{nullptr, block, nullptr}));
}
