// One window message as its handler sees it, and the handle that names a message window.
#pragma once

#include "platform/win/MessageBlock.h"

#include <cstdint>
#include <functional>
#include <memory>

// Application messages start here; lower numbers are not carried.
inline constexpr uint32_t WM_USER = 1024;

// Names a live MessageWindow across threads. Handles are never reused, so a handle of a
// destroyed window stays dead.
struct WindowHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const WindowHandle&) const = default;
};

struct WindowMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0; // the block's address when a block was posted
    MessageBlock block;  // freed after the handler unless the handler took it

    template <class T> std::unique_ptr<T> takeBlock() { return block.take<T>(); }
};

// Returns the message's result (what SendMessage gives back; ignored for posted messages).
using MessageHandler = std::function<intptr_t(WindowMessage&)>;
