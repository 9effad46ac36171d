// BandPool: the SDK's one set of worker threads for the row bands of every pipeline.
#pragma once

#include <functional>

namespace pel {

// Runs band(0) … band(bands - 1) at once on the pool's threads and the calling thread and
// returns when all have finished. Several pipelines (cameras) may call at once: each caller
// works through its own bands, so none waits on a pool busy with another's. Bands must not
// throw.
void RunOnBandPool(int bands, const std::function<void(int)>& band);

// Threads that can work on one call: the pool's workers plus the caller. The pool is sized
// to the processors this process may run on and started on first use.
int BandPoolThreads();

} // namespace pel
