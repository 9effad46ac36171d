// SIGTERM turned into the program's own Exit on the UI thread.
#include "app/TerminateRequests.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end the handler uses; one instance of the program holds it at a time.
volatile sig_atomic_t g_terminateFd = -1;
struct sigaction g_previousTerm {};

// Only what a signal handler may do: one byte down the pipe, errno kept.
void OnTerminateSignal(int)
{
    const int saved = errno;
    const int fd = g_terminateFd;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

TerminateRequests::TerminateRequests(std::function<void()> exit) : m_exit(std::move(exit))
{
    if (g_terminateFd >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0)
        return;
    g_terminateFd = m_fds[1];
    struct sigaction action {};
    action.sa_handler = &OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &g_previousTerm) != 0) {
        g_terminateFd = -1;
        return;
    }
    m_installed = true;
    m_notifier = std::make_unique<QSocketNotifier>(m_fds[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { Requested(); });
    // While a question waits, the request is looked at again a few times a second.
    m_retry.setInterval(200);
    QObject::connect(&m_retry, &QTimer::timeout, &m_retry, [this] { ExitWhenFree(); });
}

TerminateRequests::~TerminateRequests()
{
    if (m_installed) {
        ::sigaction(SIGTERM, &g_previousTerm, nullptr);
        g_terminateFd = -1;
    }
    m_notifier.reset();
    for (int& fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TerminateRequests::Requested()
{
    char bytes[64];
    while (::read(m_fds[0], bytes, sizeof bytes) > 0) {
    }
    if (m_waiting)
        return; // the request in hand covers this one
    m_waiting = true;
    ExitWhenFree();
}

void TerminateRequests::ExitWhenFree()
{
    // A dialog, message or menu waiting for the user keeps its answer: the program ends after
    // it, not under it.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        if (!m_retry.isActive())
            m_retry.start();
        return;
    }
    m_retry.stop();
    m_waiting = false;
    if (m_exit)
        m_exit();
}
