// NetworkCameraControl: forwarding to the network library and mapping its answers to HRESULTs.
#include "camerapane/NetworkCameraControl.h"

#include "camerapane/NetworkCameraRecord.h"

#include <cstring>

namespace {

// Reduces the library's integer answers to two results: below zero becomes Fail, zero and above
// become Ok. The particular negative number is dropped, so an answer of 3 comes back as Ok and one
// of -7 as plain Fail.
int32_t Result(int answer)
{
    return answer < 0 ? CameraResult::Fail : CameraResult::Ok;
}

} // namespace

std::shared_ptr<NetworkCameraControl>
NetworkCameraControl::Create(const NetworkParameterCalls& calls, void* handle)
{
    // get_Para and put_Para use these two pointers without testing them, so no object may exist
    // without them. The other pointers may be null and are tested where they are used.
    if (!handle || !calls.get_Para || !calls.put_Para)
        return nullptr;
    // The constructor is private and out of reach of std::make_shared, hence the plain new.
    return std::shared_ptr<NetworkCameraControl>(new NetworkCameraControl(calls, handle));
}

int32_t NetworkCameraControl::get_Para(uint32_t id, int32_t* value)
{
    if (!value)
        return CameraResult::Pointer;
    // The library writes into a local, so the caller's value stays as it was when the call fails.
    int v = 0;
    const int32_t hr = Result(m_calls.get_Para(m_handle, id, &v));
    if (Succeeded(hr))
        *value = v;
    return hr;
}

int32_t NetworkCameraControl::put_Para(uint32_t id, int32_t value)
{
    return Result(m_calls.put_Para(m_handle, id, value));
}

const void* NetworkCameraControl::get_Device()
{
    return m_calls.get_Device ? m_calls.get_Device(m_handle) : nullptr;
}

bool NetworkCameraControl::entryEnabled(uint32_t id)
{
    const void* record = get_Device();
    if (!record)
        return false;
    NetworkInfo info{};
    // Copies info.size() bytes, so the library's record must be at least that long. Nothing is
    // cached: the record is asked for again at each switch call.
    std::memcpy(info.data(), record, info.size());
    return NetworkParamEnabled(info, id);
}

// The record picks the route: an enabled entry goes through get_Para by id, otherwise the
// dedicated call is used, and without that the answer is NotImpl. A missing record counts as not
// enabled. If get_Para fails on an enabled entry, its failure is returned and the fallback is not
// tried.
int32_t NetworkCameraControl::getSwitch(uint32_t id, int (*fallback)(void*, int*), int32_t* value)
{
    if (entryEnabled(id))
        return get_Para(id, value);
    if (!fallback)
        return CameraResult::NotImpl;
    if (!value)
        return CameraResult::Pointer;
    int v = 0;
    const int32_t hr = Result(fallback(m_handle, &v));
    if (Succeeded(hr))
        *value = v;
    return hr;
}

int32_t NetworkCameraControl::putSwitch(uint32_t id, int (*fallback)(void*, int), int32_t value)
{
    if (entryEnabled(id))
        return put_Para(id, value);
    return fallback ? Result(fallback(m_handle, value)) : CameraResult::NotImpl;
}

int32_t NetworkCameraControl::get_HFlip(int32_t* flip)
{
    return getSwitch(NetParam::HFlip, m_calls.get_HFlip, flip);
}
int32_t NetworkCameraControl::put_HFlip(int32_t flip)
{
    return putSwitch(NetParam::HFlip, m_calls.put_HFlip, flip);
}
int32_t NetworkCameraControl::get_VFlip(int32_t* flip)
{
    return getSwitch(NetParam::VFlip, m_calls.get_VFlip, flip);
}
int32_t NetworkCameraControl::put_VFlip(int32_t flip)
{
    return putSwitch(NetParam::VFlip, m_calls.put_VFlip, flip);
}
int32_t NetworkCameraControl::get_Chrome(int32_t* mono)
{
    return getSwitch(NetParam::Grey, m_calls.get_Chrome, mono);
}
int32_t NetworkCameraControl::put_Chrome(int32_t mono)
{
    return putSwitch(NetParam::Grey, m_calls.put_Chrome, mono);
}

int32_t NetworkCameraControl::get_Negative(int32_t* on)
{
    // No parameter id stands behind this switch, so the record is not consulted.
    if (!m_calls.get_Negative)
        return CameraResult::NotImpl;
    if (!on)
        return CameraResult::Pointer;
    int v = 0;
    const int32_t hr = Result(m_calls.get_Negative(m_handle, &v));
    if (Succeeded(hr))
        *on = v;
    return hr;
}
int32_t NetworkCameraControl::put_Negative(int32_t on)
{
    return m_calls.put_Negative ? Result(m_calls.put_Negative(m_handle, on))
                                : CameraResult::NotImpl;
}

int32_t NetworkCameraControl::get_Resolution(uint32_t index, int32_t* width, int32_t* height)
{
    if (!m_calls.get_Size_ById || !width || !height)
        return CameraResult::NotImpl;
    int w = 0, h = 0;
    const int32_t r = Result(m_calls.get_Size_ById(m_handle, index, &w, &h));
    // Width and height are written together or not at all, so a failure never leaves a mixed size.
    if (r >= 0)
        *width = w, *height = h;
    return r;
}

int32_t NetworkCameraControl::get_Size(int32_t* width, int32_t* height)
{
    if (!m_calls.get_Size || !width || !height)
        return CameraResult::NotImpl;
    int w = 0, h = 0;
    const int32_t r = Result(m_calls.get_Size(m_handle, &w, &h));
    if (r >= 0)
        *width = w, *height = h;
    return r;
}

int32_t NetworkCameraControl::get_StillSize(int32_t* width, int32_t* height)
{
    if (!m_calls.get_CapSize || !width || !height)
        return CameraResult::NotImpl;
    int w = 0, h = 0;
    const int32_t r = Result(m_calls.get_CapSize(m_handle, &w, &h));
    if (r >= 0)
        *width = w, *height = h;
    return r;
}
