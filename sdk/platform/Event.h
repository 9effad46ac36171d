// Event: a manual-reset event and waits on several of them, as the frame read and its stop need.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

namespace pelmora {

constexpr uint32_t kInfiniteWait = 0xFFFFFFFF;
constexpr int kWaitTimedOut = -1;

// Stays set until reset. Set from any thread (a transfer completion, a stop
// request); waiters on any number of events wake when one of theirs is set.
class Event {
public:
    Event() = default;
    explicit Event(bool initiallySet) : set_(initiallySet) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const { return set_.load(std::memory_order_acquire); }

private:
    friend int WaitAny(std::span<Event* const>, uint32_t);
    friend bool WaitAll(std::span<Event* const>, uint32_t);
    std::atomic<bool> set_{false};
};

// The index of the first set event in the list (lowest index first), or
// kWaitTimedOut when none was set within the time.
int WaitAny(std::span<Event* const> events, uint32_t timeoutMs);
// True when every event of the list was set within the time.
bool WaitAll(std::span<Event* const> events, uint32_t timeoutMs);
inline bool WaitFor(Event& event, uint32_t timeoutMs)
{
    Event* list[] = {&event};
    return WaitAny(list, timeoutMs) == 0;
}

} // namespace pelmora
