// A window object that receives numbered messages and timers: its message map.
#pragma once

#include "platform/win/WindowMessage.h"

#include <QObject>

#include <functional>
#include <map>

class QTimer;

// Lives on one thread (normally the UI thread) and runs its handlers there. A frame or a
// dialog holds one as a Qt child, so it dies with its owner; messages still queued for it
// are then dropped and their blocks freed.
class MessageWindow : public QObject {
public:
    explicit MessageWindow(QObject* parent = nullptr);
    ~MessageWindow() override;

    WindowHandle handle() const { return m_handle; }

    // The message map: one handler per message number, a later one replaces an earlier one.
    // Handlers are registered and run on the window's thread.
    void onMessage(uint32_t message, MessageHandler handler);
    void onTimer(std::function<void(uint32_t id)> handler);

    // Starts (or restarts with the new period) the timer of that id; periods below 10 ms
    // run at 10 ms. Only on the window's thread; false elsewhere.
    bool SetTimer(uint32_t id, uint32_t elapseMs);
    // False when no timer of that id runs or when called from another thread.
    bool KillTimer(uint32_t id);

    // Runs the handler of the message on the calling thread; 0 when none is registered.
    intptr_t dispatch(WindowMessage& message);

protected:
    bool event(QEvent* e) override;

private:
    WindowHandle m_handle;
    std::map<uint32_t, MessageHandler> m_handlers;
    std::function<void(uint32_t)> m_timerHandler;
    std::map<uint32_t, QTimer*> m_timers; // Qt children of this window
};
