// The live previews' worker: newest job wins, stale outcomes are dropped.
#include "imageops/PreviewWorker.h"

// Runs preview jobs one at a time on a single thread and hands back only the outcome that still
// matches the newest generation. Submit fills a one-place queue, Run takes the job from it and
// executes it unlocked, and Take collects the result. Raising m_newest is what outdates work:
// Submit, Cancel and Stop all do it. Images that were overtaken or handed back go to a small spare
// list, from which Run supplies later jobs.
PreviewWorker::PreviewWorker(std::function<void()> ready) : m_ready(std::move(ready))
{
    m_thread = std::thread([this] { Run(); });
}

PreviewWorker::~PreviewWorker()
{
    Stop();
}

uint64_t PreviewWorker::Submit(Job job, int64_t spareBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const uint64_t generation = ++m_newest;
    if (m_stop)
        return generation;
    m_pending = Pending{generation, std::move(job), spareBytes};
    m_done.reset();
    m_wake.notify_one();
    return generation;
}

void PreviewWorker::Cancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A running job cannot be interrupted; the new number turns its stale() true and makes Run
    // drop its outcome.
    ++m_newest;
    m_pending.reset();
    if (m_done)
        KeepSpare(std::move(m_done->image));
    m_done.reset();
}

void PreviewWorker::Recycle(PackedDibPtr block)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    KeepSpare(std::move(block));
}

void PreviewWorker::KeepSpare(PackedDibPtr block)
{
    // Two are enough: the one being filled and the one shown.
    constexpr size_t MaxSpares = 2;
    if (!block)
        return;
    if (m_spares.size() >= MaxSpares)
        m_spares.erase(m_spares.begin());
    m_spares.push_back(std::move(block));
}

PackedDibPtr PreviewWorker::TakeSpare(int64_t bytes)
{
    for (auto it = m_spares.begin(); it != m_spares.end(); ++it) {
        if (*it && DibTotalSize(it->get()) == bytes) {
            PackedDibPtr block = std::move(*it);
            m_spares.erase(it);
            return block;
        }
    }
    return nullptr;
}

std::optional<PreviewOutcome> PreviewWorker::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stop raises m_newest but leaves m_done, so an outcome not taken before Stop is refused here.
    if (!m_done || m_done->generation != m_newest.load()) {
        if (m_done)
            KeepSpare(std::move(m_done->image));
        m_done.reset();
        return std::nullopt;
    }
    std::optional<PreviewOutcome> out = std::move(m_done);
    // Moving from an optional leaves it engaged, so without this reset a second Take would return
    // an emptied outcome.
    m_done.reset();
    return out;
}

bool PreviewWorker::Busy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running || m_pending.has_value();
}

void PreviewWorker::WaitIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_stop || (!m_running && !m_pending); });
}

void PreviewWorker::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop && !m_thread.joinable())
            return;
        m_stop = true;
        m_pending.reset();
        ++m_newest;
        m_wake.notify_all();
    }
    // Joined outside the lock, because Run needs the mutex to finish its job and see m_stop.
    if (m_thread.joinable())
        m_thread.join();
    m_idle.notify_all();
}

void PreviewWorker::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // The condition is tested before sleeping, so a Submit made while a job ran is not missed.
        m_wake.wait(lock, [this] { return m_stop || m_pending.has_value(); });
        if (m_stop)
            break;
        Pending pending = std::move(*m_pending);
        m_pending.reset();
        PackedDibPtr spare = pending.spareBytes > 0 ? TakeSpare(pending.spareBytes) : nullptr;
        // Set before unlocking, so Busy and WaitIdle see no gap between the emptied queue and the
        // running job.
        m_running = true;
        lock.unlock();
        const uint64_t generation = pending.generation;
        const auto stale = [this, generation] { return m_newest.load() != generation; };
        PreviewOutcome outcome = pending.job(stale, std::move(spare));
        outcome.generation = generation;
        pending.job = nullptr; // the job's snapshot goes before the next one is taken
        lock.lock();
        bool ready = false;
        // If job 5 runs while Submit raises m_newest to 6, 5 no longer matches and its image
        // becomes a spare.
        if (generation == m_newest.load() && !m_stop) {
            if (m_done)
                KeepSpare(std::move(m_done->image));
            m_done = std::move(outcome);
            ready = true;
        } else {
            KeepSpare(std::move(outcome.image)); // overtaken: its block serves the next job
        }
        // Announced before the worker counts as idle, so a waiter finds the news delivered.
        if (ready && m_ready) {
            // The mutex is not recursive: a callback that reached Take or Submit would deadlock if
            // it were still held.
            lock.unlock();
            m_ready();
            lock.lock();
        }
        m_running = false;
        if (!m_pending)
            m_idle.notify_all();
    }
    m_running = false;
    m_idle.notify_all();
}
