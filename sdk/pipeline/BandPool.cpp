// BandPool: worker threads sized to the machine, running while a pipeline holds a lease.
#include "sdk/pipeline/BandPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pel {
namespace {

struct Job {
    const std::function<void(int)>* band = nullptr;
    int bands = 0;
    std::atomic<int> next{0};
    int finished = 0; // guarded by mutex
    std::mutex mutex;
    std::condition_variable allDone;

    // Claims and runs bands until none is left.
    void Work()
    {
        for (int i = next.fetch_add(1); i < bands; i = next.fetch_add(1)) {
            (*band)(i);
            std::lock_guard<std::mutex> lock(mutex);
            if (++finished == bands) {
                allDone.notify_all();
            }
        }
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
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(job);
        }
        wake_.notify_all();
        job->Work();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
        }
        std::unique_lock<std::mutex> lock(job->mutex);
        job->allDone.wait(lock, [&] { return job->finished == job->bands; });
    }

private:
    void Loop()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // The job is taken from the same look that woke us: bands are claimed
                // without this lock, so a second look may find none left.
                wake_.wait(lock, [&] { return stop_ || (job = Pending()) != nullptr; });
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
