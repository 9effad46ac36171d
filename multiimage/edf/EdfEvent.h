// An auto-reset event: one waiter passes per signal, the signal is kept until someone waits.
#pragma once

#include <condition_variable>
#include <mutex>

class EdfEvent {
public:
    explicit EdfEvent(bool signalled = false) : signalled_(signalled) {}
    EdfEvent(const EdfEvent&) = delete;
    EdfEvent& operator=(const EdfEvent&) = delete;

    void set();
    // Waits without limit, then clears the signal.
    void wait();
    // Waits at most the given time; true when the signal was taken.
    bool waitFor(int milliseconds);
    void reset();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_;
};
