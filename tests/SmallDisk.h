// A small disk for tests: runs a function in a child process that sees a tmpfs of a few
// megabytes mounted in a mount namespace of its own (and, without privileges, a user namespace),
// so writing into it fills the disk for real. What the function leaves in the small disk dies
// with the child; it copies what the test checks into the folder it is given.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace smalldisk {

// The child's exit codes: 0 the function ran, 77 no namespace or mount could be had.
inline constexpr int Unavailable = 77;

inline bool WriteProcFile(const char* path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    out.flush();
    return bool(out);
}

// Runs fn(small disk folder) in a child; fn's result is the child's exit code. Returns the
// child's exit code, Unavailable when the system allows no private mount, -1 when it crashed.
inline int Run(const std::filesystem::path& mountPoint, size_t bytes,
               const std::function<int(const std::filesystem::path&)>& fn)
{
    std::filesystem::create_directories(mountPoint);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return Unavailable;
    if (pid == 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                ::_exit(Unavailable);
            WriteProcFile("/proc/self/setgroups", "deny");
            if (!WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                ::_exit(Unavailable);
        }
        // Nothing of this mount reaches the parent's view of the folder.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(Unavailable);
        const std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0)
            ::_exit(Unavailable);
        ::_exit(fn(mountPoint));
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace smalldisk
