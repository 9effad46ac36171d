// CpuPolicy: the user count under the policy lock, the latency request and the idle thread.
#include "sdk/api/camera/CpuPolicy.h"

#include "sdk/api/LibraryTuning.h"
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/device/ModelRecord.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace pelmora {
namespace {

// Lets streaming cameras share one processor policy. Starts and stops are counted under the lock
// of a single process-wide state: the first start turns the effect on and the last stop ends it.
// Policy 1 keeps the latency device open with a zero written to it; policy 2 runs a thread that
// spins at idle priority until it sees the count at 0. The thread is joined with the lock held,
// which works because its loop reads the atomic count and never takes the lock.
constexpr const char* kLatencyDevice = "/dev/cpu_dma_latency";

// The lock guards these fields except users, which is atomic because the idle thread and
// CpuPolicyUsers read it without the lock.
struct PolicyState {
    std::mutex lock;
    std::atomic<uint32_t> users{0};
    uint32_t policy = 0;
    bool decided = false;
    int latencyFd = -1;
    std::thread usageThread;
};

PolicyState& State()
{
    // Never destroyed: the library's detach ends the thread through this state, and at process
    // exit that may run after the function statics have gone.
    union NeverDestroyed {
        PolicyState state;
        // A union with a non-trivial member has no usable default constructor or destructor, so
        // both are spelled out; the empty destructor is what leaves state alive.
        NeverDestroyed() : state() {}
        ~NeverDestroyed() {}
    };
    static NeverDestroyed holder;
    return holder.state;
}

bool PolicyLog()
{
    const uint32_t f = PrivateFlags();
    return (f & Flag::ThreadTrace) != 0 && (f & Flag::TraceMask) != 0;
}

struct SystemTimes {
    uint64_t busy = 0;
    uint64_t idle = 0;
};

// The kernel's figures are running totals, so only the difference of two readings means anything.
// If the file cannot be opened or parsed, both totals are 0.
SystemTimes ReadSystemTimes()
{
    SystemTimes t;
    if (FILE* f = std::fopen("/proc/stat", "r")) {
        unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0,
                           softirq = 0;
        if (std::fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu", &user, &nice, &system, &idle,
                        &iowait, &irq, &softirq) == 7) {
            t.busy = user + nice + system + irq + softirq;
            t.idle = idle + iowait;
        }
        std::fclose(f);
    }
    return t;
}

// One millisecond of spinning; with yield, the processor is offered to others on every turn.
void WaitMilliseconds(bool yield)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < end) {
        if (yield)
            sched_yield();
    }
}

void UsageThread()
{
    if (PolicyLog())
        LogPrintf("%s: <--", "thread_cpu_usage");
    sched_param none{};
    // Pid 0 means the calling thread, and SCHED_IDLE requires the zero priority that none holds.
    // The result is not checked: the loop runs the same at normal priority.
    sched_setscheduler(0, SCHED_IDLE, &none);
    constexpr int kRing = 50;
    SystemTimes ring[kRing];
    int taken = 0;
    PolicyState& s = State();
    while (s.users.load() != 0) {
        ring[taken % kRing] = ReadSystemTimes();
        ++taken;
        bool busy = false;
        // No load is computed until the ring is full. With taken at 50, the newest reading is in
        // slot 49 and the oldest in slot 0, the one written next.
        if (taken >= kRing) {
            const SystemTimes& newest = ring[(taken - 1) % kRing];
            const SystemTimes& oldest = ring[taken % kRing];
            const uint64_t all = (newest.busy - oldest.busy) + (newest.idle - oldest.idle);
            // Integer division rounds down: 10 busy and 40 idle ticks give 20 and count as busy,
            // while 19.9 percent becomes 19 and does not. With no ticks between the readings the
            // load is 0, which avoids dividing by zero.
            const uint64_t percent = all != 0 ? (newest.busy - oldest.busy) * 100 / all : 0;
            busy = percent > 19;
        }
        WaitMilliseconds(busy);
    }
    if (PolicyLog())
        LogPrintf("%s: -->", "thread_cpu_usage");
}

