// CameraRegistry: ownership of the open camera objects between their open and their close.
#include "sdk/api/camera/CameraRegistry.h"

#include <mutex>
#include <unordered_map>

namespace pelmora {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<IPelmora*, std::unique_ptr<BaseImpl>> cameras;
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
    Registry& r = Cameras();
    std::lock_guard lock(r.mutex);
    r.cameras.emplace(h, std::move(camera));
    return h;
}

bool DestroyCamera(IPelmora* handle)
{
    std::unique_ptr<BaseImpl> gone;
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

} // namespace pelmora
