// The EDF job service: one job at a time, progress and final calls, cancel, shutdown, blocking
// submits.
#include "EdfTestSupport.h"

#include "multiimage/edf/EdfEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Drives the job service through its public calls: submitting frame jobs, waiting for progress,
// cancelling and shutting down. The fixture starts the engine before its tests and shuts it down
// afterwards, while the lifecycle test does both itself. Long jobs repeat two small frames, and a
// test waits for a progress mark before it cancels, so that the job is known to have started. The
// outcome is read from a JobLog, whose mutex is taken wherever the job may still be adding calls.
class EdfEngineTest : public ::testing::Test {
protected:
    void SetUp() override { EdfEngineStart(); }
    void TearDown() override { EdfEngineShutdown(); }
};

// Two frames of one size, and a long job made of them: items may repeat a frame.
struct LongJob {
    // The items are raw pointers into a and b, and the job writes into output, so this object has
    // to outlive the job's final call.
    Frame24 a, b;
    std::vector<const uint8_t*> items;
    std::vector<uint8_t> output;
    LongJob(int w, int h, size_t count)
        : a(ToFrame24(MakeSharpImage(w, h, 1))), b(ToFrame24(MakeSharpImage(w, h, 2))),
          output(size_t(EdfStride24(w) * h))
    {
        // Even items take a and odd items b, so 400 items need the pixels of only two frames.
        for (size_t i = 0; i < count; ++i)
            items.push_back(i % 2 ? b.data() : a.data());
    }
    bool submit(JobLog& log, int32_t method = EdfMethodSelection)
    {
        return EdfSubmitFrameJob(items.data(), items.size(), a.width, a.height, method,
                                 EdfDefaultPyramidParams, output.data(), JobCallback, Cookie(log));
    }
};

// Waits until the job has reported at least `percent`.
bool WaitForProgress(JobLog& log, int32_t percent)
{
    // The predicate searches the calls logged so far, so a mark that was passed before this wait
    // began still counts.
    std::unique_lock lock(log.mutex);
    return log.cv.wait_for(lock, std::chrono::seconds(60), [&] {
        // A progress call has argument 0 and its percentage as the code; a later, higher
        // percentage also satisfies the wait.
        for (size_t i = 0; i < log.codes.size(); ++i)
            if (log.args[i] == 0 && log.codes[i] >= percent && log.codes[i] <= 100)
                return true;
        // A job that has ended also ends the wait, so true does not prove that the percentage was
        // reached. Only the 60 second limit gives false.
        return log.done;
    });
}

struct ProgressCase {
    const char* name;
    int32_t method;
    EdfParams params;
};

TEST_F(EdfEngineTest, ProgressRisesToHundredThenTheResultComes)
{
    const std::vector<cv::Mat> frames = {MakeSharpImage(96, 64, 1), MakeSharpImage(96, 64, 2),
                                         MakeSharpImage(96, 64, 3), MakeSharpImage(96, 64, 4)};
    const ProgressCase cases[] = {
        {"selection", EdfMethodSelection, EdfDefaultPyramidParams},
        {"selection aligned", EdfMethodWord(EdfMethodSelection, 1), EdfDefaultPyramidParams},
        {"pyramid", EdfMethodPyramid, EdfDefaultPyramidParams},
        {"pyramid stack", EdfMethodPyramidStack, EdfDefaultStackParams},
        {"focus measure", EdfMethodFocusMeasure, EdfParams{{0, 0, 0, 0, 0, 0}}},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.name);
        JobLog log;
        ASSERT_FALSE(RunFramesJob(frames, c.method, c.params, log).empty()) << log.final;
        const std::vector<int32_t> progress = log.progress();
        ASSERT_FALSE(progress.empty());
        // Equal neighbours pass, so a percentage may be reported twice, but a drop fails.
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_EQ(progress.back(), 100);
        // The final call comes last and passes the output with the frame size.
        EXPECT_EQ(log.codes.back(), EdfCodeDone);
        EXPECT_NE(log.args.back(), 0);
        EXPECT_EQ(log.width, 96);
        EXPECT_EQ(log.height, 64);
        // The pyramid family reports every frame it has copied in, in order.
        std::vector<intptr_t> loaded;
        for (size_t i = 0; i < log.codes.size(); ++i)
            if (log.codes[i] == EdfCodeFrameLoaded)
                loaded.push_back(log.args[i]);
        if (c.method == EdfMethodFocusMeasure)
            EXPECT_TRUE(loaded.empty());
        else
            EXPECT_EQ(loaded, (std::vector<intptr_t>{0, 1, 2, 3}));
    }
}

