// The network-camera library's exported functions: handles of open cameras and streams and the
// calls on them. Every call checks its handle against the open ones first.
#include "platform/varnest/VarnestCamera.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#define VARNEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int VarnestFail = -1;

struct Handles {
    std::mutex mutex;
    std::map<void*, std::shared_ptr<VarnestCamera>> open;
};

Handles& TheHandles()
{
    static Handles handles;
    return handles;
}

// Bit 0: RTSP over TCP (RTP interleaved) instead of UDP.
std::atomic<uint32_t> PrivateFlags{0};

std::shared_ptr<VarnestCamera> Find(void* handle)
{
    Handles& h = TheHandles();
    std::lock_guard lock(h.mutex);
    auto it = h.open.find(handle);
    return it == h.open.end() ? nullptr : it->second;
}

int Ok(bool ok)
{
    return ok ? 0 : VarnestFail;
}

} // namespace

VARNEST_EXPORT void* Varnest_Open(const char* address)
{
    if (!address)
        return nullptr;
    auto camera = VarnestCamera::Open(address, (PrivateFlags.load() & 1) != 0);
    if (!camera)
        return nullptr;
    void* handle = camera.get();
    Handles& h = TheHandles();
    std::lock_guard lock(h.mutex);
    h.open.emplace(handle, std::move(camera));
    return handle;
}

VARNEST_EXPORT int Varnest_PriFlag(uint32_t value, uint32_t mask)
{
    uint32_t old = PrivateFlags.load();
    while (!PrivateFlags.compare_exchange_weak(old, (old & ~mask) | (value & mask))) {
    }
    return 0;
}

VARNEST_EXPORT int Varnest_StartPushMode(void* handle, VarnestPushCallback callback, int,
                                         void* context)
{
    auto camera = Find(handle);
    return Ok(camera && camera->StartPush(callback, context));
}

// Ends the camera's pushing and stills and closes it; the handle is invalid afterwards.
VARNEST_EXPORT void Varnest_Stop(void* handle)
{
    std::shared_ptr<VarnestCamera> camera;
    {
        Handles& h = TheHandles();
        std::lock_guard lock(h.mutex);
        auto it = h.open.find(handle);
        if (it == h.open.end())
            return;
        camera = std::move(it->second);
        h.open.erase(it);
    }
    camera->Close();
}

VARNEST_EXPORT int Varnest_get_Chrome(void* handle, int* value)
{
    auto camera = Find(handle);
    int32_t v = 0;
    if (!camera || !value || !camera->GetPara(NetworkParam::Grey, v))
        return VarnestFail;
    *value = v;
    return 0;
}

VARNEST_EXPORT int Varnest_put_Chrome(void* handle, int value)
{
    auto camera = Find(handle);
    return Ok(camera && camera->PutPara(NetworkParam::Grey, value != 0 ? 1 : 0));
}

VARNEST_EXPORT int Varnest_get_Duration(void* handle, int* duration)
{
    auto camera = Find(handle);
    if (!camera || !duration || camera->DurationMs() <= 0)
        return VarnestFail;
    *duration = camera->DurationMs();
    return 0;
}

namespace {

int GetSwitch(void* handle, uint32_t id, int* value)
{
    auto camera = Find(handle);
    int32_t v = 0;
    if (!camera || !value || !camera->GetPara(id, v))
        return VarnestFail;
    *value = v;
    return 0;
}

} // namespace

VARNEST_EXPORT int Varnest_get_HFlip(void* handle, int* value)
{
    return GetSwitch(handle, NetworkParam::HFlip, value);
}

VARNEST_EXPORT int Varnest_put_HFlip(void* handle, int value)
{
    auto camera = Find(handle);
    return Ok(camera && camera->PutPara(NetworkParam::HFlip, value != 0 ? 1 : 0));
}

VARNEST_EXPORT int Varnest_get_VFlip(void* handle, int* value)
{
    return GetSwitch(handle, NetworkParam::VFlip, value);
}

VARNEST_EXPORT int Varnest_put_VFlip(void* handle, int value)
{
    auto camera = Find(handle);
    return Ok(camera && camera->PutPara(NetworkParam::VFlip, value != 0 ? 1 : 0));
}

VARNEST_EXPORT int Varnest_get_Negative(void* handle, int* value)
{
    auto camera = Find(handle);
    if (!camera || !value)
        return VarnestFail;
    *value = camera->Negative();
    return 0;
}

VARNEST_EXPORT int Varnest_put_Negative(void* handle, int value)
{
    auto camera = Find(handle);
    if (!camera)
        return VarnestFail;
    camera->SetNegative(value);
    return 0;
}

// The camera's device record, valid until the handle is stopped; null for an unknown handle.
VARNEST_EXPORT const void* Varnest_get_Device(void* handle)
{
    auto camera = Find(handle);
    return camera ? &camera->Record() : nullptr;
}

VARNEST_EXPORT int Varnest_get_Para(void* handle, uint32_t id, int* value)
{
    return GetSwitch(handle, id, value);
}

VARNEST_EXPORT int Varnest_put_Para(void* handle, uint32_t id, int value)
{
    auto camera = Find(handle);
    return Ok(camera && camera->PutPara(id, value));
}

VARNEST_EXPORT int Varnest_get_Size(void* handle, int* width, int* height)
{
    auto camera = Find(handle);
    if (!camera || !width || !height)
        return VarnestFail;
    int32_t w = 0, h = 0;
    camera->Size(w, h);
    *width = w;
    *height = h;
    return 0;
}

// Streams have no fixed still size: stills come in the video size.
VARNEST_EXPORT int Varnest_get_CapSize(void* handle, int* width, int* height)
{
    auto camera = Find(handle);
    if (!camera || !width || !height)
        return VarnestFail;
    *width = 0;
    *height = 0;
    return 0;
}

// Sizes by resolution index: a stream has one, the video size.
VARNEST_EXPORT int Varnest_get_Size_ById(void* handle, uint32_t index, int* width, int* height)
{
    if (index != 0)
        return VarnestFail;
    return Varnest_get_Size(handle, width, height);
}

VARNEST_EXPORT int Varnest_get_Pos(void* handle, int* position)
{
    auto camera = Find(handle);
    if (!camera || !position)
        return VarnestFail;
    *position = camera->PositionMs();
    return 0;
}

VARNEST_EXPORT int Varnest_Capture(void* handle, int, VarnestStillCallback callback, void* context)
{
    auto camera = Find(handle);
    return Ok(camera && camera->Capture(callback, context));
}

// The codec's name into a 256-byte buffer; its length.
VARNEST_EXPORT int Varnest_get_Codec(void* handle, char* buffer256)
{
    auto camera = Find(handle);
    if (!camera || !buffer256)
        return 0;
    const std::string name = camera->CodecName().substr(0, 255);
    std::memcpy(buffer256, name.c_str(), name.size() + 1);
    return int(name.size());
}

// Dark-field correction of a picture: a stream has no dark field, the pixels stay as they are.
VARNEST_EXPORT int Varnest_Dfc(void* handle, void* pixels, int width, int height)
{
    return Ok(Find(handle) && pixels && width > 0 && height > 0);
}

// Single steps belong to paused files; streams do not step.
VARNEST_EXPORT int Varnest_Step(void* handle)
{
    auto camera = Find(handle);
    return Ok(camera && camera->Step());
}
