// KeepAwake over D-Bus: the session's screen saver inhibition and the login manager's idle
// and sleep lock.
#include "app/KeepAwake.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

// Holds two independent locks: a cookie from the session's screen saver and a descriptor from the
// system's login manager. Hold asks just for the one that is missing, so a repeated call takes
// nothing twice, and a request that failed earlier is tried again. Release gives both back and
// also runs from the destructor.
void KeepAwake::Hold(const QString& application, const QString& reason)
{
    if (m_screenCookie == 0 && QDBusConnection::sessionBus().isConnected()) {
        QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"),
                             QStringLiteral("/org/freedesktop/ScreenSaver"),
                             QStringLiteral("org.freedesktop.ScreenSaver"),
                             QDBusConnection::sessionBus());
        // This call waits for the answer. An error reply leaves the cookie at 0, the value that
        // stands for "not held".
        const QDBusReply<uint32_t> cookie =
            saver.call(QStringLiteral("Inhibit"), application, reason);
        if (cookie.isValid())
            m_screenCookie = cookie.value();
    }
    if (!m_sleepLock.isValid() && QDBusConnection::systemBus().isConnected()) {
        QDBusInterface login(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QDBusConnection::systemBus());
        const QDBusReply<QDBusUnixFileDescriptor> lock =
            login.call(QStringLiteral("Inhibit"), QStringLiteral("idle:sleep"), application, reason,
                       QStringLiteral("block"));
        if (lock.isValid())
            m_sleepLock = lock.value();
    }
}

void KeepAwake::Release()
{
    if (m_screenCookie != 0 && QDBusConnection::sessionBus().isConnected()) {
        QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"),
                             QStringLiteral("/org/freedesktop/ScreenSaver"),
                             QStringLiteral("org.freedesktop.ScreenSaver"),
                             QDBusConnection::sessionBus());
        // Sent without waiting for an answer, so a slow screen saver cannot delay the destructor.
        saver.call(QDBus::NoBlock, QStringLiteral("UnInhibit"), m_screenCookie);
    }
    // Cleared even when the bus is gone, so that held() turns false and the next Hold asks for a
    // new cookie.
    m_screenCookie = 0;
    // Assigning an empty descriptor closes the held one, which is what ends the login manager's
    // lock; no call is needed.
    m_sleepLock = QDBusUnixFileDescriptor();
}
