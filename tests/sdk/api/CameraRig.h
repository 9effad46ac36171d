// CameraRig: emulated cameras in the library's directory and the helpers the camera-object tests
// share: open through the exports, events with deadlines, pulls with deadlines.
#pragma once

#include "../device/EmulatedRig.h"

#include "sdk/api/PelmoraExports.h"
#include "tests/RealTimeSlack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelmora::camera_test {

// The bound of a wait for one frame, still or event. A wait ends as soon as what it waits for
// has come, so the bound only says when to give up: it is set for a loaded machine, where the
// emulated cameras' frames come seconds apart, never for a quiet one.
inline constexpr int kFrameWaitMs = 30000 * ORB_REAL_TIME_SLACK;

// Counts events by id; a wait for several gives up only when they stop coming.
class EventLog {
public:
    static void Callback(uint32_t id, void* ctx) { static_cast<EventLog*>(ctx)->Add(id); }
    void Add(uint32_t id)
    {
        {
            std::lock_guard lock(mutex_);
            ++counts_[id];
            order_.push_back(id);
            threads_.push_back(std::this_thread::get_id());
        }
        cond_.notify_all();
    }
    unsigned Count(uint32_t id)
    {
        std::lock_guard lock(mutex_);
        return counts_[id];
    }
    bool Wait(uint32_t id, unsigned n, int ms = kFrameWaitMs)
    {
        std::unique_lock lock(mutex_);
        unsigned seen = counts_[id];
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (counts_[id] < n) {
            if (cond_.wait_until(lock, deadline) == std::cv_status::timeout &&
                counts_[id] == seen)
                return false;
            if (counts_[id] != seen) {
                seen = counts_[id];
                deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            }
        }
        return true;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    std::map<uint32_t, unsigned> counts_;
    std::vector<uint32_t> order_;
    std::vector<std::thread::id> threads_;
};

// Closes the camera when the test ends, whatever happened.
class Camera {
public:
    explicit Camera(IPelmora* h) : h_(h) {}
    ~Camera()
    {
        if (h_ != nullptr)
            Pelmora_Close(h_);
    }
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;
    IPelmora* get() const { return h_; }
    operator IPelmora*() const { return h_; }

private:
    IPelmora* h_;
};

class CameraRig : public testing_rig::EmulatedRig {
public:
    explicit CameraRig(std::string_view letters) : EmulatedRig(letters) {}
    // Opens camera i through the exports: prefix ("", "$", "@"), its id, then ";options".
    IPelmora* Open(size_t i, const std::u16string& prefix = u"",
                   const std::u16string& options = u"")
    {
        const std::u16string text = prefix + IdOf(i) + options;
        return Pelmora_Open(text.c_str());
    }
};

// Pulls one video frame within the time; the frame's info in *info.
inline bool PullFrame(IPelmora* h, std::vector<uint8_t>& buffer, PelmoraFrameInfo* info,
                      int32_t bits = 24, int ms = kFrameWaitMs, bool still = false)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        const HRESULT hr = Pelmora_PullImageV3(h, buffer.data(), still ? 1 : 0, bits, 0, info);
        if (hr == HrOk)
            return true;
        if (hr != HrPending)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The companion interface of an IID, or null.
template <typename T> T* Companion(IPelmora* h, const PelmoraGuid& iid)
{
    void* out = nullptr;
    if (h->vtbl->QueryInterface(h, &iid, &out) != HrOk)
        return nullptr;
    return static_cast<T*>(out);
}

} // namespace pelmora::camera_test
