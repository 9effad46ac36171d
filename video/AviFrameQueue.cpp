// AviFrameQueue: the writer thread and its end marker.
#include "video/AviFrameQueue.h"

#include <chrono>

AviFrameQueue::AviFrameQueue(Hooks hooks) : m_hooks(std::move(hooks)) {}

AviFrameQueue::~AviFrameQueue()
{
    Stop();
}

void AviFrameQueue::SetHandle(void* avi)
{
    std::lock_guard lock(m_mutex);
    m_avi = avi;
    m_written = 0;
}

bool AviFrameQueue::IsOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_avi != nullptr;
}

void AviFrameQueue::Queue(PackedDibPtr frame)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_run)
            return;
        m_frames.push_back(std::move(frame));
        if (!m_writer.joinable())
            m_writer = std::thread([this] { Write(); });
    }
    m_wake.notify_all();
}

bool AviFrameQueue::WaitIdle(int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_frames.empty() && !m_busy; });
}

void AviFrameQueue::Stop()
{
    std::thread writer;
    {
        std::lock_guard lock(m_mutex);
        m_run = false;
        m_frames.clear();
        writer.swap(m_writer);
    }
    m_wake.notify_all();
    if (writer.joinable())
        writer.join();
    // A file left open at the end is closed, so what was written stays readable.
    void* avi = nullptr;
    {
        std::lock_guard lock(m_mutex);
        avi = m_avi;
        m_avi = nullptr;
    }
    if (avi && m_hooks.close)
        m_hooks.close(avi);
}

void AviFrameQueue::Write()
{
    for (;;) {
        PackedDibPtr frame;
        void* avi = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_frames.empty() || !m_run; });
            if (!m_run)
                return;
            frame = std::move(m_frames.front());
            m_frames.pop_front();
            avi = m_avi;
            m_busy = true;
        }
        // Writing and closing happen outside the lock; only this thread clears the handle.
        bool closed = false;
        bool wrote = false;
        int failure = 0;
        if (avi && frame) {
            failure = m_hooks.write ? m_hooks.write(avi, *frame) : 0;
            // The file keeps what it took: closed now, it stays complete and playable.
            if (failure != 0 && m_hooks.close)
                m_hooks.close(avi);
            closed = failure != 0;
            wrote = failure == 0;
        } else if (avi) {
            if (m_hooks.close)
                m_hooks.close(avi);
            closed = true;
        }
        frame.reset();
        uint32_t written = 0;
        {
            std::lock_guard lock(m_mutex);
            if (wrote && m_avi == avi)
                ++m_written;
            written = m_written;
            if (closed && m_avi == avi) {
                m_avi = nullptr;
                // Frames queued after the failure have no file to go to.
                if (failure != 0)
                    m_frames.clear();
            }
        }
        // The queue is idle only once the file's end has been told: a caller waiting for it
        // then finds the end reported.
        if (closed && m_hooks.closed)
            m_hooks.closed(failure, written);
        {
            std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_idle.notify_all();
    }
}
