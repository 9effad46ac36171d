// The queue of files handed over by later starts.
#include "app/HandOverQueue.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <utility>

HandOverQueue::HandOverQueue(std::function<void(const QString&)> open,
                             std::function<void()> activate)
    : m_open(std::move(open)), m_activate(std::move(activate))
{
    m_watch->answered = [this] {
        if (!m_pending.empty())
            OpenPendingLater();
    };
}

HandOverQueue::~HandOverQueue()
{
    m_watch->answered = nullptr;
}

MessageSink HandOverQueue::Watch(MessageSink sink)
{
    return [watch = m_watch, sink = std::move(sink)](MessageIcon icon, const QString& text) {
        ++watch->up;
        if (sink)
            sink(icon, text);
        if (--watch->up == 0 && watch->answered)
            watch->answered();
    };
}

bool HandOverQueue::MessageUp()
{
    if (m_watch->up > 0)
        return true;
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return false;
    // A box the program shows by another road: the files wait for it to be answered.
    if (m_waitingOn != box) {
        m_waitingOn = box;
        QObject::connect(box, &QDialog::finished, &m_context, [this] { OpenPendingLater(); },
                         Qt::QueuedConnection);
    }
    return true;
}

void HandOverQueue::Arrive(const QString& path)
{
    if (!path.isEmpty())
        m_pending.push_back(path);
    if (MessageUp()) {
        // The question comes forward, not the window it stands over.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        return;
    }
    if (m_activate)
        m_activate();
    OpenPending();
}

void HandOverQueue::OpenPendingLater()
{
    QMetaObject::invokeMethod(&m_context, [this] { OpenPending(); }, Qt::QueuedConnection);
}

void HandOverQueue::OpenPending()
{
    // Opening a file may show a message, and files may arrive while it is up: this loop,
    // already running further out, takes them once the message is answered.
    if (m_opening)
        return;
    m_opening = true;
    while (!m_pending.empty() && !MessageUp()) {
        const QString path = std::move(m_pending.front());
        m_pending.pop_front();
        if (m_open)
            m_open(path);
    }
    m_opening = false;
}
