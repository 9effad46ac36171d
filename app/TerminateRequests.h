// SIGTERM (the desktop session ending, a service manager stopping the program) turned into the
// program's own Exit, on the UI thread, once nothing waits for the user's answer.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class QSocketNotifier;

class TerminateRequests {
public:
    // Catches SIGTERM for as long as this lives; exit runs on the UI thread for each request,
    // when no dialog or message of the program waits for an answer (it waits for that answer
    // first). exit may refuse (the user cancels a question): a later SIGTERM asks again.
    explicit TerminateRequests(std::function<void()> exit);
    ~TerminateRequests();
    TerminateRequests(const TerminateRequests&) = delete;
    TerminateRequests& operator=(const TerminateRequests&) = delete;

    bool installed() const { return m_installed; }

private:
    void Requested();
    void ExitWhenFree();

    std::function<void()> m_exit;
    int m_fds[2] = {-1, -1};
    bool m_installed = false;
    bool m_waiting = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_retry;
};
