// Other programs started for the user, their arguments handed over as the bytes they stand for.
#include "platform/win/ProgramStart.h"

#include "platform/win/FileNameText.h"
#include "platform/win/PlatformWinLog.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Waits for one started program without blocking: the system signals its end on a process
// handle (pidfd) where the kernel has them, else the program is asked after now and then.
class ProgramEndWatch : public QObject {
public:
    ProgramEndWatch(pid_t pid, std::function<void(ProgramEnd)> ended)
        : m_pid(pid), m_ended(std::move(ended))
    {
#ifdef SYS_pidfd_open
        m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
#endif
        if (m_pidfd >= 0) {
            auto* notifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this] { Reap(); });
        } else {
            auto* timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, [this] { Reap(); });
            timer->start(100);
        }
    }
    ~ProgramEndWatch() override
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

private:
    void Reap()
    {
        if (m_done)
            return;
        int status = 0;
        pid_t got = 0;
        do
            got = ::waitpid(m_pid, &status, WNOHANG);
        while (got < 0 && errno == EINTR);
        if (got == 0)
            return; // still running
        m_done = true;
        deleteLater();
        if (got < 0) {
            // Someone else reaped it (SIGCHLD ignored): how it ended is not known.
            qCWarning(lcPlatformWin) << "the end of program" << m_pid << "was not seen";
            return;
        }
        if (m_ended)
            m_ended(WIFSIGNALED(status) ? ProgramEnd{true, WTERMSIG(status)}
                                        : ProgramEnd{false, WEXITSTATUS(status)});
    }

    pid_t m_pid;
    int m_pidfd = -1;
    bool m_done = false;
    std::function<void(ProgramEnd)> m_ended;
};

// The spawn's own resources, released on every road.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup()
    {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attr);
    }
    ~SpawnSetup()
    {
        ::posix_spawnattr_destroy(&attr);
        ::posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

bool StartProgram(const QString& program, const QStringList& arguments,
                  std::function<void(ProgramEnd)> ended, QString* error,
                  const QString& workingFolder)
{
    const auto fail = [error](int code) {
        if (error)
            *error = qt_error_string(code);
        return false;
    };
    const QByteArray file = EncodeFileNameQt(program);
    if (file.isEmpty())
        return fail(ENOENT);
    std::vector<QByteArray> bytes{file};
    for (const QString& argument : arguments)
        bytes.push_back(EncodeFileNameQt(argument));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    SpawnSetup setup;
    ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const QByteArray folder = EncodeFileNameQt(workingFolder);
    if (!folder.isEmpty())
        ::posix_spawn_file_actions_addchdir_np(&setup.actions, folder.constData());
    // The program starts with no signal blocked and none ignored that we ignore.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int s : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD})
        sigaddset(&defaults, s);
    ::posix_spawnattr_setsigmask(&setup.attr, &none);
    ::posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    ::posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int rc = file.contains('/')
                       ? ::posix_spawn(&pid, file.constData(), &setup.actions, &setup.attr,
                                       argv.data(), environ)
                       : ::posix_spawnp(&pid, file.constData(), &setup.actions, &setup.attr,
                                        argv.data(), environ);
    if (rc != 0)
        return fail(rc);
    auto* watch = new ProgramEndWatch(pid, std::move(ended));
    // It lives with the application object at most; a program still running then is left to
    // the system, which reaps it once we are gone.
    if (QCoreApplication* app = QCoreApplication::instance();
        app && app->thread() == QThread::currentThread())
        watch->setParent(app);
    return true;
}
