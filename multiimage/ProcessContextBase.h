// Reference-counted context of one multi-image worker (stitching, HDR): thread, cancel flag,
// result and the progress window it reports to.
#pragma once

#include "image/PackedDib.h"
#include "libsrc/kelvo/core/usys_smartptr.h"
#include "platform/win/WindowMessage.h"
#include "platform/win/WorkerThread.h"

#include <atomic>
#include <cstdint>

// The command, the worker, the progress dialog and the completion handler each hold one
// reference; whoever releases the last one destroys the context (joining the finished thread).
class ProcessContextBase : public usys_smartptr_mtbase {
public:
    WorkerThread thread;            // created suspended by the command, resumed by the dialog
    std::atomic<int32_t> cancel{0}; // set to 1 by the progress dialog; polled by the worker
    PackedDibPtr result;            // written by the worker
    // The progress dialog's window, written once before the worker is resumed.
    std::atomic<uint64_t> progressWindow{0};

    WindowHandle ProgressWindow() const { return WindowHandle{progressWindow.load()}; }

protected:
    ~ProcessContextBase() override = default;
};
