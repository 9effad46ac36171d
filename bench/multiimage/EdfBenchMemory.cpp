// Peak resident size through /proc/self/status (VmHWM) after /proc/self/clear_refs resets it.
#include "EdfBenchMemory.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

// Measures how far a process's resident memory climbs, and reruns the program to take that
// measurement in a fresh process. A reset asks the kernel to lower the peak counter and stores the
// current resident size as the baseline. The rise is the later peak minus that baseline, so the
// reset has to come first in the same process. The child run carries the result back as decimal
// text through a pipe.
extern char** environ;

namespace {

uint64_t startRss = 0;

uint64_t StatusKib(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(status, line)) {
        // The colon test makes the key match a whole field name rather than a prefix. stoull then
        // skips the padding and stops at the unit.
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::stoull(line.substr(n + 1));
    }
    return 0;
}

} // namespace

void EdfBenchPeakReset()
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    startRss = StatusKib("VmRSS") * 1024;
}

uint64_t EdfBenchPeakRise()
{
    const uint64_t peak = StatusKib("VmHWM") * 1024;
    // Both values are unsigned, so a peak below the baseline would wrap to a huge number without
    // this test.
    return peak > startRss ? peak - startRss : 0;
}

uint64_t EdfBenchRunChild(const std::vector<std::string>& args)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> all{"/proc/self/exe"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // Pointers are taken only once `all` is complete, since growing it could move the strings.
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n = 0;
    // The loop ends at end of file, which arrives only because the parent closed its own write end
    // above.
    while (rc == 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    ::close(fds[0]);
    if (rc != 0)
        return 0;
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 0;
    return std::strtoull(out.c_str(), nullptr, 10);
}
