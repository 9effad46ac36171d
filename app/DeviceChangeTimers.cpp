// Counting device notifications into the five rescan timers.
#include "app/DeviceChangeTimers.h"

#include "app/MessageIds.h"

namespace {

bool IsDeviceTimer(uint32_t id)
{
    // The id doubles as an array index once DeviceChange0 is subtracted, so the five ids must stay
    // consecutive with DeviceArrival last.
    return id >= TimerId::DeviceChange0 && id <= TimerId::DeviceArrival;
}

} // namespace

DeviceChangeTimers::DeviceChangeTimers(TimerDriver& driver, bool legacySystem)
    : m_driver(driver), m_legacy(legacySystem)
{
}

int32_t DeviceChangeTimers::counter(uint32_t id) const
{
    return IsDeviceTimer(id) ? m_counters[id - TimerId::DeviceChange0] : 0;
}

void DeviceChangeTimers::arm(uint32_t id, uint32_t periodMs)
{
    int32_t& count = m_counters[id - TimerId::DeviceChange0];
    // Only the step from 0 to 1 starts the timer. Three notifications in a burst give count 3, one
    // start and three firings, the last of which stops it in onTimer.
    if (++count == 1)
        m_driver.startTimer(id, periodMs);
}

void DeviceChangeTimers::onDeviceEvent(DeviceEvent event)
{
    switch (event) {
    case DeviceEvent::Arrival:
        arm(TimerId::DeviceArrival, 500);
        break;
    case DeviceEvent::NodesChanged:
    case DeviceEvent::RemoveComplete: {
        // Base 300 arms 300, 600 and 1200 ms; the legacy base 500 arms 500, 1000, 2000 and 4000
        // ms.
        const uint32_t base = basePeriodMs();
        arm(TimerId::DeviceChange0, base);
        arm(TimerId::DeviceChange1, 2 * base);
        arm(TimerId::DeviceChange2, 4 * base);
        if (m_legacy)
            arm(TimerId::DeviceChange3, 8 * base);
        break;
    }
    case DeviceEvent::Other:
        break;
    }
}

bool DeviceChangeTimers::onTimer(uint32_t id)
{
    if (!IsDeviceTimer(id))
        return false;
    int32_t& count = m_counters[id - TimerId::DeviceChange0];
    // A firing with the count already at 0 would leave -1, and the next arm() would then not start
    // the timer; hence the reset to 0.
    if (--count <= 0) {
        count = 0;
        m_driver.stopTimer(id);
    }
    return true;
}
