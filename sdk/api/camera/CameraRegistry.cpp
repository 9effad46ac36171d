// CameraRegistry: ownership of the open camera objects between their open and their close.
#include "sdk/api/camera/CameraRegistry.h"

#include <mutex>
#include <unordered_map>

namespace pelmora {
namespace {

struct Registry {
    std::mutex mutex;
    // Shared so that a call in progress (a CameraPin) outlives a Close on another thread.
    std::unordered_map<IPelmora*, std::shared_ptr<void>> cameras;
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
