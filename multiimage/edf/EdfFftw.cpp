// FFTW thread set-up, the planner lock and plan destruction.
#include "multiimage/edf/EdfFftw.h"

#include <fftw3.h>

namespace {

// One process-wide mutex serialises thread set-up, clean-up and plan destruction, and this flag
// lets clean-up run only after a successful set-up.
bool threadsReady = false; // guarded by the planner lock

} // namespace

std::mutex& EdfFftwPlannerLock()
{
    static std::mutex lock;
    return lock;
}

void EdfFftwInitThreads(int processors)
{
    if (processors <= 1)
        return;
    const std::lock_guard lock(EdfFftwPlannerLock());
    if (!threadsReady && fftwf_init_threads() != 0)
        threadsReady = true;
    // A repeated call skips initialisation but still applies its thread count to plans made later.
    if (threadsReady)
        fftwf_plan_with_nthreads(processors);
}

void EdfFftwCleanupThreads()
{
    const std::lock_guard lock(EdfFftwPlannerLock());
    if (!threadsReady)
        return;
    fftwf_cleanup_threads();
    threadsReady = false;
}

void EdfFftwPlanDestroy::operator()(fftwf_plan p) const noexcept
{
    const std::lock_guard lock(EdfFftwPlannerLock());
    fftwf_destroy_plan(p);
}
