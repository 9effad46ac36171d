// Auto-reset event over a mutex and a condition variable.
#include "multiimage/edf/EdfEvent.h"

#include <chrono>

// The signal is a flag under a mutex, so a set before the wait is kept, several sets before one
// wait count once, and a successful wait clears it under the same lock.
void EdfEvent::set()
{
    {
        const std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    cv_.notify_one();
}

void EdfEvent::wait()
{
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
}

bool EdfEvent::waitFor(int milliseconds)
{
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return signalled_; }))
        return false;
    signalled_ = false;
    return true;
}

void EdfEvent::reset()
{
    const std::lock_guard lock(mutex_);
    signalled_ = false;
}
