// Processor count and physical memory of this machine.
#include "multiimage/edf/EdfSystem.h"

#include <sched.h>
#include <unistd.h>

#include <thread>

int EdfProcessorCount()
{
    // The processors this thread may run on: a program confined to some of
    // them (taskset, a container's CPU set) starts no more threads than those.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : int(n);
}

uint64_t EdfPhysicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return uint64_t(pages) * uint64_t(pageSize);
}
