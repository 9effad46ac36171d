// A thread that runs posted tasks one at a time, in posting order.
#pragma once

#include "libsrc/kelvo/core/usys_task.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

class usys_reactor {
public:
    usys_reactor();
    ~usys_reactor(); // stops the thread and releases tasks still queued
    usys_reactor(const usys_reactor&) = delete;
    usys_reactor& operator=(const usys_reactor&) = delete;

    // Starts the reactor thread; false when the wake-up socket pair could not
    // be made. Tasks posted before start wait in the queue.
    bool start();
    // Asks the thread to end after the task it runs now; safe from any thread,
    // the reactor thread included. The destructor joins.
    void stop();

    // Returns 0, or -1 for a null task. With allowInline on the reactor thread
    // the task runs at once; otherwise the queue takes a reference of its own
    // and the caller releases its reference as usual.
    int post(usys_task* task, bool allowInline);

    bool on_reactor_thread() const;
    // Wake-ups sent so far: one per transition of the queue from empty.
    unsigned wakeups_sent() const { return wakeups_.load(); }

private:
    void loop();
    void wake();

    std::mutex lock_;
    std::deque<usys_task*> queue_; // each entry holds one reference
    int socketRead_ = -1;
    int socketWrite_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<unsigned> wakeups_{0};
    std::thread thread_;
};

// Asks a reactor to stop, from inside its own queue.
class reactor_terminate_task : public usys_task {
public:
    explicit reactor_terminate_task(usys_reactor& reactor) : reactor_(reactor) {}
    void run() override { reactor_.stop(); }

private:
    usys_reactor& reactor_;
};
