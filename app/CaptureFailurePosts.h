// How the capture save queue's failures reach the window that tells the user.
#pragma once

#include "platform/win/WindowMessage.h"
#include "video/CaptureSaveQueue.h"

// Sets the queue's failure hooks to post to window: a single capture that could not be saved
// (CaptureSaveFailed, the file and the reason) and a series stopped at its first failure
// (CaptureSeriesFailed, the series number, the file, the reason and how many were saved). The
// hooks run on the queue's workers; the window shows the message on its own thread.
void PostCaptureFailuresTo(CaptureSaveQueue::Hooks& hooks, WindowHandle window);
