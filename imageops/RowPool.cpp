// RowPool: worker threads started on first use, sized to the machine, joined at exit.
#include "imageops/RowPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Job {
    const std::function<void(int)>* part = nullptr;
    int parts = 0;
    std::atomic<int> next{0};
    int finished = 0; // guarded by mutex
    std::mutex mutex;
    std::condition_variable allDone;

    // Claims and runs parts until none is left; true when it ran the last one to finish.
    void Work()
    {
        for (int i = next.fetch_add(1); i < parts; i = next.fetch_add(1)) {
            (*part)(i);
            std::lock_guard lock(mutex);
            if (++finished == parts)
                allDone.notify_all();
        }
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
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(job);
        }
        wake_.notify_all();
        job->Work();
        {
            std::lock_guard lock(mutex_);
            jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
        }
        std::unique_lock lock(job->mutex);
        job->allDone.wait(lock, [&] { return job->finished == job->parts; });
    }

private:
    void Loop()
    {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex_);
                // The job is taken from the same look that woke us: parts are claimed without
                // this lock, so a second look may find none left.
                wake_.wait(lock, [&] { return stop_ || (job = Pending()) != nullptr; });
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
