// CaptureSaveQueue: the workers, their start and end, and the time-stamp lines.
#include "video/CaptureSaveQueue.h"

#include "platform/win/FileNameText.h"

#include <QFileInfo>

#include <chrono>
#include <cstdio>

CaptureSaveQueue::CaptureSaveQueue(Hooks hooks, unsigned processors)
    : m_hooks(std::move(hooks)), m_workerCount(WorkerCountFor(processors))
{
}

CaptureSaveQueue::~CaptureSaveQueue()
{
    Stop(false);
}

unsigned CaptureSaveQueue::WorkerCountFor(unsigned processors)
{
    if (processors > 12)
        return 3;
    if (processors > 8)
        return 2;
    return 1;
}

void CaptureSaveQueue::Queue(CaptureSaveJob job)
{
    if (!m_run)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_all();
    // Started once, by whichever producer comes first.
    std::call_once(m_started, [this] {
        std::lock_guard lock(m_mutex);
        for (unsigned i = 0; i < m_workerCount; ++i)
            m_workers.emplace_back([this] { Work(); });
    });
}

size_t CaptureSaveQueue::Pending() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs.size() + m_busy;
}

bool CaptureSaveQueue::CanQueue(uint64_t availableBytes) const
{
    if (availableBytes >= (uint64_t(1) << 30))
        return true;
    std::lock_guard lock(m_mutex);
    return m_jobs.size() <= 3;
}

unsigned CaptureSaveQueue::workersStarted() const
{
    std::lock_guard lock(m_mutex);
    return unsigned(m_workers.size());
}

bool CaptureSaveQueue::WaitIdle(int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_jobs.empty() && m_busy == 0; });
}

size_t CaptureSaveQueue::Stop(bool drain)
{
    std::vector<std::thread> workers;
    size_t dropped = 0;
    {
        std::lock_guard lock(m_mutex);
        m_drain = drain;
        if (!drain) {
            dropped = m_jobs.size();
            m_jobs.clear();
        }
        m_run = false;
        workers.swap(m_workers);
    }
    m_wake.notify_all();
    for (std::thread& t : workers)
        t.join();
    // Without workers (none started) a drain has nothing to wait for: the jobs stay unsaved.
    std::lock_guard lock(m_mutex);
    dropped += m_jobs.size();
    m_jobs.clear();
    return dropped;
}

void CaptureSaveQueue::Work()
{
    for (;;) {
        CaptureSaveJob job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_jobs.empty() || !m_run; });
            if (m_jobs.empty() || (!m_run && !m_drain))
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            // A series whose saving failed tries no more of its stills: the disk that was full
            // a moment ago would answer each with the same message.
            if (job.series != 0 && m_series[job.series].failed) {
                lock.unlock();
                job.frame.reset();
                m_idle.notify_all();
                continue;
            }
            if (job.series != 0)
                ++m_series[job.series].inFlight;
            ++m_busy;
        }
        const bool saved = m_hooks.save && m_hooks.save(job);
        if (!saved && job.series == 0 && m_hooks.failed)
            m_hooks.failed(job.path, job.failureReason);
        if (saved && job.metadata.timestamp != 0 && m_hooks.timestampLines &&
            m_hooks.timestampLines())
            AppendTimestampLine(job);
        job.frame.reset();
        bool tell = false;
        SeriesState told;
        {
            std::lock_guard lock(m_mutex);
            if (job.series != 0) {
                SeriesState& s = m_series[job.series];
                tell = FinishSeriesStill(s, saved, job);
                told = s;
            }
            --m_busy;
        }
        if (tell && m_hooks.seriesFailed)
            m_hooks.seriesFailed(job.series, told.path, told.reason, told.saved);
        m_idle.notify_all();
    }
}

bool CaptureSaveQueue::FinishSeriesStill(SeriesState& s, bool saved, const CaptureSaveJob& job)
{
    --s.inFlight;
    if (saved) {
        ++s.saved;
    } else if (!s.failed) {
        s.failed = true;
        s.path = job.path;
        s.reason = job.failureReason;
    }
    // Told when the stills being saved beside it are done, so the count is the series' last.
    if (!s.failed || s.told || s.inFlight != 0)
        return false;
    s.told = true;
    return true;
}

void CaptureSaveQueue::AppendTimestampLine(const CaptureSaveJob& job)
{
    const QString line = QStringLiteral("%1\t%2\t%3\n")
                             .arg(job.metadata.timestamp)
                             .arg(job.metadata.frameNumber)
                             .arg(QFileInfo(job.path).fileName());
    std::lock_guard lock(m_timestampMutex);
    // Beside the pictures, by the folder's bytes; the name in the line keeps its own bytes.
    const QByteArray list =
        EncodeFileNameQt(ParentFolderPath(job.path) + QStringLiteral("/timestamp.txt"));
    // A file that cannot be opened is skipped.
    if (std::FILE* out = std::fopen(list.constData(), "a")) {
        const QByteArray bytes = EncodeFileNameQt(line);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
        std::fclose(out);
    }
}
