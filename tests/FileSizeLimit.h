// A full disk for the tests: while one of these lives, no file of this process may grow past the
// given size. A write past it fails with EFBIG instead of ending the process, for the superuser
// too, for whom a read-only folder would not fail.
#pragma once

#include <sys/resource.h>

#include <csignal>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : m_handler(std::signal(SIGXFSZ, SIG_IGN))
    {
        m_active = ::getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        if (m_active) {
            rlimit small = m_saved;
            small.rlim_cur = bytes;
            m_active = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
        }
    }
    ~FileSizeLimit()
    {
        if (m_active)
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set (the test cannot show a full disk then).
    bool active() const { return m_active; }

private:
    void (*m_handler)(int);
    rlimit m_saved{};
    bool m_active = false;
};
