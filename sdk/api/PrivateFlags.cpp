// PrivateFlags: storage of the flag word, read by every thread without a lock.
#include "sdk/api/PrivateFlags.h"

#include <atomic>

namespace pelmora {
namespace {
std::atomic<uint32_t> g_flags{0};
}

uint32_t PrivateFlags() {
    return g_flags.load(std::memory_order_relaxed);
}

void PutPrivateFlags(uint32_t value, uint32_t mask) {
    uint32_t old = g_flags.load(std::memory_order_relaxed);
    while (!g_flags.compare_exchange_weak(old, value | (old & ~mask), std::memory_order_relaxed)) {
    }
}

void SetPrivateFlags(uint32_t value) {
    g_flags.store(value, std::memory_order_relaxed);
}

} // namespace pelmora
