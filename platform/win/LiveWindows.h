// The table of message windows that exist now, by handle; the only road from a handle to a window.
#pragma once

#include "platform/win/WindowMessage.h"

#include <functional>

class MessageWindow;

namespace LiveWindows {

WindowHandle add(MessageWindow* window);
void remove(WindowHandle handle);
// Runs fn with the window (or null when it is gone) while the table is locked, so the
// window cannot be removed meanwhile. fn must not call back into the table.
void with(WindowHandle handle, const std::function<void(MessageWindow*)>& fn);

} // namespace LiveWindows
