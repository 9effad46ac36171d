// BandPool: the SDK's one set of worker threads for the row bands of every pipeline.
#pragma once

#include <functional>

namespace pel {

// Runs band(0) … band(bands - 1) at once on the pool's threads and the calling thread and
// returns when all have finished. Several pipelines (cameras) may call at once: each caller
// works through its own bands, so none waits on a pool busy with another's. Bands must not
// throw.
void RunOnBandPool(int bands, const std::function<void(int)>& band);

// Threads that can work on one call: the pool's workers plus the caller; 1 while no lease is
// held (the caller then runs every band itself).
int BandPoolThreads();

// Keeps the pool's workers running: the first lease starts them (one fewer than the
// processors this process may run on), the last one to go joins them, so a library whose
// cameras are all closed holds no threads.
class BandPoolLease {
public:
    BandPoolLease();
    ~BandPoolLease();
    BandPoolLease(const BandPoolLease&) = delete;
    BandPoolLease& operator=(const BandPoolLease&) = delete;
};

} // namespace pel
