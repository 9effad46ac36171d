// Files that later starts hand to the running program: opened in the order they came, each
// once, but never while a message of the program waits for its answer.
#pragma once

#include "app/FatalMessage.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class QDialog;

class HandOverQueue {
public:
    // open: opens one path as a document; activate: brings the main window forward.
    HandOverQueue(std::function<void(const QString& path)> open, std::function<void()> activate);
    ~HandOverQueue();
    HandOverQueue(const HandOverQueue&) = delete;
    HandOverQueue& operator=(const HandOverQueue&) = delete;

    // A hand-over (an empty path: a plain second start). While a message is up, the message
    // comes forward and the path waits for its answer; otherwise the program comes forward
    // and the path opens.
    void Arrive(const QString& path);
    // The sink that shows the program's messages, so that the queue knows while one is up. It
    // may outlive the queue (copies of it are kept by services that outlive the program).
    MessageSink Watch(MessageSink sink);

    size_t pending() const { return m_pending.size(); }

private:
    void OpenPending();
    // The message box that waits for an answer, if any: one shown through a watched sink or
    // any other the program shows.
    bool MessageUp();
    void OpenPendingLater();

    std::function<void(const QString&)> m_open;
    std::function<void()> m_activate;
    std::deque<QString> m_pending;
    // Shared with the watched sinks: how many messages are up, and what an answer does.
    struct MessageWatch {
        int up = 0;
        std::function<void()> answered;
    };
    std::shared_ptr<MessageWatch> m_watch = std::make_shared<MessageWatch>();
    bool m_opening = false;
    QPointer<QDialog> m_waitingOn;
    QObject m_context; // queued calls end with the queue
};
