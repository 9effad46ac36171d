// SpinWait: looking for a condition a short while before blocking on it.
//
// Waking a sleeping thread costs the waker a system call and the sleeper tens of microseconds,
// more on a virtual machine. Where the awaited thing usually comes sooner (the next block of a
// fast link, the next stage of a frame, the last band of a stage), a thread looks for it that
// long first and sleeps only when it did not come.
#pragma once

#include <chrono>
#include <thread>

namespace pelmora {

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Polls done() until it holds or `limit` has passed; true when it held. The poller yields between
// batches of looks: when more threads than processors share the work, the thread it waits for
// may be the one its processor would otherwise run.
template <class Done> bool SpinUntil(std::chrono::microseconds limit, const Done& done)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The clock is read once per batch of looks: it costs more than a look.
        for (int k = 0; k < 64; ++k) {
            if (done()) {
                return true;
            }
            CpuRelax();
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return done();
        }
        std::this_thread::yield();
    }
}

} // namespace pelmora
