// Event: one process-wide condition for all events, so that a wait can span events of any owner.
#include "sdk/platform/Event.h"

#include "sdk/platform/SpinWait.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace pelmora {
namespace {

// Events are set a few thousand times a second at most; one shared condition
// keeps a wait on several events simple and costs nothing worth splitting.
std::mutex& HubMutex()
{
    static std::mutex m;
    return m;
}
std::condition_variable& HubCondition()
{
    static std::condition_variable cv;
    return cv;
}

constexpr auto kSpinBeforeSleep = std::chrono::microseconds(50);

template <typename Ready> bool WaitUntil(uint32_t timeoutMs, Ready ready)
{
    std::unique_lock lock(HubMutex());
    if (timeoutMs == kInfiniteWait) {
        HubCondition().wait(lock, ready);
        return true;
    }
    return HubCondition().wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

} // namespace

void Event::Set()
{
    {
        std::lock_guard lock(HubMutex());
        set_.store(true, std::memory_order_release);
    }
    HubCondition().notify_all();
}

void Event::Reset()
{
    std::lock_guard lock(HubMutex());
    set_.store(false, std::memory_order_release);
}

int WaitAny(std::span<Event* const> events, uint32_t timeoutMs)
{
    int found = kWaitTimedOut;
    auto ready = [&] {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i]->set_.load(std::memory_order_acquire)) {
                found = static_cast<int>(i);
                return true;
            }
        }
        return false;
    };
    if (ready())
        return found;
    // Block completions often follow within tens of microseconds (a block of a fast link):
    // look that long before going to sleep on the condition, since waking a sleeper costs
    // the setter a system call and the sleeper its latency, every block.
    if (timeoutMs != 0 && SpinUntil(kSpinBeforeSleep, ready))
        return found;
    WaitUntil(timeoutMs, ready);
    return found;
}

bool WaitAll(std::span<Event* const> events, uint32_t timeoutMs)
{
    auto ready = [&] {
        for (Event* e : events) {
            if (!e->set_.load(std::memory_order_acquire))
                return false;
        }
        return true;
    };
    if (ready())
        return true;
    return WaitUntil(timeoutMs, ready);
}

} // namespace pelmora
