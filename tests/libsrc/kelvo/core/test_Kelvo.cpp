// Reference counting across threads, reactor posting order and wake-ups, trace lines.
#include "libsrc/kelvo/core/usys_reactor.h"
#include "libsrc/kelvo/core/usys_trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The destructor adds to a counter that belongs to the test, so deletions can still be counted
// once the object is gone. The counter is held by reference and has to outlive the object.
class Counted : public usys_smartptr_mtbase {
public:
    explicit Counted(std::atomic<int>& deaths) : deaths_(deaths) {}
    ~Counted() override { ++deaths_; }

private:
    std::atomic<int>& deaths_;
};

// Records the order in which tasks ran and lets the test wait for them.
struct RunLog {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> order;

    // Runs on the reactor thread while the test may be waiting in waitFor, so the entry and the
    // notification are both made under the lock.
    void add(int id)
    {
        std::lock_guard guard(lock);
        order.push_back(id);
        changed.notify_all();
    }
    // Returns true at once if enough tasks have already run, because wait_for tests the predicate
    // before it sleeps. After five seconds it returns false, so a lost wake-up fails the test
    // instead of hanging it.
    bool waitFor(size_t count)
    {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(5), [&] { return order.size() >= count; });
    }
};

class LogTask : public usys_task {
public:
    LogTask(RunLog& log, int id) : log_(log), id_(id) {}
    void run() override { log_.add(id_); }

private:
    RunLog& log_;
    int id_;
};

} // namespace

TEST(KelvoRefCount, LastTwoReleasesOnTwoThreadsDeleteOnce)
{
    // One round may well run the two releases one after the other; many rounds give them chances
    // to overlap.
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> deaths{0};
        auto* object = new Counted(deaths);
        // The test counts on a new object holding no reference of its own: two AddRef calls and
        // two Release calls must bring it to zero.
        object->AddRef();
        object->AddRef();
        std::thread a([&] { object->Release(); });
        std::thread b([&] { object->Release(); });
        a.join();
        b.join();
        ASSERT_EQ(deaths, 1);
    }
    usys_smartptr_mtbase::Release(nullptr); // a null holder is a no-op
}

TEST(KelvoRefCount, HolderReleasesOnEveryPath)
{
    std::atomic<int> deaths{0};
    {
        auto first = usys_make_ref<Counted>(deaths);
        auto second = first;
        EXPECT_EQ(first->RefCount(), 2);
        // Moving hands the reference over, so the count stays at 2 for first and moved; a copy
        // would make it 3. The emptied second must then release nothing when the block ends.
        usys_ref<Counted> moved(std::move(second));
        EXPECT_EQ(first->RefCount(), 2);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(KelvoReactor, NullTaskIsRefused)
{
    usys_reactor reactor;
    EXPECT_EQ(reactor.post(nullptr, false), -1);
    EXPECT_EQ(reactor.wakeups_sent(), 0u);
}

TEST(KelvoReactor, ThreeForeignPostsWakeOnceAndRunInOrder)
{
    RunLog log;
    usys_reactor reactor;
    for (int id = 1; id <= 3; ++id) {
        // This handle ends with each loop pass, so the reactor needs a reference of its own for
        // the task to be alive when the thread starts later.
        auto task = usys_make_ref<LogTask>(log, id);
        ASSERT_EQ(reactor.post(task.get(), true), 0); // not the reactor thread: queued
    }
    // The thread has not been started, so nothing can take the wake-up between the posts and the
    // count is exactly 1.
    EXPECT_EQ(reactor.wakeups_sent(), 1u);
    ASSERT_TRUE(reactor.start());
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ(log.order, (std::vector<int>{1, 2, 3}));
}

TEST(KelvoReactor, InlinePostOnTheReactorThreadRunsAheadOfTheQueue)
{
    RunLog log;
    usys_reactor reactor;

    // Posts the queued task first and the inline one second, so 20 can come before 30 only if the
    // inline task ran inside post itself.
    class Poster : public usys_task {
    public:
        Poster(usys_reactor& r, RunLog& l) : reactor_(r), log_(l) {}
        void run() override
        {
            log_.add(10);
            auto queued = usys_make_ref<LogTask>(log_, 30);
            reactor_.post(queued.get(), false);
            auto inlined = usys_make_ref<LogTask>(log_, 20);
            reactor_.post(inlined.get(), true);
        }

    private:
        usys_reactor& reactor_;
        RunLog& log_;
    };

    ASSERT_TRUE(reactor.start());
    auto poster = usys_make_ref<Poster>(reactor, log);
    reactor.post(poster.get(), false);
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ(log.order, (std::vector<int>{10, 20, 30}));
}

TEST(KelvoReactor, TerminateTaskEndsTheThreadAndQueuedTasksAreReleased)
{
    std::atomic<int> deaths{0};
    {
        usys_reactor reactor;
        ASSERT_TRUE(reactor.start());
        // Posted ahead of the Dying task, so the loop may be over before that one gets its turn.
        auto stopper = usys_make_ref<reactor_terminate_task>(reactor);
        reactor.post(stopper.get(), false);
        class Dying : public usys_task {
        public:
            explicit Dying(std::atomic<int>& d) : d_(d) {}
            ~Dying() override { ++d_; }
            void run() override {}

        private:
            std::atomic<int>& d_;
        };
        // Declared after the reactor, so this handle goes first and the reactor's destructor has
        // to drop what is left. Whether the task ran depends on timing, which is why destructions
        // are counted and not runs.
        auto late = usys_make_ref<Dying>(deaths);
        reactor.post(late.get(), false);
    } // joins; whatever did not run is released
    EXPECT_EQ(deaths, 1);
}

TEST(KelvoTrace, LineFormatAndSilenceWithoutTarget)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    usys_trace("/some/folder/source.cpp", 42, "value %d", 7); // no target: nothing
    usys_trace_set_target(usys_trace_target::file, file);
    usys_trace("/some/folder/source.cpp", 42, "value %d", 7);
    // The target is global, so it is taken away before the stream is closed below; otherwise later
    // trace calls would use a closed FILE.
    usys_trace_set_target(usys_trace_target::none);

    // A stream that was just written needs repositioning before it may be read.
    std::rewind(file);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
    std::fclose(file);
    const std::string text(line);
    EXPECT_EQ(text.front(), '[');
    EXPECT_NE(text.find("] source.cpp(42): value 7\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("/some/folder"), std::string::npos);
}
