/*
 * Passes frames from a feeding thread to one worker through a single slot, and turns raw live
 * pixels into BGR pictures. Offer overwrites the slot and signals; Take sleeps until the slot is
 * filled or a stop is flagged; Stop sets that flag, empties the slot and joins the worker. The
 * slot and both flags are touched only under m_lock.
 */
#include "platform/pixolan/FrameHandOver.h"

#include <cstring>

void FrameHandOver::Start(std::function<void()> work, bool allowRestart)
{
    std::lock_guard guard(m_lock);
    if (m_running || (m_stopping && !allowRestart))
        return;
    // A worker that left after an earlier stop is joined before the next one starts.
    if (m_worker.joinable())
        m_worker.join();
    m_stopping = false;
    m_running = true;
    m_worker = std::thread(std::move(work));
}

bool FrameHandOver::Offer(cv::Mat frame)
{
    {
        std::lock_guard guard(m_lock);
        if (!m_running || m_stopping)
            return false;
        m_waiting = std::move(frame);
    }
    m_wake.notify_one();
    return true;
}

cv::Mat FrameHandOver::Take()
{
    std::unique_lock guard(m_lock);
    m_wake.wait(guard, [this] { return m_stopping || !m_waiting.empty(); });
    if (m_stopping)
        return {};
    cv::Mat frame = std::move(m_waiting);
    m_waiting.release();
    return frame;
}

void FrameHandOver::Stop()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
        m_running = false;
        m_waiting.release();
    }
    m_wake.notify_all();
    // Joined after the lock is released: a worker waiting in Take must get the lock back to see
    // the stop and leave.
    if (m_worker.joinable())
        m_worker.join();
}

cv::Mat TopDownBgr(const void* data, int32_t width, int32_t height, int32_t bitCount,
                   int32_t flags)
{
    // Rounds a row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words or 16
    // bytes.
    const size_t stride = (size_t(width) * size_t(bitCount) + 31) / 32 * 4;
    cv::Mat frame(height, width, CV_8UC3);
    const auto* rows = static_cast<const uint8_t*>(data);
    for (int32_t y = 0; y < height; ++y) {
        const int32_t source = (flags & 1) ? y : height - 1 - y;
        const uint8_t* in = rows + size_t(source) * stride;
        if (bitCount == 24) {
            std::memcpy(frame.ptr(y), in, size_t(width) * 3);
            continue;
        }
        uint8_t* out = frame.ptr(y);
        for (int32_t x = 0; x < width; ++x) {
            out[3 * x] = in[4 * x];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x + 2];
        }
    }
    return frame;
}
