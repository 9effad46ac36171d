// FrameSink: the camera object's side of GigE frame delivery as a test sees it: front buffers,
// frames kept with their information, and device events.
#pragma once

#include "sdk/device/gige/GImpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace pelmora::testing_rig {

struct ReceivedFrame {
    std::vector<uint8_t> bytes; // payloads as copied into the front buffer
    gige::TransportFrameInfo info;
    uint32_t trailerLength = 0;
};

class FrameSink {
public:
    explicit FrameSink(uint64_t capacity) : capacity_(capacity) {}

    // Wires the device's front-buffer provider, frame-done notice and event sink to this; with
    // `lend`, also the return of unused buffers, so that frames are received straight into them.
    void Attach(gige::GImpl& device, uint8_t pixelFormat = 2, bool lend = true)
    {
        pixelFormat_ = pixelFormat;
        gige::FrontBufferReturn giveBack;
        if (lend) {
            giveBack = [this](gige::GigeFrameBuffer& b) {
                std::lock_guard lock(mutex_);
                ++givenBack_;
                Release(b);
            };
        }
        device.Open(
            [this](gige::GigeFrameBuffer& b) {
                std::lock_guard lock(mutex_);
                if (!provide_)
                    return false;
                buffers_.emplace_back(capacity_, 0);
                b.data = buffers_.back().data();
                b.capacity = capacity_;
                b.pixelFormat = pixelFormat_;
                b.roi = roi_;
                b.rect = rect_;
                return true;
            },
            [this](bool success, gige::GigeFrameBuffer& b) {
                std::lock_guard lock(mutex_);
                if (!success) {
                    ++failed_;
                } else {
                    ReceivedFrame f;
                    f.bytes.assign(b.data, b.data + capacity_);
                    f.info = b.info;
                    f.trailerLength = b.trailerLength;
                    frames_.push_back(std::move(f));
                }
                Release(b);
                cv_.notify_all();
            },
            std::move(giveBack));
        device.eventSink = {[](void* ctx, const DeviceEventRecord& r) {
                                auto* self = static_cast<FrameSink*>(ctx);
                                std::lock_guard lock(self->mutex_);
                                self->events_.push_back(r.id);
                                self->cv_.notify_all();
                            },
                            this};
    }

    void SetRoi(bool roi, RoiRect rect)
    {
        std::lock_guard lock(mutex_);
        roi_ = roi;
        rect_ = rect;
    }
    void SetProvide(bool provide)
    {
        std::lock_guard lock(mutex_);
        provide_ = provide;
    }

    // Waits until n frames (or failures) have come; false at the deadline.
    bool WaitFrames(size_t n, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [&] { return frames_.size() + failed_ >= n; });
    }
    bool WaitEvent(uint32_t id, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [&] {
            return std::find(events_.begin(), events_.end(), id) != events_.end();
        });
    }
    std::vector<ReceivedFrame> TakeFrames()
    {
        std::lock_guard lock(mutex_);
        std::vector<ReceivedFrame> out(std::make_move_iterator(frames_.begin()),
                                       std::make_move_iterator(frames_.end()));
        frames_.clear();
        return out;
    }
    size_t Failed()
    {
        std::lock_guard lock(mutex_);
        return failed_;
    }
    // Buffers given back unused, and buffers still out.
    size_t GivenBack()
    {
        std::lock_guard lock(mutex_);
        return givenBack_;
    }
    size_t Outstanding()
    {
        std::lock_guard lock(mutex_);
        return buffers_.size();
    }

private:
    // Buffers may come back in another order than they went out.
    void Release(const gige::GigeFrameBuffer& b)
    {
        const auto it = std::find_if(buffers_.begin(), buffers_.end(),
                                     [&](const auto& v) { return v.data() == b.data; });
        ASSERT_NE(it, buffers_.end()) << "a buffer came back that was not out";
        buffers_.erase(it);
    }

    const uint64_t capacity_;
    uint8_t pixelFormat_ = 2;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool provide_ = true;
    bool roi_ = false;
    RoiRect rect_;
    std::deque<std::vector<uint8_t>> buffers_;
    std::deque<ReceivedFrame> frames_;
    size_t failed_ = 0;
    size_t givenBack_ = 0;
    std::vector<uint32_t> events_;
};

} // namespace pelmora::testing_rig
