// RowPool: worker threads started on first use, sized to the machine, joined at exit.
//
// A row pass often follows another within microseconds (a filter's passes, a frame's stages, a
// user dragging a slider), and waking a sleeping thread costs tens of microseconds, more on a
// virtual machine: as much as a whole pass over a small image. So a worker that runs out of
// parts keeps looking for the next call for a short while before it sleeps, and a caller that
// has done its own parts looks for the others to finish before it blocks.
#include "imageops/RowPool.h"

#include "imageops/SpinWait.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// How long a worker or a caller keeps looking before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(100);

struct Job {
    const std::function<void(int)>* part = nullptr;
    int parts = 0;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::mutex mutex;
    std::condition_variable allDone;

    bool Done() const { return finished.load(std::memory_order_acquire) == parts; }

    // Claims and runs parts until none is left.
    void Work()
    {
        for (int i = next.fetch_add(1); i < parts; i = next.fetch_add(1)) {
            (*part)(i);
            if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == parts) {
                // Under the lock, so a caller that found the job unfinished is already
                // waiting when the notice comes.
                std::lock_guard lock(mutex);
                allDone.notify_all();
            }
        }
    }

    void Wait()
    {
        if (SpinUntil(kSpin, [this] { return Done(); }))
            return;
        std::unique_lock lock(mutex);
        allDone.wait(lock, [this] { return Done(); });
    }
};

// The processors this process may run on (a container or `taskset` can give fewer than the
// machine has).
unsigned UsableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

class Pool {
public:
    Pool()
    {
        const unsigned n = UsableCpus();
        for (unsigned i = 1; i < n; ++i)
            threads_.emplace_back([this] { Loop(); });
    }
    ~Pool()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            posted_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    int Threads() const { return int(threads_.size()) + 1; }

    void Run(int parts, const std::function<void(int)>& part)
    {
        auto job = std::make_shared<Job>();
        job->part = &part;
        job->parts = parts;
        bool sleepers = false;
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(job);
            posted_.fetch_add(1, std::memory_order_release);
            sleepers = sleeping_ > 0;
        }
        if (sleepers)
            wake_.notify_all();
        job->Work();
        {
            std::lock_guard lock(mutex_);
            jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
        }
        job->Wait();
    }

private:
    void Loop()
    {
        for (;;) {
            // Read before looking, so a call posted after the look shows as a new count.
            const uint64_t seen = posted_.load(std::memory_order_acquire);
            std::shared_ptr<Job> job;
            {
                std::lock_guard lock(mutex_);
                if (stop_)
                    return;
                job = Pending();
            }
            if (!job) {
                if (SpinUntil(kSpin,
                              [&] { return posted_.load(std::memory_order_acquire) != seen; }))
                    continue;
                std::unique_lock lock(mutex_);
                // The job is taken from the same look that lets us go on: parts are claimed
                // without this lock, so a second look may find none left.
                ++sleeping_;
                wake_.wait(lock, [&] { return stop_ || (job = Pending()) != nullptr; });
                --sleeping_;
                if (stop_)
                    return;
            }
            job->Work();
        }
    }

    // The first job with an unclaimed part; the caller holds mutex_.
    std::shared_ptr<Job> Pending() const
    {
        for (const auto& j : jobs_) {
            if (j->next.load() < j->parts)
                return j;
        }
        return nullptr;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> jobs_;
    std::atomic<uint64_t> posted_{0}; // calls posted so far, for spinning workers to watch
    int sleeping_ = 0;                // workers blocked on wake_; guarded by mutex_
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

} // namespace

void RunRowParts(int parts, const std::function<void(int)>& part)
{
    if (parts <= 0)
        return;
    if (parts == 1) {
        part(0);
        return;
    }
    ThePool().Run(parts, part);
}

int RowPoolThreads()
{
    return ThePool().Threads();
}
