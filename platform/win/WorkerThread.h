// A worker thread that is created suspended and runs only once it is resumed.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// The progress dialog's protocol needs a thread that exists before the window it reports to,
// and starts only when that window does. The object owns its thread: the destructor joins it
// (a thread that was never resumed ends without running its function); when the last owner
// is dropped on the worker thread itself the thread is detached instead of joining itself.
class WorkerThread {
public:
    WorkerThread();
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Creates the thread, suspended; false when a thread exists already or none can be made.
    bool CreateSuspended(std::function<void()> work);
    bool HasThread() const;
    // Lets the thread run its function; later calls do nothing.
    void Resume();
    // Called on the worker thread right after the function returns, or at once on the calling
    // thread when it has returned already. Set it before Resume to be sure it is not missed.
    void OnFinished(std::function<void()> notify);
    bool IsFinished() const;
    // Waits for the function to return; false when the timeout passed first.
    bool WaitFor(std::chrono::milliseconds timeout) const;
    // Resumes a suspended thread (abandoning its function) and waits for the thread's end.
    void Join();

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