TEST_F(EdfEngineTest, CancelStopsTheRunningJobWhichReportsCancelled)
{
    // The job must be long enough to be still running when the cancel arrives. Otherwise it would
    // end with its normal result and the checks for the cancelled code would fail.
    LongJob job(320, 240, 400);
    JobLog log;
    ASSERT_TRUE(job.submit(log));
    ASSERT_TRUE(WaitForProgress(log, 20));
    EdfEngineCancel(); // returns when the job has ended
    {
        const std::lock_guard lock(log.mutex);
        EXPECT_TRUE(log.done);
        EXPECT_EQ(log.final, EdfErrCancelled);
        EXPECT_EQ(log.codes.back(), EdfErrCancelled);
    }
    // The engine takes the next job as usual.
    JobLog next;
    const std::vector<cv::Mat> frames = {MakeSharpImage(64, 48, 5), MakeSharpImage(64, 48, 6)};
    EXPECT_FALSE(RunFramesJob(frames, EdfMethodSelection, EdfDefaultPyramidParams, next).empty());
}

// With no job to wait for, a cancel must return at once, and it must not leave a request behind
// that would stop the next job.
TEST_F(EdfEngineTest, CancelWhileIdleReturnsAndLaterJobsRun)
{
    EdfEngineCancel();
    EdfEngineCancel();
    JobLog log;
    const std::vector<cv::Mat> frames = {MakeSharpImage(64, 48, 5), MakeSharpImage(64, 48, 6)};
    EXPECT_FALSE(RunFramesJob(frames, EdfMethodPyramid, EdfDefaultPyramidParams, log).empty());
    EXPECT_EQ(log.final, 0);
}

TEST_F(EdfEngineTest, SubmitWhileAJobRunsWaitsUntilItHasEnded)
{
    LongJob first(320, 240, 400);
    JobLog firstLog;
    ASSERT_TRUE(first.submit(firstLog));
    ASSERT_TRUE(WaitForProgress(firstLog, 20));

    // When the second submit returns, the first job must have made its final call.
    std::atomic<bool> firstEndedBeforeSubmitReturned{false};
    LongJob second(64, 48, 2);
    JobLog secondLog;
    // The second submit blocks while the first job runs, so it needs its own thread; this one has
    // to stay free to cancel.
    std::thread submitter([&] {
        second.submit(secondLog);
        // The flag is read once, without waiting: a first job that is still unfinished here shows
        // that the submit returned too early.
        const std::lock_guard lock(firstLog.mutex);
        firstEndedBeforeSubmitReturned = firstLog.done;
    });
    EdfEngineCancel(); // ends the first job early; the submitter is let in after it
    submitter.join();
    EXPECT_EQ(firstLog.final, EdfErrCancelled);
    EXPECT_TRUE(firstEndedBeforeSubmitReturned.load());
    // The job has to end before second and secondLog go out of scope, because it uses both.
    ASSERT_TRUE(secondLog.wait());
    EXPECT_EQ(secondLog.final, 0);
}

TEST(EdfEngineLifecycle, ShutdownWhileAJobRunsCancelsItAndEndsTheWorker)
{
    EdfEngineStart();
    LongJob job(320, 240, 400);
    JobLog log;
    ASSERT_TRUE(job.submit(log));
    ASSERT_TRUE(WaitForProgress(log, 20));
    EdfEngineShutdown();
    EXPECT_FALSE(EdfEngineRunning());
    // No lock is taken, as the worker has ended and nothing else writes the log.
    EXPECT_TRUE(log.done);
    EXPECT_EQ(log.final, EdfErrCancelled);
    // Without a worker nothing is taken; a new start serves again.
    JobLog refused;
    EXPECT_FALSE(job.submit(refused));
    EdfEngineStart();
    LongJob small(64, 48, 2);
    JobLog again;
    ASSERT_TRUE(small.submit(again));
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(again.final, 0);
    EdfEngineShutdown();
}

TEST_F(EdfEngineTest, SubmitRefusesJobsItCannotRun)
{
    LongJob job(64, 48, 2);
    JobLog log;
    EXPECT_FALSE(EdfSubmitFrameJob(job.items.data(), 0, 64, 48, 0, EdfDefaultPyramidParams,
                                   job.output.data(), JobCallback, Cookie(log)));
    // The array holds two pointers only, so the count has to be refused before the items are read.
    EXPECT_FALSE(EdfSubmitFrameJob(job.items.data(), EdfMaxItems + 1, 64, 48, 0,
                                   EdfDefaultPyramidParams, job.output.data(), JobCallback,
                                   Cookie(log)));
    EXPECT_FALSE(EdfSubmitFrameJob(job.items.data(), 2, 64, 48, 0, EdfDefaultPyramidParams,
                                   job.output.data(), nullptr, 0));
    const char16_t* names[] = {u"a.png", nullptr};
    EXPECT_FALSE(EdfSubmitFileJob(names, 2, 0, EdfDefaultPyramidParams, JobCallback, Cookie(log)));
    // A refusal shows in the return value alone; the callback is not called, not even with an
    // error code.
    EXPECT_TRUE(log.codes.empty());
}

} // namespace
