// Reactor thread: a socket pair wakes it when its task queue stops being empty.
#include "libsrc/kelvo/core/usys_reactor.h"

#include "libsrc/kelvo/core/usys_trace.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

// Runs posted tasks on one thread that sleeps in recv() on a socket pair. post() queues a task
// under the lock and sends bytes only if the queue was empty; loop() then drains the queue before
// it sleeps again. stop() sets a flag that both of the thread's loops test. The destructor must
// run on another thread, since it joins this one before it touches the queue and the sockets.
usys_reactor::usys_reactor()
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
        socketRead_ = fds[0];
        socketWrite_ = fds[1];
    }
}

usys_reactor::~usys_reactor()
{
    stop();
    if (thread_.joinable())
        thread_.join();
    for (usys_task* task : queue_)
        task->Release();
    if (socketRead_ >= 0)
        ::close(socketRead_);
    if (socketWrite_ >= 0)
        ::close(socketWrite_);
}

bool usys_reactor::start()
{
    // The thread stays joinable after stop() until the destructor joins it, so a reactor can be
    // started only once.
    if (socketRead_ < 0 || thread_.joinable())
        return false;
    thread_ = std::thread([this] { loop(); });
    return true;
}

void usys_reactor::stop()
{
    stopping_ = true;
    // A wake-up that carries no task lets a waiting thread see the flag.
    if (socketWrite_ >= 0 && !on_reactor_thread()) {
        static const char bytes[4] = "dmy";
        [[maybe_unused]] const ssize_t n = ::send(socketWrite_, bytes, sizeof bytes, MSG_NOSIGNAL);
    }
}

bool usys_reactor::on_reactor_thread() const
{
    return thread_.joinable() && std::this_thread::get_id() == thread_.get_id();
}

int usys_reactor::post(usys_task* task, bool allowInline)
{
    if (!task) {
        USYS_TRACE("assert failed for '%s'", "task_ptr != 0");
        return -1;
    }
    if (allowInline && on_reactor_thread()) {
        task->run();
        return 0;
    }
    bool wasEmpty;
    {
        // The empty test and the push share one lock; otherwise the loop could drain the queue in
        // between and leave the task waiting without a wake-up.
        std::lock_guard guard(lock_);
        wasEmpty = queue_.empty();
        task->AddRef();
        queue_.push_back(task);
    }
    if (wasEmpty)
        wake();
    return 0;
}

void usys_reactor::wake()
{
    ++wakeups_;
    static const char bytes[4] = "dmy";
    [[maybe_unused]] const ssize_t n = ::send(socketWrite_, bytes, sizeof bytes, MSG_NOSIGNAL);
}

void usys_reactor::loop()
{
    char sink[256];
    while (!stopping_) {
        // One read may swallow several wake-ups, which loses nothing because the queue is then run
        // until empty.
        const ssize_t n = ::recv(socketRead_, sink, sizeof sink, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Run until the queue is empty: the next post then sends a wake-up.
        while (!stopping_) {
            usys_task* task = nullptr;
            {
                std::lock_guard guard(lock_);
                if (queue_.empty())
                    break;
                task = queue_.front();
                queue_.pop_front();
            }
            // Runs outside the lock, so a task can post to this reactor itself.
            task->run();
            task->Release();
        }
    }
}
