// Recorder: one recording of a source. The capture thread offers each frame; a writer thread
// of its own writes them, so a slow disk never holds up the camera. Limits of time and frames
// end the recording by themselves.
#pragma once

#include "platform/tesvik/RecordFileWriter.h"
#include "platform/tesvik/TesvikFrame.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct RecordRequest {
    std::string path;     // UTF-8
    uint32_t seconds = 0; // 0: no time limit
    uint32_t frames = 0;  // 0: no frame limit
    bool rawOnly = false; // the source offers raw frames: its pictures are not recorded
    // AVI quality for Motion JPEG (25..100); -1 uncompressed.
    int32_t aviQuality = 90;
    // The user agreed that the recording replaces a file of that name: it is written under a
    // name of its own beside it and takes the name only once it holds frames, so a recording
    // that fails leaves the old file as it was.
    bool replace = false;
};

class Recorder {
public:
    // ended: called once, on the writer thread once the file is complete, when the recording
    // stopped by itself: a limit was reached or the file could not be written. Its argument is
    // the system's error number of a failure (ENOSPC: the disk is full), 0 for a limit, -1 for
    // a failure without one.
    using Ended = std::function<void(int error)>;
    Recorder(RecordRequest request, Ended ended);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // A frame from the capture thread; dropped (and counted) when the writer is too far behind.
    void Offer(const TesvikFramePtr& frame);
    // The camera's raw frame behind the picture offered next: a SER recording keeps the raw
    // frames (the camera's samples at their depth) and from the first one on leaves the
    // pictures; other containers take pictures only.
    void OfferRaw(const TesvikFramePtr& raw);
    // True for a container that keeps raw frames when the source has them (SER).
    bool WantsRaw() const { return m_container == RecordContainer::Ser; }
    // Ends the recording: frames already taken are written, then the file is completed.
    void Stop();

    // Still taking frames (neither stopped nor ended by a limit or a failure).
    bool Recording() const { return m_recording.load(); }
    const RecordRequest& request() const { return m_request; }
    // Seconds since 1970 when the recording started.
    int64_t startTime() const { return m_startTime; }
    uint32_t framesTaken() const { return m_taken.load(); }
    uint32_t framesWritten() const { return m_written.load(); }
    uint32_t framesDropped() const { return m_dropped.load(); }
    uint64_t bytesWritten() const { return m_bytes.load(); }
    // Time spent in the file writer's calls, nanoseconds.
    uint64_t writeNanoseconds() const { return m_writeNs.load(); }
    bool failed() const { return m_failed.load(); }
    // The system's error number of the failure that ended the recording, -1 for a failure
    // without one, TesvikRecordShapeChanged for frames of another size or depth, 0 when none.
    int error() const { return m_error.load(); }

private:
    struct Queued {
        TesvikFramePtr frame;
        int64_t wallClockUs;
    };
    void Run();
    void End(); // the recording stops taking frames by itself
    void NoteError(int error); // the first failure's error number stays
    bool TimeUp() const;

    RecordRequest m_request;
    std::string m_writePath; // m_request.path, or the name a replacing recording is written under
    RecordContainer m_container;
    Ended m_ended;
    int64_t m_startTime;
    int64_t m_startUs;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Queued> m_queue;
    uint64_t m_queuedBytes = 0;
    bool m_quit = false;
    std::atomic<bool> m_recording{true};
    std::atomic<bool> m_endedOnce{false};
    std::atomic<bool> m_endPending{false};
    std::atomic<bool> m_failed{false};
    std::atomic<int> m_error{0};
    std::atomic<bool> m_rawSeen{false};
    std::atomic<uint32_t> m_taken{0};
    std::atomic<uint32_t> m_written{0};
    std::atomic<uint32_t> m_dropped{0};
    std::atomic<uint64_t> m_bytes{0};
    std::atomic<uint64_t> m_writeNs{0};
    std::unique_ptr<RecordFileWriter> m_writer;
    // The first frame's shape: every frame of the file has it.
    int32_t m_width = 0, m_height = 0;
    uint32_t m_bitCount = 0, m_bitDepth = 0, m_fourcc = 0;
    std::thread m_thread;
};

// The recording of one source, if any: started and stopped by the program's calls, offered
// every frame by the capture thread.
class RecordingSlot {
public:
    ~RecordingSlot() { Stop(); }
    // Replaces a finished recording; false while one still records.
    bool Start(RecordRequest request, Recorder::Ended ended);
    void Stop();
    void Offer(const TesvikFramePtr& frame);
    void OfferRaw(const TesvikFramePtr& raw);
    // A recording runs that keeps raw frames when the source has them.
    bool WantsRaw() const;
    bool Recording() const;
    // The current or last recording (null before the first).
    std::shared_ptr<Recorder> current() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<Recorder> m_recorder;
};
