// Suspended worker threads: nothing runs before Resume, the end is reported once, and the
// owner may be released by the worker itself.
#include "multiimage/ProcessContextBase.h"
#include "platform/win/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

TEST(WorkerThread, RunsOnlyAfterResumeAndReportsItsEnd)
{
    std::atomic<int> ran{0}, finished{0};
    WorkerThread thread;
    ASSERT_TRUE(thread.CreateSuspended([&] { ++ran; }));
    EXPECT_FALSE(thread.CreateSuspended([] {})); // one thread per object
    thread.OnFinished([&] { ++finished; });
    EXPECT_FALSE(thread.WaitFor(50ms));
    EXPECT_EQ(ran, 0);
    thread.Resume();
    ASSERT_TRUE(thread.WaitFor(5s));
    thread.Join();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(finished, 1);
    // Asking after the end answers at once, on the asking thread.
    thread.OnFinished([&] { ++finished; });
    EXPECT_EQ(finished, 2);
}

TEST(WorkerThread, ANeverResumedThreadEndsWithoutRunning)
{
    std::atomic<int> ran{0};
    {
        WorkerThread thread;
        ASSERT_TRUE(thread.CreateSuspended([&] { ++ran; }));
    }
    EXPECT_EQ(ran, 0);
}

namespace {

struct Context : ProcessContextBase {
    explicit Context(std::atomic<bool>* destroyed) : destroyed(destroyed) {}
    ~Context() override { *destroyed = true; }
    std::atomic<bool>* destroyed;
};

} // namespace

TEST(WorkerThread, TheWorkerMayDropTheLastReferenceToItsOwnContext)
{
    std::atomic<bool> destroyed{false};
    auto* context = new Context(&destroyed);
    {
        usys_ref<ProcessContextBase> caller(context);
        usys_ref<ProcessContextBase> worker(context);
        ASSERT_TRUE(context->thread.CreateSuspended([worker]() mutable { worker = {}; }));
        context->thread.Resume();
        ASSERT_TRUE(context->thread.WaitFor(5s));
    } // the caller's reference goes after the worker's: destroyed here, joined
    EXPECT_TRUE(destroyed);

    std::atomic<bool> destroyed2{false};
    auto* second = new Context(&destroyed2);
    {
        usys_ref<ProcessContextBase> worker(second);
        ASSERT_TRUE(second->thread.CreateSuspended([worker]() mutable { worker = {}; }));
        worker = {}; // only the thread's function holds it now
        second->thread.Resume();
    }
    for (int i = 0; i < 500 && !destroyed2; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(destroyed2); // destroyed on its own thread, which detached itself
}
