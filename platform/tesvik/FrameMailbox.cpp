// FrameMailbox: latest-frame hand-over and buffer reuse.
#include "platform/tesvik/FrameMailbox.h"

namespace {
// Writer, slot and reader hold one each; one more covers a reader that is slow to let go.
constexpr size_t PoolSize = 4;
} // namespace

std::shared_ptr<TesvikFrame> FrameMailbox::Acquire(int32_t width, int32_t height)
{
    std::shared_ptr<TesvikFrame> frame;
    {
        std::lock_guard lock(m_mutex);
        // A count of 1 means that only the pool still holds the buffer, since writer, slot and
        // readers each add a reference of their own.
        for (auto& pooled : m_pool)
            if (pooled.use_count() == 1 && pooled != m_latest) {
                frame = pooled;
                break;
            }
        if (!frame && m_pool.size() < PoolSize) {
            frame = std::make_shared<TesvikFrame>();
            m_pool.push_back(frame);
        }
    }
    // With all four pooled buffers held, the writer gets a frame outside the pool, which is freed
    // with its last holder, so Acquire neither waits nor overwrites a frame in use.
    if (!frame)
        frame = std::make_shared<TesvikFrame>();
    frame->width = width;
    frame->height = height;
    frame->stride = TesvikStride24(width);
    // A negative height gives an empty buffer. A reused frame keeps its old pixels, so the writer
    // must fill every row.
    frame->pixels.resize(size_t(frame->stride) * size_t(height > 0 ? height : 0));
    frame->flag = 0;
    return frame;
}

bool FrameMailbox::Put(std::shared_ptr<TesvikFrame> frame)
{
    std::lock_guard lock(m_mutex);
    m_latest = std::move(frame);
    m_withdrawn = false;
    ++m_put;
    // Read before the flag is set: of two Puts without a Take between them, the first returns true
    // and the second false.
    const bool notify = !m_pending;
    m_pending = true;
    return notify;
}

TesvikFramePtr FrameMailbox::Take()
{
    std::lock_guard lock(m_mutex);
    if (m_pending)
        ++m_taken;
    m_pending = false;
    // The slot keeps its frame, so a second Take without a new Put returns the same one.
    return m_withdrawn ? nullptr : m_latest;
}

TesvikFramePtr FrameMailbox::Peek() const
{
    std::lock_guard lock(m_mutex);
    return m_latest;
}

void FrameMailbox::Clear()
{
    std::lock_guard lock(m_mutex);
    m_latest.reset();
    m_pending = false;
    m_withdrawn = false;
}

void FrameMailbox::Withdraw()
{
    std::lock_guard lock(m_mutex);
    m_withdrawn = true;
    // With the notice dropped, the next Put returns true again.
    m_pending = false;
}

uint64_t FrameMailbox::framesPut() const
{
    std::lock_guard lock(m_mutex);
    return m_put;
}

uint64_t FrameMailbox::noticesTaken() const
{
    std::lock_guard lock(m_mutex);
    return m_taken;
}
