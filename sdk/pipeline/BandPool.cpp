// BandPool: worker threads sized to the machine, running while a pipeline holds a lease.
//
// A frame's stages call the pool one after another within microseconds, and waking a sleeping
// thread costs tens of microseconds, more on a virtual machine: as much as a stage of a small
// frame. So a worker that runs out of bands keeps looking for the next call for a short while
// before it sleeps, and a caller that has done its own bands looks for the others to finish
// before it blocks.
#include "sdk/pipeline/BandPool.h"

#include "sdk/platform/SpinWait.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pel {
namespace {

using pelmora::SpinUntil;

// How long a worker or a caller keeps looking before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(100);

struct Job {
    const std::function<void(int)>* band = nullptr;
    int bands = 0;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::mutex mutex;
    std::condition_variable allDone;

    bool Done() const { return finished.load(std::memory_order_acquire) == bands; }

    // Claims and runs bands until none is left.
    void Work()
    {
        for (int i = next.fetch_add(1); i < bands; i = next.fetch_add(1)) {
            (*band)(i);
            if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == bands) {
                // Under the lock, so a caller that found the job unfinished is already
                // waiting when the notice comes.
                std::lock_guard<std::mutex> lock(mutex);
                allDone.notify_all();
            }
        }
    }

    void Wait()
    {
        if (SpinUntil(kSpin, [this] { return Done(); })) {
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        allDone.wait(lock, [this] { return Done(); });
    }
};

// The processors this process may run on (a container or an affinity mask can give fewer
// than the machine has).
unsigned UsableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

class Pool {
public:
    Pool() = default;
    ~Pool()
    {
        std::lock_guard<std::mutex> life(life_);
        Stop();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    int Threads() const { return running_.load() + 1; }

    void Acquire()
    {
        std::lock_guard<std::mutex> life(life_);
        if (users_++ > 0) {
            return;
        }
        const unsigned n = UsableCpus();
        for (unsigned i = 1; i < n; ++i) {
            try {
                threads_.emplace_back([this] { Loop(); });
            } catch (const std::system_error&) {
                break; // the bands run on the threads that exist, the caller among them
            }
        }
        running_.store(static_cast<int>(threads_.size()));
    }

    void Release()
    {
        std::lock_guard<std::mutex> life(life_);
        if (users_ > 0 && --users_ == 0) {
            Stop();
        }
    }

    void Run(int bands, const std::function<void(int)>& band)
    {
        auto job = std::make_shared<Job>();
        job->band = &band;
        job->bands = bands;
        bool sleepers = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(job);
            posted_.fetch_add(1, std::memory_order_release);
            sleepers = sleeping_ > 0;
        }
        if (sleepers) {
            wake_.notify_all();
        }
        job->Work();
        {
            std::lock_guard<std::mutex> lock(mutex_);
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
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) {
                    return;
                }
                job = Pending();
            }
            if (!job) {
                if (SpinUntil(kSpin,
                              [&] { return posted_.load(std::memory_order_acquire) != seen; })) {
                    continue;
                }
                std::unique_lock<std::mutex> lock(mutex_);
                // The job is taken from the same look that lets us go on: bands are claimed
                // without this lock, so a second look may find none left.
                ++sleeping_;
                wake_.wait(lock, [&] { return stop_ || (job = Pending()) != nullptr; });
                --sleeping_;
                if (stop_) {
                    return;
                }
            }
            job->Work();
        }
    }

    // The first job with an unclaimed band; the caller holds mutex_.
    std::shared_ptr<Job> Pending() const
    {
        for (const auto& j : jobs_) {
            if (j->next.load() < j->bands) {
                return j;
            }
        }
        return nullptr;
    }

    // Joins the workers; the caller holds life_. Jobs still queued finish on their callers.
    void Stop()
    {
        running_.store(0);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            posted_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        for (std::thread& t : threads_) {
            t.join();
        }
        threads_.clear();
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = false;
    }

    std::mutex life_; // Acquire, Release and Stop
    int users_ = 0;
    std::atomic<int> running_{0};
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

void RunOnBandPool(int bands, const std::function<void(int)>& band)
{
    if (bands <= 0) {
        return;
    }
    if (bands == 1) {
        band(0);
        return;
    }
    ThePool().Run(bands, band);
}

int BandPoolThreads()
{
    return ThePool().Threads();
}

BandPoolLease::BandPoolLease()
{
    ThePool().Acquire();
}

BandPoolLease::~BandPoolLease()
{
    ThePool().Release();
}

} // namespace pel
