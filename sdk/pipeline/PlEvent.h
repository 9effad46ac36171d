// Auto-reset event: the start and done hand-over between a frame and its band workers.
#pragma once

#include <condition_variable>
#include <mutex>

namespace pel {

// One waiter wakes per Set; a Set before the Wait is kept, not lost.
class AutoResetEvent {
public:
    void Set()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            signaled_ = true;
        }
        cv_.notify_one();
    }
    // Forgets a pending Set (a fresh event, as at worker start).
    void Reset()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signaled_ = false;
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return signaled_; });
        signaled_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signaled_ = false;
};

} // namespace pel
