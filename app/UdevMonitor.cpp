// libudev monitor on the netlink socket, read through a socket notifier.
#include "app/UdevMonitor.h"

#include <QSocketNotifier>

#include <libudev.h>

#include <cstring>

// Turns udev messages into DeviceEvent callbacks: the constructor opens a filtered monitor, the
// socket notifier wakes readEvents from the event loop, and EventOfAction maps each action text.
// If a setup step fails, the object stays inactive and reports nothing.
DeviceEvent UdevMonitor::EventOfAction(const char* action)
{
    if (!action)
        return DeviceEvent::Other;
    if (std::strcmp(action, "add") == 0)
        return DeviceEvent::Arrival;
    if (std::strcmp(action, "remove") == 0)
        return DeviceEvent::RemoveComplete;
    if (std::strcmp(action, "change") == 0 || std::strcmp(action, "bind") == 0 ||
        std::strcmp(action, "unbind") == 0)
        return DeviceEvent::NodesChanged;
    return DeviceEvent::Other;
}

UdevMonitor::UdevMonitor(std::function<void(DeviceEvent)> onEvent, QObject* parent)
    : QObject(parent), m_onEvent(std::move(onEvent))
{
    m_udev = udev_new();
    if (!m_udev)
        return;
    udev_monitor* monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!monitor)
        return;
    udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", "usb_device");
    udev_monitor_filter_add_match_subsystem_devtype(monitor, "video4linux", nullptr);
    if (udev_monitor_enable_receiving(monitor) < 0) {
        udev_monitor_unref(monitor);
        return;
    }
    // Stored only once receiving works, so isActive does not report a half-made monitor.
    m_monitor = monitor;
    m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

UdevMonitor::~UdevMonitor()
{
    // The notifier goes first because it watches a descriptor that the monitor owns and closes.
    delete m_notifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

void UdevMonitor::readEvents()
{
    // One wake-up may stand for several queued messages, so it reads until none is left. Each
    // device is released before the callback runs.
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        const DeviceEvent event = EventOfAction(udev_device_get_action(device));
        udev_device_unref(device);
        if (event != DeviceEvent::Other && m_onEvent)
            m_onEvent(event);
    }
}
