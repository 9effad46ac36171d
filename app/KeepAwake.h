// KeepAwake: asks the desktop not to blank the display and the system not to sleep while
// video runs, and lets go again.
#pragma once

#include <QDBusUnixFileDescriptor>

#include <cstdint>

class KeepAwake {
public:
    KeepAwake() = default;
    ~KeepAwake() { Release(); }
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

    // Idempotent; without a session or system bus nothing happens.
    void Hold(const QString& application, const QString& reason);
    void Release();
    bool held() const { return m_screenCookie != 0 || m_sleepLock.isValid(); }

private:
    uint32_t m_screenCookie = 0;
    // The system's sleep lock lasts while this descriptor is open.
    QDBusUnixFileDescriptor m_sleepLock;
};
