// The hand-over between a live feed and the one thread that works on its frames: the feed
// leaves the newest frame (one still waiting is dropped, so the work never falls behind the
// camera), the thread takes it. One lock and one condition whose predicate (a frame waiting, or
// a stop) cannot miss a wake-up.
#pragma once

#include <opencv2/core.hpp>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class FrameHandOver {
public:
    FrameHandOver() = default;
    FrameHandOver(const FrameHandOver&) = delete;
    FrameHandOver& operator=(const FrameHandOver&) = delete;
    ~FrameHandOver() { Stop(); }

    // Starts the worker. A running hand-over is left as it is; a stopped one starts again only
    // when restart is allowed.
    void Start(std::function<void()> work, bool allowRestart);
    // Feed side, never blocks: false when the hand-over does not run (the frame is dropped).
    bool Offer(cv::Mat frame);
    // Worker side: waits for the next frame; an empty one when the hand-over stops.
    cv::Mat Take();
    // Drops a waiting frame, wakes the worker and waits until it has left.
    void Stop();

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    cv::Mat m_waiting;
    bool m_stopping = false;
    bool m_running = false;
    std::thread m_worker;
};

// A live frame of 24- or 32-bit pixels (rows padded to 4 bytes; bit 0 of flags: top row first)
// as a top-down BGR picture.
cv::Mat TopDownBgr(const void* data, int32_t width, int32_t height, int32_t bitCount,
                   int32_t flags);