void CleanupUsage(PolicyState& s)
{
    if (PolicyLog())
        LogPrintf("%s", "cleanup_cpu_usage");
    // The join returns only after the thread has read a count of 0, so a caller with a running
    // thread must bring users to 0 first.
    if (s.usageThread.joinable())
        s.usageThread.join();
}

void Decide(PolicyState& s)
{
    // ApplyCpuPolicy also comes through here, so the choice is made on first use if InitCpuPolicy
    // has not run; later calls keep it.
    if (s.decided)
        return;
    s.decided = true;
    s.policy = Tuning().cpuPolicy;
    if (s.policy == 1 && access(kLatencyDevice, W_OK) != 0) {
        if (PolicyLog())
            LogPrintf("%s: failed to init powrprof, force cpu policy to usage", "InitDll");
        s.policy = 2;
    }
}

} // namespace

void InitCpuPolicy()
{
    PolicyState& s = State();
    std::lock_guard lock(s.lock);
    s.decided = false;
    Decide(s);
}

void FiniCpuPolicy()
{
    PolicyState& s = State();
    std::lock_guard lock(s.lock);
    // Zeroing the count comes before the join because it is what ends the thread's loop. Stops
    // arriving later find 0 and change nothing.
    s.users = 0;
    CleanupUsage(s);
    if (s.latencyFd >= 0) {
        close(s.latencyFd);
        s.latencyFd = -1;
    }
}

void ApplyCpuPolicy(bool start, uint64_t flags)
{
    if ((flags & ModelFlag::FrameMemory) != 0)
        return;
    PolicyState& s = State();
    std::lock_guard lock(s.lock);
    Decide(s);
    if (s.policy == 1) {
        if (start) {
            if (s.users.fetch_add(1) == 0) {
                if (PolicyLog())
                    LogPrintf("%s", "start_cpu_powrprof");
                // The request holds while the file stays open; 0 asks for the shallowest
                // sleep states.
                s.latencyFd = open(kLatencyDevice, O_WRONLY | O_CLOEXEC);
                if (s.latencyFd >= 0) {
                    const int32_t zero = 0;
                    // After a failed write the camera still counts as a user, but no request is
                    // held; opening is tried again only when the count next rises from 0.
                    if (write(s.latencyFd, &zero, sizeof zero) != sizeof zero) {
                        close(s.latencyFd);
                        s.latencyFd = -1;
                    }
                }
            }
        } else if (s.users.load() != 0 && s.users.fetch_sub(1) == 1) {
            if (PolicyLog())
                LogPrintf("%s", "stop_cpu_powrprof");
            if (s.latencyFd >= 0) {
                close(s.latencyFd);
                s.latencyFd = -1;
            }
        }
        return;
    }
    if (s.policy == 2) {
        // Either source reporting two processors is enough. hardware_concurrency may return 0 when
        // it cannot tell, and that counts as fewer than two here.
        if (Tuning().processorCount < 2 && std::thread::hardware_concurrency() < 2)
            return;
        // A camera must pass the same flags on start and stop, or its stop would be skipped and
        // the count never return to 0.
        if ((flags & ModelFlag::NoCpuPolicy) != 0)
            return;
        if (start) {
            if (s.users.fetch_add(1) == 0) {
                CleanupUsage(s);
                s.usageThread = std::thread(UsageThread);
            }
        } else if (s.users.load() != 0 && s.users.fetch_sub(1) == 1) {
            CleanupUsage(s);
        }
    }
}

uint32_t CpuPolicyUsers()
{
    return State().users.load();
}

bool CpuPolicyActive()
{
    PolicyState& s = State();
    std::lock_guard lock(s.lock);
    return s.latencyFd >= 0 || s.usageThread.joinable();
}

} // namespace pelmora
