// LibusbContext: one libusb session and the thread that runs its events while any device is open.
#pragma once

#include "sdk/platform/LibusbApi.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace pelmora {

class LibusbContext {
public:
    explicit LibusbContext(LibusbApi& api);
    ~LibusbContext();
    LibusbContext(const LibusbContext&) = delete;
    LibusbContext& operator=(const LibusbContext&) = delete;

    LibusbApi& Api() { return api_; }
    // Null when libusb could not start (no USB support on this machine).
    libusb_context* Get() const { return ctx_; }

    // Transfer completions are delivered on the event thread, which runs while
    // at least one device holds it.
    void AcquireEvents();
    void ReleaseEvents();

private:
    void Run();

    LibusbApi& api_;
    libusb_context* ctx_ = nullptr;
    std::mutex mutex_;
    int users_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace pelmora
