// A window object that receives numbered messages and timers: its message map.
#include "platform/win/MessageWindow.h"

#include "platform/win/LiveWindows.h"
#include "platform/win/MessageEvents.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {

// Shorter periods are raised to this, so a timer of 0 ms cannot spin the event loop.
constexpr uint32_t kMinTimerMs = 10;

} // namespace

MessageWindow::MessageWindow(QObject* parent) : QObject(parent), m_handle(LiveWindows::add(this)) {}

MessageWindow::~MessageWindow() {
    // Out of the table first: from here on no thread can queue anything new for us. The
    // QObject destructor then deletes the events still queued, which frees their blocks
    // and releases waiting senders.
    LiveWindows::remove(m_handle);
}

void MessageWindow::onMessage(uint32_t message, MessageHandler handler) {
    m_handlers[message] = std::move(handler);
}

void MessageWindow::onTimer(std::function<void(uint32_t)> handler) {
    m_timerHandler = std::move(handler);
}

bool MessageWindow::SetTimer(uint32_t id, uint32_t elapseMs) {
    if (QThread::currentThread() != thread())
        return false;
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] {
            // Copied: the handler may replace itself or kill this timer.
            if (auto h = m_timerHandler)
                h(id);
        });
    }
    timer->start(int(std::clamp<uint32_t>(elapseMs, kMinTimerMs, INT32_MAX)));
    return true;
}

bool MessageWindow::KillTimer(uint32_t id) {
    if (QThread::currentThread() != thread())
        return false;
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    it->second->stop();
    // The timer may be the one whose timeout is running now.
    it->second->deleteLater();
    m_timers.erase(it);
    return true;
}

intptr_t MessageWindow::dispatch(WindowMessage& message) {
    const auto it = m_handlers.find(message.message);
    if (it == m_handlers.end())
        return 0;
    // Copied: the handler may change the map or destroy this window.
    const MessageHandler handler = it->second;
    return handler(message);
}

bool MessageWindow::event(QEvent* e) {
    if (e->type() == PostedMessageEvent::eventType()) {
        dispatch(static_cast<PostedMessageEvent*>(e)->message);
        return true;
    }
    if (e->type() == SentMessageEvent::eventType()) {
        auto* sent = static_cast<SentMessageEvent*>(e);
        const auto reply = sent->reply;
        reply->complete(dispatch(sent->message));
        return true;
    }
    return QObject::event(e);
}
