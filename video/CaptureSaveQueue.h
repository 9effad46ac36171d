// CaptureSaveQueue: captured stills saved by worker threads, in the order they were queued,
// under names fixed at queue time. The stills of a series (a time-lapse run) share its number:
// the first one that cannot be saved ends the series' saving, the ones behind it are not tried,
// and the failure is told once, with the number of the series' stills that were saved.
#pragma once

#include "image/CaptureMetadata.h"
#include "image/ImageSaveInfo.h"
#include "image/PackedDib.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

struct CaptureSaveJob {
    PackedDibPtr frame;
    CaptureMetadata metadata{};
    int32_t formatIndex = 0; // 0 RGB24, 1 RAW, 2 RGB48
    int32_t calibrationRatio[2] = {0, 0};
    double calibrationScale = 0;
    QString path;
    std::vector<uint8_t> blob; // measurement blob carrying the calibration, or empty
    ImageSaveInfo saveInfo{};
    QString failureReason; // why the save failed, in the system's words (empty: not known)
    uint32_t series = 0;   // the series the still belongs to; 0 for a single capture
};

class CaptureSaveQueue {
public:
    struct Hooks {
        // Writes one job; true on success. Runs on a worker thread.
        std::function<bool(CaptureSaveJob& job)> save;
        // A save failed, and why when known (worker thread; the receiver posts to the UI
        // thread).
        std::function<void(const QString& path, const QString& reason)> failed;
        // A still of a series could not be saved (told once a series, when none of its stills
        // is being saved any more): its path, why, and how many of the series were saved.
        std::function<void(uint32_t series, const QString& path, const QString& reason,
                           uint32_t saved)>
            seriesFailed;
        // Whether saved captures with a time stamp add a line to "timestamp.txt".
        std::function<bool()> timestampLines;
    };

    // processors: logical processors of the machine (the worker count follows it).
    CaptureSaveQueue(Hooks hooks, unsigned processors);
    ~CaptureSaveQueue();
    CaptureSaveQueue(const CaptureSaveQueue&) = delete;
    CaptureSaveQueue& operator=(const CaptureSaveQueue&) = delete;

    // Workers for a machine: one, two above 8 logical processors, three above 12.
    static unsigned WorkerCountFor(unsigned processors);

    // Appends a job; the first job starts the workers (once).
    void Queue(CaptureSaveJob job);
    // Jobs waiting or being saved.
    size_t Pending() const;
    // With at least 1 GiB of free memory always; otherwise only while at most three jobs wait.
    bool CanQueue(uint64_t availableBytes) const;
    unsigned workersStarted() const;
    // Waits until every job queued so far is saved (or the time runs out); true when done.
    bool WaitIdle(int timeoutMs) const;
    // Ends the workers after the jobs in hand; drain saves the waiting ones first, otherwise
    // they are dropped. Returns how many were dropped.
    size_t Stop(bool drain);

private:
    void Work();
    void AppendTimestampLine(const CaptureSaveJob& job);
    // A series' saving, by its number.
    struct SeriesState {
        uint32_t saved = 0;
        uint32_t inFlight = 0;
        bool failed = false;
        bool told = false;
        QString path, reason; // of the still that failed
    };
    // After one of the series' stills: counts it and tells the failure once nothing of the
    // series is being saved any more (under m_mutex; the hook is called after it is released).
    bool FinishSeriesStill(SeriesState& s, bool saved, const CaptureSaveJob& job);

    Hooks m_hooks;
    const unsigned m_workerCount;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    mutable std::condition_variable m_idle;
    std::deque<CaptureSaveJob> m_jobs;
    std::map<uint32_t, SeriesState> m_series;
    size_t m_busy = 0;
    std::atomic<bool> m_run{true};
    bool m_drain = false;
    std::once_flag m_started;
    std::vector<std::thread> m_workers;
    // Two workers may finish at once; one line is written at a time.
    std::mutex m_timestampMutex;
};
