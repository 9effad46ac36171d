// Staggered rescan timers armed by device notifications: each fires once per counted notification.
#pragma once

#include <array>
#include <cstdint>

// Device events as the notification source reports them.
enum class DeviceEvent : uint32_t {
    Arrival = 0x8000,
    NodesChanged = 7,
    RemoveComplete = 0x8004,
    Other = 0,
};

// Starts and stops timers by id (the main frame's timers; a test drives its own clock).
class TimerDriver {
public:
    virtual ~TimerDriver() = default;
    virtual void startTimer(uint32_t id, uint32_t periodMs) = 0;
    virtual void stopTimer(uint32_t id) = 0;
};

class DeviceChangeTimers {
public:
    // legacySystem: the older timing (500 ms base and a fourth timer).
    explicit DeviceChangeTimers(TimerDriver& driver, bool legacySystem = false);

    void onDeviceEvent(DeviceEvent event);
    // A timer fired; true when it is one of these timers, and then the caller asks for one
    // rescan of the capture devices.
    bool onTimer(uint32_t id);

    int32_t counter(uint32_t id) const;
    uint32_t basePeriodMs() const { return m_legacy ? 500 : 300; }

private:
    void arm(uint32_t id, uint32_t periodMs);

    TimerDriver& m_driver;
    bool m_legacy;
    std::array<int32_t, 5> m_counters{}; // timers 1164..1168
};
