// Suspended worker threads over std::thread with a start gate.
#include "platform/win/WorkerThread.h"

#include <condition_variable>
#include <mutex>
#include <system_error>

// Runs one function on a std::thread that first waits at a gate until it is resumed or abandoned.
// The flags and callbacks live in this block, which the object and the thread share, so the thread
// can outlive the object. CreateSuspended stores the work, Resume or Join opens the gate, and the
// thread then runs or drops the work, sets finished and calls the notification. The same condition
// variable serves the gate and those waiting for the finish.
struct WorkerThread::State {
    std::mutex lock;
    std::condition_variable changed;
    bool resumed = false;
    bool abandoned = false;
    bool finished = false;
    std::function<void()> work;
    std::function<void()> notify;
};

WorkerThread::WorkerThread() : m_state(std::make_shared<State>()) {}

WorkerThread::~WorkerThread()
{
    if (!m_thread.joinable())
        return;
    // True when the work or its captures drop the last owner on the worker itself. A thread that
    // joins itself gets a deadlock error from std::thread.
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach(); // the state lives on in the thread's own reference
        return;
    }
    Join();
}

bool WorkerThread::CreateSuspended(std::function<void()> work)
{
    if (m_thread.joinable() || !work)
        return false;
    // Stored without the lock because no thread is attached here, and starting one makes the store
    // visible to it.
    m_state->work = std::move(work);
    try {
        m_thread = std::thread([state = m_state] {
            std::function<void()> work;
            bool run = false;
            {
                std::unique_lock guard(state->lock);
                state->changed.wait(guard, [&] { return state->resumed || state->abandoned; });
                work = std::move(state->work);
                run = !state->abandoned;
            }
            if (run)
                work();
            // The function's captures may hold the last reference to this thread's owner:
            // they go outside the lock (the owner then detaches instead of joining).
            work = nullptr;
            // Moved out under the lock but called after it, so the notification may call
            // IsFinished or OnFinished without deadlock.
            std::function<void()> notify;
            {
                std::lock_guard guard(state->lock);
                state->finished = true;
                notify = std::move(state->notify);
            }
            state->changed.notify_all();
            if (notify)
                notify();
        });
    } catch (const std::system_error&) {
        m_state->work = nullptr;
        return false;
    }
    return true;
}

bool WorkerThread::HasThread() const
{
    return m_thread.joinable();
}

void WorkerThread::Resume()
{
    {
        std::lock_guard guard(m_state->lock);
        m_state->resumed = true;
    }
    m_state->changed.notify_all();
}

void WorkerThread::OnFinished(std::function<void()> notify)
{
    {
        std::lock_guard guard(m_state->lock);
        // Checked under the lock that guards the thread's own switch to finished, so a
        // notification is called from one side and not from both. A second call before the finish
        // replaces the first.
        if (!m_state->finished) {
            m_state->notify = std::move(notify);
            return;
        }
    }
    if (notify)
        notify();
}

bool WorkerThread::IsFinished() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->finished;
}

bool WorkerThread::WaitFor(std::chrono::milliseconds timeout) const
{
    std::unique_lock guard(m_state->lock);
    // finished is set before the notification runs, so true can come back while that callback is
    // still busy.
    return m_state->changed.wait_for(guard, timeout, [&] { return m_state->finished; });
}

void WorkerThread::Join()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard guard(m_state->lock);
        // Work that was already resumed is waited for, not cancelled.
        if (!m_state->resumed)
            m_state->abandoned = true;
    }
    m_state->changed.notify_all();
    m_thread.join();
}
