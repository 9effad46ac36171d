// The Qt events that carry posted and sent window messages to their window's thread.
#include "platform/win/MessageEvents.h"

QEvent::Type PostedMessageEvent::eventType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QEvent::Type SentMessageEvent::eventType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void SendReply::complete(intptr_t result) {
    std::lock_guard lock(m_mutex);
    if (m_completed)
        return;
    m_completed = true;
    m_result = result;
    m_done.notify_all();
}

intptr_t SendReply::wait() {
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_completed; });
    return m_result;
}
