// FrameMailbox: the one-slot hand-over of live frames from a capture thread to the UI thread.
#pragma once

#include "platform/tesvik/TesvikFrame.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// The newest frame replaces an untaken one (the latest frame wins), and one notice at most is
// in flight: Put says whether to post one, Take clears it. Frame buffers are reused once
// nobody holds them any more, so a steady stream allocates nothing.
class FrameMailbox {
public:
    // A buffer for the next frame, sized for width x height (reused when free).
    std::shared_ptr<TesvikFrame> Acquire(int32_t width, int32_t height);
    // True when the receiver has to be told (no notice pending yet).
    bool Put(std::shared_ptr<TesvikFrame> frame);
    // The newest frame (null when none yet); ends the pending notice.
    TesvikFramePtr Take();
    // The newest frame without ending the notice.
    TesvikFramePtr Peek() const;
    void Clear();
    // The waiting frame is no longer one to show: Take gives nothing until the next Put, while
    // Peek (a grab of the newest frame) still sees it.
    void Withdraw();

    uint64_t framesPut() const;
    uint64_t noticesTaken() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<TesvikFrame> m_latest;
    bool m_pending = false;
    bool m_withdrawn = false;
    uint64_t m_put = 0;
    uint64_t m_taken = 0;
    std::vector<std::shared_ptr<TesvikFrame>> m_pool;
};
