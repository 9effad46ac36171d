// The EDF engine: one worker thread for the whole program that runs one fusion job at a time.
//
// Start it once at start-up and shut it down once at exit, both from the UI
// thread. Jobs report only through their callback, on the worker thread:
// progress 0..100, EdfCodeAllocResult (files job: return the result block),
// EdfCodeFrameLoaded, then exactly one final call: code 0 with the result, or
// a negative code. A negative code after EdfCodeAllocResult means the block
// the callback returned is not used: the callback frees it. Frames, names and
// the output buffer are the caller's and must stay valid until the final call.
#pragma once

#include "multiimage/edf/EdfTypes.h"

#include <cstdint>

// Starts the worker (and FFTW's threads when there is more than one
// processor). memoryBudget is the program's memory budget in bytes, which no
// job's working memory may pass (0: the machine's physical memory). Calling
// it while the engine runs changes nothing.
void EdfEngineStart(uint64_t memoryBudget = 0);

// Queues a frames job: `count` 24-bit frames of width x height (pointers to
// their first, bottom rows of EdfStride24(width) bytes) fused into `output`
// (same layout). Blocks while another job runs. False, with nothing called
// back, when the engine is not running or the arguments cannot make a job
// (no callback, no frames, more than EdfMaxItems, a size below 1).
bool EdfSubmitFrameJob(const uint8_t* const* frames, uint64_t count, int32_t width, int32_t height,
                       int32_t method, const EdfParams& params, uint8_t* output,
                       EdfCallback callback, uint64_t cookie);

// Queues a files job over zero-terminated UTF-16 file names; the result block
// comes from the callback (EdfCodeAllocResult). Blocks while another job runs.
bool EdfSubmitFileJob(const char16_t* const* names, uint64_t count, int32_t method,
                      const EdfParams& params, EdfCallback callback, uint64_t cookie);

// Stops the running job (it reports EdfErrCancelled) and waits until it has
// ended; the engine is idle afterwards and takes the next job.
void EdfEngineCancel();

// Stops a running job, ends the worker and waits for it.
void EdfEngineShutdown();

bool EdfEngineRunning();
