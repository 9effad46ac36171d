// Window messages and timers on a Qt event loop: order, blocks of dropped messages, send, timers.
#include "platform/i18n/NumberText.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Drives message windows through a real Qt event loop on the test's main thread, with plain
// threads as the other senders. One application object, set up before the first test and destroyed
// after the last, serves them all. Posted messages and timers are handled only while PumpUntil
// runs the loop, so tests that expect them pump until a counter or result changes. Handlers
// therefore run on the main thread and can update plain local variables, while values shared with
// the worker threads are atomic.
class QtApp : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QCoreApplication keeps references to argc and argv, so both are members that outlive it.
        app = std::make_unique<QCoreApplication>(argc, argv);
        // Comes after the application is built, because on Unix its constructor adopts the locale
        // of the environment.
        KeepCNumericLocale();
    }
    void TearDown() override { app.reset(); }

private:
    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
};
// Registered during static initialisation, before the tests run; googletest takes ownership of the
// object.
const auto* const kWindowMessagesApp = ::testing::AddGlobalTestEnvironment(new QtApp);

// Runs the UI thread's event loop until the condition holds or five seconds pass.
bool PumpUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    // The condition is tested before the deadline, so one that comes true in the last round still
    // counts.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

constexpr uint32_t kMsg = WM_USER + 101;

// Counts destructions in a counter that must outlive it: 0 means a leaked block, 2 a block freed
// twice.
struct Counted {
    explicit Counted(std::atomic<int>& d) : destroyed(d) {}
    ~Counted() { ++destroyed; }
    std::atomic<int>& destroyed;
};

TEST(WindowMessages, PostsFromSeveralThreadsArriveInOrderOnTheWindowThread) {
    MessageWindow window;
    constexpr int kThreads = 4;
    constexpr int kEach = 300;
    // The next number expected from each poster. Order is required only within one thread's
    // messages; those of different threads may interleave.
    std::vector<int> next(kThreads, 0);
    int received = 0;
    bool ordered = true;
    bool onUiThread = true;
    window.onMessage(kMsg, [&](WindowMessage& m) -> intptr_t {
        onUiThread = onUiThread && QThread::currentThread() == window.thread();
        ordered = ordered && m.lParam == next[m.wParam]++;
        ++received;
        return 0;
    });
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([h = window.handle(), t] {
            for (int i = 0; i < kEach; ++i)
                PostMessage(h, kMsg, uintptr_t(t), intptr_t(i));
        });
    // Joined before any pumping, so all 4 * 300 = 1200 messages are queued before the first is
    // handled. This works because posting does not wait for the handler.
    for (auto& p : posters)
        p.join();
    ASSERT_TRUE(PumpUntil([&] { return received == kThreads * kEach; }));
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(onUiThread);
}

