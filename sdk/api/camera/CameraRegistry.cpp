// CameraRegistry: ownership of the open camera objects between their open and their close.
#include "sdk/api/camera/CameraRegistry.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace pelmora {
namespace {

struct Registry {
    ~Registry()
    {
        // Closes still running when the library unloads end before what they use goes.
        std::vector<std::thread> running;
        {
            std::lock_guard lock(mutex);
            running.swap(closers);
        }
        for (std::thread& t : running)
            t.join();
    }

    std::mutex mutex;
    // Shared so that a call in progress (a CameraPin) outlives a Close on another thread.
    std::unordered_map<IPelmora*, std::shared_ptr<void>> cameras;
    // The threads of CloseLater, and how many of them have not finished their close.
    std::vector<std::thread> closers;
    size_t closing = 0;
    std::condition_variable closed;
};

Registry& Cameras()
{
    // Cameras still open when the library unloads are closed with it.
    static Registry r;
    return r;
}

} // namespace

IPelmora* RegisterCamera(std::unique_ptr<BaseImpl> camera)
{
    if (!camera)
        return nullptr;
    IPelmora* h = camera->Interface();
    return RegisterHandle(h, std::shared_ptr<BaseImpl>(std::move(camera)));
}

IPelmora* RegisterHandle(IPelmora* handle, std::shared_ptr<void> owner)
{
    if (handle == nullptr)
        return nullptr;
    Registry& r = Cameras();
    std::lock_guard lock(r.mutex);
    r.cameras.insert_or_assign(handle, std::move(owner));
    return handle;
}

bool DestroyCamera(IPelmora* handle)
{
    std::shared_ptr<void> gone;
    {
        Registry& r = Cameras();
        std::lock_guard lock(r.mutex);
        auto it = r.cameras.find(handle);
        if (it == r.cameras.end())
            return false;
        gone = std::move(it->second);
        r.cameras.erase(it);
    }
    // Destroyed outside the lock: the object joins nothing any more, but its parts close
    // their device.
    gone.reset();
    return true;
}

bool CloseLater(IPelmora* handle, std::function<void()> close)
{
    Registry& r = Cameras();
    std::shared_ptr<void> owner;
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(r.mutex);
        auto it = r.cameras.find(handle);
        if (it == r.cameras.end())
            return false;
        owner = std::move(it->second);
        r.cameras.erase(it);
        // Threads of earlier closes that have all ended are joined here, off the lock.
        if (r.closing == 0)
            finished.swap(r.closers);
        ++r.closing;
        r.closers.emplace_back([&r, owner = std::move(owner), close = std::move(close)]() mutable {
            close();
            owner.reset();
            {
                std::lock_guard done(r.mutex);
                --r.closing;
            }
            r.closed.notify_all();
        });
    }
    for (std::thread& t : finished)
        t.join();
    return true;
}

bool WaitForLaterCloses(std::chrono::milliseconds bound)
{
    Registry& r = Cameras();
    std::unique_lock lock(r.mutex);
    return r.closed.wait_for(lock, bound, [&] { return r.closing == 0; });
}

size_t OpenCameraCount()
{
    Registry& r = Cameras();
    std::lock_guard lock(r.mutex);
    return r.cameras.size();
}

CameraPin::CameraPin(IPelmora* handle)
{
    if (handle == nullptr)
        return;
    Registry& r = Cameras();
    std::lock_guard lock(r.mutex);
    auto it = r.cameras.find(handle);
    if (it == r.cameras.end())
        return;
    keep_ = it->second;
    found_ = true;
}

} // namespace pelmora
