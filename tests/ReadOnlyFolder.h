// A folder the program may not write in, for the superuser too: while one of these lives, the
// folder is a read-only mount of itself (the system says "Read-only file system"), seen by the
// calling thread only; an ordinary user gets a folder without write permission ("Permission
// denied"). A read-only home in a test.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder) : m_native(QFile::encodeName(folder))
    {
        if (::geteuid() != 0) {
            m_chmod = ::chmod(m_native.constData(), 0555) == 0;
            return;
        }
        // A mount namespace of this thread's own: nothing of the mount reaches the machine.
        static thread_local bool ownNamespace =
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        m_mounted = ownNamespace &&
                    ::mount(m_native.constData(), m_native.constData(), nullptr, MS_BIND,
                            nullptr) == 0;
        if (m_mounted &&
            ::mount(nullptr, m_native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                    nullptr) != 0) {
            ::umount(m_native.constData());
            m_mounted = false;
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount(m_native.constData());
        if (m_chmod)
            ::chmod(m_native.constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False when the folder could not be made read-only (the test cannot show one then).
    bool active() const { return m_mounted || m_chmod; }
    // The system's code for a write refused there.
    int code() const { return m_mounted ? EROFS : EACCES; }

private:
    QByteArray m_native;
    bool m_mounted = false;
    bool m_chmod = false;
};
