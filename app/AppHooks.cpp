// The hooks table and the measurement tool-event notifier.
#include "app/AppHooks.h"

#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"

AppHooks& TheAppHooks()
{
    static AppHooks hooks;
    return hooks;
}

void SendUnitListChanged(int32_t event)
{
    if (!MainFrame)
        return;
    const WindowHandle frame = MainFrame->handle();
    for (QObject* o : MainFrame->findChildren<QObject*>()) {
        auto* window = dynamic_cast<MessageWindow*>(o);
        if (window && window->handle() != frame)
            SendMessage(window->handle(), Msg::UnitListChanged, uintptr_t(event), 0);
    }
    SendMessage(frame, Msg::UnitListChanged, uintptr_t(event), 0);
}

void OnMeasureToolEvent(int32_t event, QWidget* /*view*/, bool autoMeasurePane)
{
    if (!MainFrame)
        return;
    if (event == 17 || event == 18)
        SendUnitListChanged(event);
    else if ((event == 10 || event == 15) && autoMeasurePane)
        PostMessage(MainFrame->handle(), Msg::ShowPane, 535, 0);
    // The view's own reaction to the tool change joins with the image views.
}
