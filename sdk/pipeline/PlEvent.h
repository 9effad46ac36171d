// Auto-reset event: the start and done hand-over between a frame and its band workers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace pel {

// One waiter wakes per Set; a Set before the Wait is kept, not lost. A waiter first watches the
// flag for a few microseconds: the frame thread's wait for its bands is usually that short, and
// sleeping and being woken again costs more than the band.
class AutoResetEvent {
public:
    void Set()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            signaled_.store(true, std::memory_order_release);
        }
        cv_.notify_one();
    }
    // Forgets a pending Set (a fresh event, as at worker start).
    void Reset()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signaled_.store(false, std::memory_order_relaxed);
    }
    void Wait()
    {
        for (int i = 0; i < kSpins; ++i) {
            if (signaled_.load(std::memory_order_acquire)) {
                break;
            }
            Pause();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return signaled_.load(std::memory_order_acquire); });
        signaled_.store(false, std::memory_order_relaxed);
    }

private:
    static constexpr int kSpins = 4000;
    static void Pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> signaled_{false};
};

} // namespace pel
