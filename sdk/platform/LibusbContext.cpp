// LibusbContext: session start, and the event thread started by the first open device.
#include "sdk/platform/LibusbContext.h"

namespace pelmora {

LibusbContext::LibusbContext(LibusbApi& api) : api_(api)
{
    if (api_.Init(&ctx_) != LIBUSB_SUCCESS)
        ctx_ = nullptr;
}

LibusbContext::~LibusbContext()
{
    {
        std::lock_guard lock(mutex_);
        users_ = 0;
    }
    if (thread_.joinable()) {
        stop_ = true;
        api_.InterruptEventHandler(ctx_);
        thread_.join();
    }
    if (ctx_ != nullptr)
        api_.Exit(ctx_);
}

void LibusbContext::AcquireEvents()
{
    std::lock_guard lock(mutex_);
    if (users_++ > 0)
        return;
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

void LibusbContext::ReleaseEvents()
{
    // Joined under the lock: the event thread never takes it, and a new first
    // user must not start a thread while the old one still runs.
    std::lock_guard lock(mutex_);
    if (users_ == 0 || --users_ > 0)
        return;
    stop_ = true;
    api_.InterruptEventHandler(ctx_);
    if (thread_.joinable())
        thread_.join();
}

void LibusbContext::Run()
{
    while (!stop_.load())
        api_.HandleEvents(ctx_, 100);
}

} // namespace pelmora
