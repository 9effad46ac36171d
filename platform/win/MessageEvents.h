// The Qt events that carry posted and sent window messages to their window's thread.
#pragma once

#include "platform/win/WindowMessage.h"

#include <QEvent>

#include <condition_variable>
#include <memory>
#include <mutex>

class PostedMessageEvent : public QEvent {
public:
    static QEvent::Type eventType();
    explicit PostedMessageEvent(WindowMessage m) : QEvent(eventType()), message(std::move(m)) {}
    WindowMessage message; // its block is freed with the event when the window is gone
};

// The rendezvous of a sending thread and the window's thread.
class SendReply {
public:
    void complete(intptr_t result);
    intptr_t wait();

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_completed = false;
    intptr_t m_result = 0;
};

class SentMessageEvent : public QEvent {
public:
    static QEvent::Type eventType();
    SentMessageEvent(WindowMessage m, std::shared_ptr<SendReply> r)
        : QEvent(eventType()), message(std::move(m)), reply(std::move(r)) {}
    // An event dropped unhandled (its window destroyed) still releases the sender with 0.
    ~SentMessageEvent() override { reply->complete(0); }

    WindowMessage message;
    std::shared_ptr<SendReply> reply;
};
