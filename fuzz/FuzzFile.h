// Hands a fuzz input to readers that open paths, through one anonymous in-memory file per process.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

// The file has no name in any folder, so nothing is left behind however the
// process ends; readers reach it through its /proc path, each with an open
// file of its own.
inline int FuzzInputFd()
{
    static const int fd = [] {
        const int made = ::memfd_create("orb_fuzz_input", MFD_CLOEXEC);
        if (made < 0)
            std::abort();
        return made;
    }();
    return fd;
}

// Replaces the file's content with the input and returns its path.
inline std::u16string WriteFuzzInput(const uint8_t* data, size_t size)
{
    const int fd = FuzzInputFd();
    if (::ftruncate(fd, 0) != 0)
        std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t put = ::pwrite(fd, data + done, size - done, off_t(done));
        if (put <= 0)
            std::abort();
        done += size_t(put);
    }
    return std::filesystem::path("/proc/self/fd/" + std::to_string(fd)).u16string();
}
