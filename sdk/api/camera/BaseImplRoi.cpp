// BaseImpl: the sensor region of interest of the preview resolution: put_Roi, get_Roi and the
// region restored at open.
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/camera/BaseImpl.h"

#include <chrono>
#include <cstdio>

namespace pelmora {
namespace {

std::string Key(const char* name, uint32_t index)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%u", name, index);
    return buf;
}

} // namespace

bool BaseImpl::RoiRowsMirrored() const
{
    // The caller's rows count from the top of the delivered picture; the device record counts
    // them in the order the sensor reads them out. Frames leave us top row first, so with
    // UPSIDE_DOWN on (the raw rows kept in their order) the two coincide, and only a picture
    // turned the other way has its region mirrored within the resolution.
    return pipeline_->upsideDown == 0;
}

HRESULT BaseImpl::put_Roi(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    if (TraceOn())
        LogPrintf("%s: %u, %u, %u, %u", "put_Roi", x, y, w, h);
    if ((x | y | w | h) & 1)
        return HrInvalidArg;
    const uint32_t W = PreviewWidth(), H = PreviewHeight();
    if (x != 0 || y != 0 || w != 0) {
        if (w < 16 || h < 16 || x >= W || y >= H || w > W || h > H || x + w > W || y + h > H)
            return HrInvalidArg;
    } else if (h != 0) {
        return HrInvalidArg;
    }
    const auto life = LifeLock();
    // A stream that lost its device cannot take a new region: nothing is stored for it either.
    if (started_ && DeviceGone())
        return HrDeviceLost;
    const bool set = x != 0 || y != 0 || (w != 0 && (w != W || h != H));
    const uint32_t n = previewResolution_;
    RoiRect rect{};
    if (set) {
        rect = RoiRect{static_cast<int32_t>(x), static_cast<int32_t>(y),
                       static_cast<int32_t>(x + w), static_cast<int32_t>(y + h)};
        if (RoiRowsMirrored()) {
            rect.y0 = static_cast<int32_t>(H - y - h);
            rect.y1 = static_cast<int32_t>(H - y);
        }
        settings_->PutInt(Key("roi", n).c_str(), static_cast<int32_t>(n));
        settings_->PutUInt(Key("xOffset", n).c_str(), x);
        settings_->PutUInt(Key("yOffset", n).c_str(), y);
        settings_->PutUInt(Key("xWidth", n).c_str(), w);
        settings_->PutUInt(Key("yHeight", n).c_str(), h);
    } else {
        settings_->PutInt(Key("roi", n).c_str(), -1);
    }
    if (!settings_->god) {
        const HRESULT wrong = CheckWrongThread();
        if (Failed(wrong))
            return wrong;
    }
    if (!(device_->RequestedRoi() == rect))
        device_->RequestRoi(rect);
    device_->OnRoiChanged();
    pipeline_->AfterRoiRequested();
    pipeline_->PL_SetDfcStatus(-1);
    pipeline_->PL_SetFfcStatus(-1);
    if (!started_)
        return HrOk;
    if (settings_->god) {
        if (device_->triggerMode != 0 && grabThread_.joinable()) {
            grabWake_.Set();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (grabState_ != GrabState::Stopped && device_->NewRoiPending() &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            grabWake_.Reset();
        }
        return HrOk;
    }
    stop_step();
    started_ = true;
    const HRESULT hr = start_step(false, true);
    return Failed(hr) ? hr : HrOk;
}

HRESULT BaseImpl::get_Roi(uint32_t* x, uint32_t* y, uint32_t* w, uint32_t* h)
{
    const uint32_t W = PreviewWidth(), H = PreviewHeight();
    RoiRect r = device_->RequestedRoi();
    if (r.Empty())
        r = RoiRect{0, 0, static_cast<int32_t>(W), static_cast<int32_t>(H)};
    if (x)
        *x = static_cast<uint32_t>(r.x0);
    if (w)
        *w = static_cast<uint32_t>(r.Width());
    if (h)
        *h = static_cast<uint32_t>(r.Height());
    if (y)
        *y = RoiRowsMirrored() ? H - static_cast<uint32_t>(r.y1) : static_cast<uint32_t>(r.y0);
    return HrOk;
}

void BaseImpl::RestoreRoi()
{
    if (settings_->god || !settings_->tree)
        return;
    const uint32_t n = previewResolution_;
    if (settings_->GetPlainInt(Key("roi", n).c_str(), -1) != static_cast<int32_t>(n))
        return;
    const int32_t x = settings_->GetPlainInt(Key("xOffset", n).c_str(), 0);
    const int32_t w = settings_->GetPlainInt(Key("xWidth", n).c_str(), 0);
    const int32_t y = settings_->GetPlainInt(Key("yOffset", n).c_str(), 0);
    const int32_t h = settings_->GetPlainInt(Key("yHeight", n).c_str(), 0);
    if (x >= 0 && w >= 0 && y >= 0 && h >= 0)
        put_Roi(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(w),
                static_cast<uint32_t>(h));
}

} // namespace pelmora
