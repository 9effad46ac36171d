// The peak memory a piece of work takes, measured in a child process of its own so that each
// piece's peak is its own and nothing it leaks or keeps stays in the test.
#pragma once

#include <algorithm>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// The growth of the peak resident size (kilobytes, in whole megabytes up to 255 MB) of a child
// process that runs work; -1 when the child did not end normally.
template <typename Work>
long ChildPeakGrowthKb(Work work)
{
    const pid_t child = fork();
    if (child == 0) {
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        work();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // In megabytes, so that the exit code holds it.
        _exit(int(std::min<long>((after.ru_maxrss - before.ru_maxrss) / 1024, 255)));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return long(WEXITSTATUS(status)) * 1024;
}
