// The helper process of the Lua sandbox: a fork of this program that only reads requests,
// evaluates them and answers, over one socket pair.
#include "measure/shapes/LuaProcess.h"
#include "measure/shapes/LuaValueCodec.h"

#include <boost/any.hpp>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Answer types on the wire.
enum : uint8_t { kEmpty = 0, kBool = 1, kNumber = 2, kString = 3 };

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool ReadAll(int fd, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = read(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool TakeText(std::string_view& in, std::string& text)
{
    uint32_t n = 0;
    if (!TakeLuaBytes(in, n) || in.size() < n)
        return false;
    text.assign(in.data(), n);
    in.remove_prefix(n);
    return true;
}

std::string EncodeResult(const LuaResult& r)
{
    std::string out;
    if (const bool* b = boost::any_cast<bool>(&r)) {
        out.push_back(char(kBool));
        out.push_back(*b ? 1 : 0);
    } else if (const double* d = boost::any_cast<double>(&r)) {
        out.push_back(char(kNumber));
        PutLuaBytes(out, *d);
    } else if (const std::string* s = boost::any_cast<std::string>(&r)) {
        out.push_back(char(kString));
        out += *s;
    } else {
        out.push_back(char(kEmpty));
    }
    return out;
}

LuaResult DecodeResult(std::string_view in)
{
    if (in.empty())
        return {};
    const uint8_t type = uint8_t(in.front());
    in.remove_prefix(1);
    double d = 0;
    switch (type) {
    case kBool:
        return !in.empty() && in.front() != 0;
    case kNumber:
        return TakeLuaBytes(in, d) ? LuaResult(d) : LuaResult();
    case kString:
        return std::string(in);
    default:
        return {};
    }
}

// Messages are a 32-bit length and that many bytes.
bool SendMessage(int fd, const std::string& body)
{
    const uint32_t n = uint32_t(body.size());
    return WriteAll(fd, reinterpret_cast<const char*>(&n), sizeof n) &&
           WriteAll(fd, body.data(), body.size());
}

// The helper's life: one request at a time until the program closes its end.
[[noreturn]] void ServeRequests(int fd)
{
    for (;;) {
        uint32_t n = 0;
        if (!ReadAll(fd, reinterpret_cast<char*>(&n), sizeof n))
            _exit(0);
        std::string body(n, '\0');
        if (!ReadAll(fd, body.data(), n))
            _exit(0);
        std::string_view in(body);
        uint64_t instructions = 0, memory = 0;
        std::string script, args;
        LuaResult result;
        if (TakeLuaBytes(in, instructions) && TakeLuaBytes(in, memory) && TakeText(in, script) &&
            TakeText(in, args)) {
            LuaLimits limits;
            limits.instructions = instructions;
            limits.memoryBytes = size_t(memory);
            result = RunSandboxedMain(script, args, limits);
        }
        if (!SendMessage(fd, EncodeResult(result)))
            _exit(0);
    }
}

class Helper {
public:
    ~Helper() { Stop(); }

    bool Start()
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return false;
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        if (pid == 0) {
            // Only this thread lives on here: no locks of the program are touched, only the
            // interpreter, the allocator and the socket.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(0);
            // Pipes and sockets of the program stay the program's: a reader waiting for their
            // end must not wait for this process too.
            if (fds[1] > 3)
                close_range(3, unsigned(fds[1]) - 1, 0);
            close_range(unsigned(fds[1]) + 1, ~0U, 0);
            ServeRequests(fds[1]);
        }
        close(fds[1]);
        m_pid = pid;
        m_fd = fds[0];
        return true;
    }

    void Stop()
    {
        if (m_fd >= 0)
            close(m_fd);
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        m_fd = -1;
        m_pid = -1;
    }

    bool running() const { return m_pid > 0; }
    int fd() const { return m_fd; }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
};

std::mutex& HelperLock()
{
    static std::mutex lock;
    return lock;
}

Helper& TheHelper()
{
    static Helper helper;
    return helper;
}

// Reads one answer before the deadline. The caller waits here and nowhere else: no event of
// the program runs meanwhile, so no evaluation can start inside another.
enum class Wait { Answer, Late, Broken };
Wait ReadAnswer(int fd, std::chrono::steady_clock::time_point deadline, std::string& body)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return Wait::Late;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(left.count()));
        if (ready < 0 && errno != EINTR)
            return Wait::Broken;
        if (ready > 0)
            break;
    }
    uint32_t n = 0;
    if (!ReadAll(fd, reinterpret_cast<char*>(&n), sizeof n))
        return Wait::Broken;
    body.assign(n, '\0');
    return ReadAll(fd, body.data(), n) ? Wait::Answer : Wait::Broken;
}

} // namespace

LuaResult RunInLuaProcess(const std::string& scriptUtf8, const std::string& encodedArgs,
                          const LuaLimits& limits)
{
    std::lock_guard<std::mutex> guard(HelperLock());
    Helper& helper = TheHelper();
    if (!helper.running() && !helper.Start())
        return RunSandboxedMain(scriptUtf8, encodedArgs, limits);

    std::string request;
    PutLuaBytes(request, uint64_t(limits.instructions));
    PutLuaBytes(request, uint64_t(limits.memoryBytes));
    PutLuaBytes(request, uint32_t(scriptUtf8.size()));
    request += scriptUtf8;
    PutLuaBytes(request, uint32_t(encodedArgs.size()));
    request += encodedArgs;
    if (!SendMessage(helper.fd(), request)) {
        helper.Stop();
        return {};
    }
    std::string answer;
    const Wait wait = ReadAnswer(
        helper.fd(), std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.wallMs),
        answer);
    switch (wait) {
    case Wait::Answer:
        return DecodeResult(answer);
    case Wait::Late:
        // The helper is somewhere inside the script: only ending it ends the script.
        helper.Stop();
        return std::string("time limit exceeded");
    case Wait::Broken:
        break;
    }
    helper.Stop();
    return {};
}
