// Posting and sending numbered messages to message windows from any thread.
#include "platform/win/WindowMessages.h"

#include "platform/win/LiveWindows.h"
#include "platform/win/MessageEvents.h"
#include "platform/win/MessageWindow.h"

#include <QCoreApplication>
#include <QThread>

namespace {

bool Post(WindowHandle window, WindowMessage m) {
    if (m.message < WM_USER)
        return false;
    bool queued = false;
    // Queued under the table lock: the window cannot be destroyed between the lookup and
    // the post, and once queued the event is either handled or deleted with the window.
    LiveWindows::with(window, [&](MessageWindow* target) {
        if (!target)
            return;
        QCoreApplication::postEvent(target, new PostedMessageEvent(std::move(m)));
        queued = true;
    });
    return queued;
}

} // namespace

bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowMessage m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    return Post(window, std::move(m));
}

bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, MessageBlock block) {
    WindowMessage m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = reinterpret_cast<intptr_t>(block.address());
    m.block = std::move(block);
    return Post(window, std::move(m));
}

intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message < WM_USER)
        return 0;
    WindowMessage m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;

    MessageWindow* direct = nullptr;
    std::shared_ptr<SendReply> reply;
    LiveWindows::with(window, [&](MessageWindow* target) {
        if (!target)
            return;
        QThread* owner = target->thread();
        if (owner == QThread::currentThread()) {
            // Only this thread can destroy the window, so it outlives the lookup.
            direct = target;
        } else if (owner && !owner->isFinished()) {
            reply = std::make_shared<SendReply>();
            QCoreApplication::postEvent(target, new SentMessageEvent(std::move(m), reply));
        }
    });
    if (direct)
        return direct->dispatch(m);
    return reply ? reply->wait() : 0;
}
