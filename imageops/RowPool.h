// RowPool: the program's one set of worker threads for splitting image rows.
#pragma once

#include <functional>

// Runs part(0) … part(parts - 1) at once on the pool's threads and the calling thread, and
// returns when all have finished. A call from inside a part (or from several threads at once)
// is served too: the caller always works through its own parts, so nothing waits on a busy
// pool. Parts must not throw.
void RunRowParts(int parts, const std::function<void(int)>& part);

// Threads that can work on one call: the pool's workers plus the caller.
int RowPoolThreads();
