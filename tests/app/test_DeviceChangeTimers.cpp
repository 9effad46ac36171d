// Device notifications → staggered rescan timers, driven by a simulated clock.
#include "app/DeviceChangeTimers.h"
#include "app/MessageIds.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// Periodic timers on a simulated clock, firing in time order like the frame's timers.
class SimulatedTimers : public TimerDriver {
public:
    void startTimer(uint32_t id, uint32_t periodMs) override
    {
        m_timers[id] = {periodMs, now + periodMs};
    }
    void stopTimer(uint32_t id) override { m_timers.erase(id); }

    // Runs every firing up to time t; returns the times at which a rescan was asked for.
    std::vector<uint32_t> runUntil(DeviceChangeTimers& timers, uint32_t t)
    {
        std::vector<uint32_t> rescans;
        for (;;) {
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (next == m_timers.end() || it->second.due < next->second.due)
                    next = it;
            if (next == m_timers.end() || next->second.due > t)
                break;
            now = next->second.due;
            const uint32_t id = next->first;
            next->second.due += next->second.period;
            if (timers.onTimer(id))
                rescans.push_back(now);
        }
        now = t;
        return rescans;
    }
    bool running(uint32_t id) const { return m_timers.count(id) != 0; }
    uint32_t now = 0;

private:
    struct Timer {
        uint32_t period, due;
    };
    std::map<uint32_t, Timer> m_timers;
};

} // namespace

TEST(DeviceChangeTimers, OneNodeChangeRescansThreeTimes)
{
    SimulatedTimers clock;
    DeviceChangeTimers timers(clock);
    timers.onDeviceEvent(DeviceEvent::NodesChanged);
    EXPECT_EQ(clock.runUntil(timers, 5000), (std::vector<uint32_t>{300, 600, 1200}));
    for (uint32_t id = TimerId::DeviceChange0; id <= TimerId::DeviceArrival; ++id) {
        EXPECT_FALSE(clock.running(id)) << id;
        EXPECT_EQ(timers.counter(id), 0) << id;
    }
}

TEST(DeviceChangeTimers, BurstExtendsEachTimer)
{
    SimulatedTimers clock;
    DeviceChangeTimers timers(clock);
    timers.onDeviceEvent(DeviceEvent::RemoveComplete);
    clock.runUntil(timers, 40);
    timers.onDeviceEvent(DeviceEvent::NodesChanged);
    clock.runUntil(timers, 90);
    timers.onDeviceEvent(DeviceEvent::NodesChanged);
    EXPECT_EQ(timers.counter(TimerId::DeviceChange0), 3);
    // 1164 fires at 300, 600, 900; 1165 at 600, 1200, 1800; 1166 at 1200, 2400, 3600.
    EXPECT_EQ(clock.runUntil(timers, 10000),
              (std::vector<uint32_t>{300, 600, 600, 900, 1200, 1200, 1800, 2400, 3600}));
    EXPECT_FALSE(clock.running(TimerId::DeviceChange0));
}

TEST(DeviceChangeTimers, ArrivalAndOtherEvents)
{
    SimulatedTimers clock;
    DeviceChangeTimers timers(clock);
    timers.onDeviceEvent(DeviceEvent::Other);
    EXPECT_TRUE(clock.runUntil(timers, 5000).empty());
    timers.onDeviceEvent(DeviceEvent::Arrival);
    EXPECT_EQ(clock.runUntil(timers, 10000), (std::vector<uint32_t>{5500}));
    // A timer id that is not a device timer is left to others.
    EXPECT_FALSE(timers.onTimer(1));
    EXPECT_FALSE(timers.onTimer(TimerId::DeviceArrival + 1));
}

TEST(DeviceChangeTimers, LegacyTimingUsesFourTimers)
{
    SimulatedTimers clock;
    DeviceChangeTimers timers(clock, true);
    timers.onDeviceEvent(DeviceEvent::NodesChanged);
    EXPECT_EQ(clock.runUntil(timers, 10000), (std::vector<uint32_t>{500, 1000, 2000, 4000}));
}

TEST(DeviceChangeTimers, StrayFiringNeverDrivesACounterNegative)
{
    SimulatedTimers clock;
    DeviceChangeTimers timers(clock);
    // A firing already queued when the timer stopped still counts as one rescan.
    EXPECT_TRUE(timers.onTimer(TimerId::DeviceChange1));
    EXPECT_EQ(timers.counter(TimerId::DeviceChange1), 0);
    timers.onDeviceEvent(DeviceEvent::NodesChanged);
    EXPECT_EQ(timers.counter(TimerId::DeviceChange1), 1);
    EXPECT_TRUE(clock.running(TimerId::DeviceChange1));
}
