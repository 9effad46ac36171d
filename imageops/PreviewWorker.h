// A worker thread for live previews: it runs one job at a time, always the newest one asked
// for, and keeps only a result whose generation is still the newest.
#pragma once

#include "image/PackedDib.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// What a preview job hands back: the new image (null when there is none) and the operation's
// result code.
struct PreviewOutcome {
    uint64_t generation = 0;
    PackedDibPtr image;
    int status = 0;
};

class PreviewWorker {
public:
    // A job works on its own snapshot of the input (never on anything a window holds); stale()
    // turns true once a newer job was asked for, so a long job may stop early. spare is a block
    // of the size the job was asked with, left by an earlier outcome, or null: filling it
    // saves the job a fresh allocation of a whole image (for large images the page faults of a
    // fresh block cost more than the copy itself).
    using Job =
        std::function<PreviewOutcome(const std::function<bool()>& stale, PackedDibPtr spare)>;

    // ready is called on the worker thread whenever a current outcome can be taken; it must
    // only post a message to the thread that takes it.
    explicit PreviewWorker(std::function<void()> ready);
    ~PreviewWorker();
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    // Asks for a job; a job asked for earlier and not yet started is dropped, one running goes
    // on but its outcome will be dropped. spareBytes: the size of block the job can reuse.
    // Returns the job's generation.
    uint64_t Submit(Job job, int64_t spareBytes = 0);
    // Keeps a block no longer shown (a replaced preview) for a later job to fill.
    void Recycle(PackedDibPtr block);
    // Drops every job asked for and every outcome not yet taken.
    void Cancel();
    // The outcome of the newest job, once it is done; nothing while it runs or when it was
    // overtaken by a newer one.
    std::optional<PreviewOutcome> Take();
    uint64_t newest() const { return m_newest.load(); }
    // True while a job is asked for or running.
    bool Busy() const;
    // Waits until no job is asked for or running (tests, and the end of a dialog).
    void WaitIdle();
    // Ends the thread after the running job; later jobs are ignored.
    void Stop();

private:
    void Run();
    // A kept block of exactly that size (null when none); under the lock.
    PackedDibPtr TakeSpare(int64_t bytes);
    void KeepSpare(PackedDibPtr block);

    std::function<void()> m_ready;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    struct Pending {
        uint64_t generation;
        Job job;
        int64_t spareBytes;
    };
    std::optional<Pending> m_pending;
    std::vector<PackedDibPtr> m_spares;
    std::optional<PreviewOutcome> m_done;
    std::atomic<uint64_t> m_newest{0};
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};
