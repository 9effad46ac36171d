// Capture-device notifications from udev, delivered on the UI thread.
#pragma once

#include "app/DeviceChangeTimers.h"

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// Watches USB and video devices; a device that appears reports Arrival, one that goes
// RemoveComplete, one that changes NodesChanged.
class UdevMonitor : public QObject {
public:
    explicit UdevMonitor(std::function<void(DeviceEvent)> onEvent, QObject* parent = nullptr);
    ~UdevMonitor() override;

    // False when udev is not available (containers, some test machines): no notifications.
    bool isActive() const { return m_monitor != nullptr; }

    // The event of a udev action text.
    static DeviceEvent EventOfAction(const char* action);

private:
    void readEvents();

    std::function<void(DeviceEvent)> m_onEvent;
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    QSocketNotifier* m_notifier = nullptr;
};
