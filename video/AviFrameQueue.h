// AviFrameQueue: frames of a time-lapse video appended to its AVI file by one writer thread, in
// the order they were queued. A null frame is the end marker: the writer closes the file and
// says so. A frame the file cannot take (a full disk) ends the file at once: it is closed with
// the frames written before, later frames are dropped, and the end says why. The writer alone
// clears the open file.
#pragma once

#include "image/PackedDib.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class AviFrameQueue {
public:
    struct Hooks {
        // Appends a frame's pixel rows to the file (writer thread): 0 when written, else why
        // not (the system's error number, or -1 without one).
        std::function<int(void* avi, const PackedDib& frame)> write;
        // Closes the file (writer thread).
        std::function<void(void* avi)> close;
        // The file has been closed (writer thread; the receiver posts to the UI thread): 0 after
        // the end marker, else the failure that ended it; written counts the frames it keeps.
        std::function<void(int failure, uint32_t written)> closed;
    };

    explicit AviFrameQueue(Hooks hooks);
    ~AviFrameQueue();
    AviFrameQueue(const AviFrameQueue&) = delete;
    AviFrameQueue& operator=(const AviFrameQueue&) = delete;

    // The file frames go to from now on (null: none; frames then are dropped).
    void SetHandle(void* avi);
    // True while a file is open: set and not yet closed by the writer.
    bool IsOpen() const;
    // Appends a frame, or null for the end marker; the first call starts the writer.
    void Queue(PackedDibPtr frame);
    // Waits until every entry queued so far is handled (or the time runs out).
    bool WaitIdle(int timeoutMs) const;
    // Ends the writer after the entry in hand; waiting frames are dropped and an open file is
    // closed.
    void Stop();

private:
    void Write();

    Hooks m_hooks;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    mutable std::condition_variable m_idle;
    std::deque<PackedDibPtr> m_frames;
    bool m_busy = false;
    bool m_run = true;
    void* m_avi = nullptr;
    uint32_t m_written = 0; // frames the open file took
    std::thread m_writer;
};
