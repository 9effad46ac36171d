// The EDF engine's job service: the job record, its lock, the job and done events, the worker.
#include "multiimage/edf/EdfEngine.h"

#include "multiimage/edf/EdfEvent.h"
#include "multiimage/edf/EdfFftw.h"
#include "multiimage/edf/EdfJobDrivers.h"
#include "multiimage/edf/EdfPlaneMemory.h"
#include "multiimage/edf/EdfSystem.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// How much nicer than the program the worker runs a job: below normal priority.
constexpr int kJobNiceStep = 4;
// How long the planes of the last job stay mapped for a next one (the same
// stack again under another method or setting) once the worker is idle.
constexpr int kKeepPlanesMs = 60'000;

struct EdfEngine {
    EdfJob job;
    std::mutex jobLock;
    EdfEvent jobEvent{false};
    EdfEvent doneEvent{true};
    std::thread worker;
    EdfRunFlag runFlag{0};
    std::atomic<bool> started{false};
    std::atomic<uint64_t> memoryBudget{0};
    std::mutex lifecycle; // start and shutdown
};

EdfEngine& Engine()
{
    static EdfEngine engine;
    return engine;
}

// Lowers the calling thread's priority for a job; returns the previous nice
// value. Raising it back needs a privilege on Linux: without it the worker
// simply stays below normal between jobs, where it only waits.
int LowerPriority()
{
    const pid_t tid = ::gettid();
    errno = 0;
    const int before = ::getpriority(PRIO_PROCESS, id_t(tid));
    if (errno != 0)
        return 0;
    ::setpriority(PRIO_PROCESS, id_t(tid), std::min(before + kJobNiceStep, 19));
    return before;
}

void RestorePriority(int before)
{
    ::setpriority(PRIO_PROCESS, id_t(::gettid()), before);
}

void EdfWorkerThread()
{
    EdfEngine& e = Engine();
    // Named so that it can be told apart in a process list (top -H) and confined on its own:
    // the band threads of a job inherit its processors.
    ::pthread_setname_np(::pthread_self(), "edf-worker");
    for (;;) {
        if (!e.jobEvent.waitFor(kKeepPlanesMs)) {
            EdfReleaseKeptPlanes();
            e.jobEvent.wait();
        }
        EdfJob local;
        {
            const std::lock_guard lock(e.jobLock);
            local = e.job;
        }
        if (local.code == EdfJobQuit) {
            EdfReleaseKeptPlanes();
            break;
        }
        if (local.code == EdfJobFrames || local.code == EdfJobFiles) {
            const int before = LowerPriority();
            const EdfJobEnvironment env{&e.runFlag, e.memoryBudget.load()};
            if (local.code == EdfJobFrames)
                EdfRunFrameJob(local.items, local.count, local.width, local.height, local.output,
                               local.method, local.params, local.callback, local.cookie, env);
            else
                EdfRunFileJob(local.items, local.count, local.method, local.params, local.callback,
                              local.cookie, env);
            RestorePriority(before);
        }
        e.runFlag.store(0);
        e.doneEvent.set();
    }
    e.doneEvent.set();
}

bool ValidCount(uint64_t count)
{
    return count >= 1 && count <= EdfMaxItems;
}

template <class Fill> bool Submit(Fill&& fill)
{
    EdfEngine& e = Engine();
    if (!e.started.load())
        return false;
    e.doneEvent.wait();
    {
        const std::lock_guard lock(e.jobLock);
        fill(e.job);
    }
    e.runFlag.store(1);
    e.jobEvent.set();
    return true;
}

} // namespace

void EdfEngineStart(uint64_t memoryBudget)
{
    EdfEngine& e = Engine();
    const std::lock_guard life(e.lifecycle);
    if (e.started.load())
        return;
    e.memoryBudget.store(memoryBudget);
    EdfFftwInitThreads(EdfProcessorCount());
    {
        const std::lock_guard lock(e.jobLock);
        e.job = EdfJob{};
        e.job.code = EdfJobIdle;
    }
    e.jobEvent.reset();
    e.doneEvent.set();
    e.runFlag.store(0);
    try {
        e.worker = std::thread(EdfWorkerThread);
    } catch (const std::system_error&) {
        return; // no worker: submits are refused
    }
    e.started.store(true);
}

bool EdfSubmitFrameJob(const uint8_t* const* frames, uint64_t count, int32_t width, int32_t height,
                       int32_t method, const EdfParams& params, uint8_t* output,
                       EdfCallback callback, uint64_t cookie)
{
    if (!frames || !output || !callback || !ValidCount(count) || width < 1 || height < 1)
        return false;
    return Submit([&](EdfJob& job) {
        job.callback = callback;
        job.cookie = cookie;
        job.code = EdfJobFrames;
        std::copy_n(frames, count, job.items);
        job.output = output;
        job.method = method;
        job.count = count;
        job.width = width;
        job.height = height;
        job.params = params;
    });
}

bool EdfSubmitFileJob(const char16_t* const* names, uint64_t count, int32_t method,
                      const EdfParams& params, EdfCallback callback, uint64_t cookie)
{
    if (!names || !callback || !ValidCount(count) ||
        std::find(names, names + count, nullptr) != names + count)
        return false;
    return Submit([&](EdfJob& job) {
        job.callback = callback;
        job.cookie = cookie;
        job.code = EdfJobFiles;
        std::copy_n(names, count, job.items);
        job.output = nullptr;
        job.method = method;
        job.count = count;
        job.width = 0;
        job.height = 0;
        job.params = params;
    });
}

void EdfEngineCancel()
{
    EdfEngine& e = Engine();
    if (!e.started.load())
        return;
    e.runFlag.store(0);
    e.doneEvent.wait();
    // Two idle jobs in turn: when the first has run, the running job has
    // certainly ended; the second leaves the done event to the next submitter.
    for (int round = 0; round < 2; ++round) {
        {
            const std::lock_guard lock(e.jobLock);
            e.job.code = EdfJobIdle;
        }
        e.runFlag.store(1);
        e.jobEvent.set();
        if (round == 0)
            e.doneEvent.wait();
    }
}

void EdfEngineShutdown()
{
    EdfEngine& e = Engine();
    const std::lock_guard life(e.lifecycle);
    if (!e.started.load())
        return;
    e.runFlag.store(0);
    e.doneEvent.wait();
    {
        const std::lock_guard lock(e.jobLock);
        e.job.code = EdfJobQuit;
    }
    e.runFlag.store(1);
    e.jobEvent.set();
    if (e.worker.joinable())
        e.worker.join();
    e.started.store(false);
    EdfFftwCleanupThreads();
}

bool EdfEngineRunning()
{
    return Engine().started.load();
}