TEST(WindowMessages, BlocksAreFreedOnEveryRoad) {
    struct Case {
        const char* road;
        bool destroyBeforeHandling;
        bool postAfterDestruction;
        std::function<intptr_t(WindowMessage&)> handler;
        uint32_t message;
        bool expectPosted;
    };
    const Case cases[] = {
        {"handler takes the block", false, false,
         [](WindowMessage& m) { return intptr_t(m.takeBlock<Counted>() != nullptr); }, kMsg, true},
        {"handler leaves the block", false, false, [](WindowMessage&) { return intptr_t(0); }, kMsg,
         true},
        {"handler asks for another type", false, false,
         [](WindowMessage& m) { return intptr_t(m.takeBlock<int>() != nullptr); }, kMsg, true},
        {"no handler for the number", false, false, nullptr, kMsg, true},
        {"window destroyed with the message queued", true, false, nullptr, kMsg, true},
        {"window already destroyed", false, true, nullptr, kMsg, false},
        {"number below WM_USER", false, false, nullptr, WM_USER - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        std::atomic<int> destroyed = 0;
        int handled = 0;
        auto window = std::make_unique<MessageWindow>();
        // Kept by value, since some cases post to the window after it is gone.
        const WindowHandle h = window->handle();
        if (c.handler)
            window->onMessage(kMsg, [&](WindowMessage& m) {
                ++handled;
                // While the message still owns the block, lParam carries its address. This is
                // checked before the case's handler may take the block away.
                EXPECT_EQ(m.lParam, reinterpret_cast<intptr_t>(m.block.address()));
                return c.handler(m);
            });
        if (c.postAfterDestruction)
            window.reset();
        // The block is built before the post can be refused, so a refused post has to free it as
        // well.
        const bool posted = PostMessage(h, c.message, 0, MakeMessageBlock<Counted>(destroyed));
        EXPECT_EQ(posted, c.expectPosted);
        if (c.destroyBeforeHandling)
            window.reset();
        // Without a window there is nothing to pump for: the block must already be freed. A
        // timeout here shows up in the count below.
        if (window)
            PumpUntil([&] { return destroyed == 1; });
        EXPECT_EQ(destroyed, 1);
        // One call is expected only if the case has a handler and the post was accepted.
        EXPECT_EQ(handled, c.handler && posted ? 1 : 0);
    }
}

TEST(WindowMessages, SendReturnsTheHandlersResultFromAnyThread) {
    MessageWindow window;
    window.onMessage(kMsg, [&](WindowMessage& m) -> intptr_t {
        EXPECT_EQ(QThread::currentThread(), window.thread());
        return intptr_t(m.wParam) * 1000 + m.lParam;
    });
    // On the window's thread the handler runs at once, without the event loop.
    EXPECT_EQ(SendMessage(window.handle(), kMsg, 4, 2), 4002);
    EXPECT_EQ(SendMessage(window.handle(), kMsg + 1, 4, 2), 0); // no handler

    // No handler here returns -1, so it marks a send that has not come back yet.
    std::atomic<intptr_t> fromWorker = -1;
    std::thread worker([&, h = window.handle()] { fromWorker = SendMessage(h, kMsg, 7, -3); });
    // The worker's send waits for this thread to handle the message, so joining before pumping
    // would deadlock.
    ASSERT_TRUE(PumpUntil([&] { return fromWorker != -1; }));
    worker.join();
    // 7 * 1000 - 3.
    EXPECT_EQ(fromWorker, 6997);
}

TEST(WindowMessages, SendToAWindowThatDiesReturnsZeroWithoutHanging) {
    auto window = std::make_unique<MessageWindow>();
    // Returns 1, so a result of 0 shows that the handler did not supply it.
    window->onMessage(kMsg, [](WindowMessage&) -> intptr_t { return 1; });
    const WindowHandle h = window->handle();

    std::atomic<bool> sending = false;
    std::atomic<intptr_t> result = -1;
    std::thread worker([&] {
        sending = true;
        result = SendMessage(h, kMsg, 0, 0);
    });
    while (!sending)
        std::this_thread::yield();
    // Usually the message is queued by now; either way the window dies unhandled.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // This thread has not run its event loop since the send began, so a queued message is still
    // unhandled when the window goes.
    window.reset();
    // Comes back only if destroying the window released the waiting sender.
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(SendMessage(h, kMsg, 0, 0), 0);
}

TEST(WindowMessages, TimersFireByIdAndStopWhenKilled) {
    MessageWindow window;
    std::vector<uint32_t> fired;
    window.onTimer([&](uint32_t id) { fired.push_back(id); });
    ASSERT_TRUE(window.SetTimer(7, 5));
    ASSERT_TRUE(window.SetTimer(9, 8));
    auto count = [&](uint32_t id) { return std::count(fired.begin(), fired.end(), id); };
    ASSERT_TRUE(PumpUntil([&] { return count(7) >= 2 && count(9) >= 2; }));

    EXPECT_TRUE(window.KillTimer(7));
    // Killing succeeds only for a running timer: 7 has just been stopped, and 8 was never set.
    EXPECT_FALSE(window.KillTimer(7));
    EXPECT_FALSE(window.KillTimer(8));
    fired.clear();
    // Three more firings of the 8 ms timer leave the 5 ms one ample time to show up if it were
    // still running.
    ASSERT_TRUE(PumpUntil([&] { return count(9) >= 3; }));
    EXPECT_EQ(count(7), 0);

    // A timer may kill itself from its own handler.
    window.onTimer([&](uint32_t id) {
        fired.push_back(id);
        window.KillTimer(id);
    });
    fired.clear();
    ASSERT_TRUE(PumpUntil([&] { return count(9) == 1; }));
    // False because the handler has already killed timer 9 on its first firing.
    EXPECT_FALSE(window.KillTimer(9));

    // Starts as true, so the false expected below must come from SetTimer, which refuses a call
    // from a thread other than the window's.
    bool fromWorker = true;
    std::thread([&] { fromWorker = window.SetTimer(3, 5); }).join();
    EXPECT_FALSE(fromWorker);
}

} // namespace
