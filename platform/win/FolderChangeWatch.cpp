// Folders watched for entries that come, go or are renamed, each folder addressed by its bytes.
#include "platform/win/FolderChangeWatch.h"

#include "platform/win/FileNameText.h"

#include <QSocketNotifier>

#include <cerrno>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t EntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

} // namespace

FolderChangeWatch::FolderChangeWatch(Changed changed)
    : m_changed(std::move(changed)), m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0)
        return; // nothing is watched: callers read a folder again when they show it
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { ReadEvents(); });
}

FolderChangeWatch::~FolderChangeWatch()
{
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd); // ends every watch with it
}

bool FolderChangeWatch::Watch(const QString& folder)
{
    if (m_fd < 0)
        return false;
    if (m_watchOf.contains(folder))
        return true;
    const QByteArray native = EncodeFileNameQt(folder);
    if (native.isEmpty())
        return false;
    const int wd = ::inotify_add_watch(m_fd, native.constData(), EntryEvents | IN_ONLYDIR);
    if (wd < 0)
        return false;
    m_watchOf.insert(folder, wd);
    m_folders.insert(wd, folder);
    return true;
}

void FolderChangeWatch::Unwatch(const QString& folder)
{
    const auto it = m_watchOf.constFind(folder);
    if (it == m_watchOf.cend())
        return;
    const int wd = it.value();
    m_watchOf.erase(it);
    m_folders.remove(wd, folder);
    // The system gives a folder reached by two paths one watch: it ends with the last of them.
    if (!m_folders.contains(wd))
        ::inotify_rm_watch(m_fd, wd);
}

void FolderChangeWatch::ReadEvents()
{
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return; // EAGAIN: all read
        }
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (at > n)
                break; // the system never cuts an event; nothing past the read is trusted
            if (e->mask & IN_Q_OVERFLOW) {
                for (auto it = m_watchOf.cbegin(); it != m_watchOf.cend(); ++it)
                    m_changed(it.key(), QString(), true);
                continue;
            }
            if (e->mask & IN_IGNORED) {
                // The folder is gone (or unmounted): the system ended its watch.
                for (const QString& folder : m_folders.values(e->wd))
                    m_watchOf.remove(folder);
                m_folders.remove(e->wd);
                continue;
            }
            if (!(e->mask & EntryEvents) || e->len == 0)
                continue;
            const QString name = DecodeFileNameQt(
                QByteArrayView(e->name, qsizetype(qstrnlen(e->name, e->len))));
            // A copy: the callback may watch or unwatch folders.
            const QList<QString> folders = m_folders.values(e->wd);
            for (const QString& folder : folders)
                m_changed(folder, name, (e->mask & IN_ISDIR) != 0);
        }
    }
}
