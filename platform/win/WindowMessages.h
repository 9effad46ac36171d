// Posting and sending numbered messages to message windows from any thread.
#pragma once

#include "platform/win/WindowMessage.h"

// Queues the message for the window's thread; false (and nothing queued) when the window
// is gone or the number is below WM_USER. Messages from one thread arrive in posting order.
bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Posts with an owned heap block: lParam becomes the block's address and the receiver takes
// the block with WindowMessage::takeBlock<T>(). The block is freed on every road where it
// is not taken: refused post, window destroyed before handling, handler that leaves it.
bool PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, MessageBlock block);

// On the window's own thread the handler runs at once; from another thread the caller waits
// until the window's thread has run it. Returns the handler's result, or 0 when the window
// is gone (also when it is destroyed while the caller waits) or the number is below WM_USER.
// The waiting thread runs no messages of its own windows meanwhile: two threads must not
// send to each other's windows at the same time.
intptr_t SendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
