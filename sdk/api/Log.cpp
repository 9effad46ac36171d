// Log: line formatting, the log file and the debugger output of the SDK.
#include "sdk/api/Log.h"

#include "sdk/api/PrivateFlags.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace pelmora {
namespace {

// Turns printf-style messages into time-stamped lines and sends them to one log file or, while
// none is open, to a replaceable sink. OpenLogBeside chooses the file by which candidate name
// already exists beside the library and returns the flag bit that goes with that name. LogVPrintf
// expands the message before taking the mutex; the same mutex guards the file pointer and the sink
// pointer.
std::mutex g_logMutex;
FILE* g_logFile = nullptr;

// Linux gives the tracing process's id in TracerPid and 0 when there is none; an unreadable status
// file counts as not attached.
bool DebuggerAttached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0)
            return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
    }
    return false;
}

void DefaultDebugOutput(const char* line) {
    // Evaluated once, at the first line, so a debugger attached later is not noticed.
    static const bool attached = DebuggerAttached();
    if (attached)
        std::fputs(line, stderr);
}

DebugOutputSink g_debugSink = DefaultDebugOutput;

// CLOCK_BOOTTIME also counts time spent suspended, and setting the wall clock does not move it.
uint64_t MillisecondsSinceBoot() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

} // namespace

size_t FormatLogLine(char* out, size_t outSize, bool debuggerForm, uint64_t ms, uint32_t threadId,
                     const char* text) {
    if (out == nullptr || outSize == 0)
        return 0;
    // Hours are not wrapped at 24. For example, 3723004 ms prints as 1:02:03.004.
    const unsigned hours = static_cast<unsigned>(ms / 3600000u);
    const unsigned minutes = static_cast<unsigned>(ms / 60000u % 60u);
    const unsigned seconds = static_cast<unsigned>(ms / 1000u % 60u);
    const unsigned millis = static_cast<unsigned>(ms % 1000u);
    int n = std::snprintf(out, outSize,
                          debuggerForm ? "#:[%u:%02u:%02u.%03u][%u]" : "[%u:%02u:%02u.%03u][%u]",
                          hours, minutes, seconds, millis, threadId);
    if (n < 0)
        n = 0;
    // snprintf returns the length it needed, not the length it stored, so n can exceed the buffer.
    size_t len = static_cast<size_t>(n);
    if (len + 2 > outSize) {
        // The prefix alone does not fit: keep what fits and end the line.
        len = outSize >= 2 ? outSize - 2 : 0;
    }
    const size_t room = outSize - len - 2; // keep space for "\n" and the terminator
    const size_t textLen = text ? strnlen(text, room) : 0;
    if (textLen)
        std::memcpy(out + len, text, textLen);
    len += textLen;
    if (outSize >= 2) {
        out[len++] = '\n';
    }
    out[len] = '\0';
    return len;
}

std::vector<LogCandidate> LogCandidates(const std::string& libraryPath) {
    // The name goes after the last '.' of the file name; a file name without a
    // dot gets '.' and the name appended.
    const size_t slash = libraryPath.rfind('/');
    const size_t dot = libraryPath.rfind('.');
    std::string stem = libraryPath;
    // A dot inside a directory name does not count: /opt/a.b/libx keeps its whole path, while
    // /opt/libx.so becomes /opt/libx.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        stem = libraryPath.substr(0, dot);
    static const struct {
        const char* name;
        uint32_t flag;
    } kNames[] = {{"verbose.log", Flag::VerboseLog},
                  {"debug.log", Flag::DebugLog},
                  {"error.log", Flag::ErrorLog},
                  {"log", Flag::VerboseLog}};
    std::vector<LogCandidate> out;
    for (const auto& n : kNames)
        out.push_back({stem + "." + n.name, n.flag});
    return out;
}

uint32_t OpenLogBeside(const std::string& libraryPath) {
    if (libraryPath.empty())
        return 0;
    for (const LogCandidate& c : LogCandidates(libraryPath)) {
        // Tests for existence first, because fopen with "w" would create the file and so switch
        // logging on by itself.
        if (::access(c.path.c_str(), F_OK) != 0)
            continue;
        FILE* f = std::fopen(c.path.c_str(), "w");
        if (f == nullptr)
            continue;
        std::lock_guard lock(g_logMutex);
        if (g_logFile)
            std::fclose(g_logFile);
        g_logFile = f;
        return c.flag;
    }
    return 0;
}

void SetDebugOutputSink(DebugOutputSink sink) {
    std::lock_guard lock(g_logMutex);
    g_debugSink = sink ? sink : DefaultDebugOutput;
}

void CloseLogForTest() {
    std::lock_guard lock(g_logMutex);
    if (g_logFile)
        std::fclose(g_logFile);
    g_logFile = nullptr;
}

void LogVPrintf(const char* format, va_list args) {
    char text[kLogBufferSize];
    text[0] = '\0';
    if (format)
        std::vsnprintf(text, sizeof text, format, args);
    const uint64_t ms = MillisecondsSinceBoot();
    const auto tid = static_cast<uint32_t>(::syscall(SYS_gettid));
    char line[kLogBufferSize];
    // The sink runs with this mutex held, so it must not log or replace the sink itself.
    std::lock_guard lock(g_logMutex);
    if (g_logFile) {
        const size_t n = FormatLogLine(line, sizeof line, false, ms, tid, text);
        std::fwrite(line, 1, n, g_logFile);
        // Flushed line by line so that the last lines survive a crash of the process.
        std::fflush(g_logFile);
    } else {
        FormatLogLine(line, sizeof line, true, ms, tid, text);
        g_debugSink(line);
    }
}

void LogPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogVPrintf(format, args);
    va_end(args);
}

} // namespace pelmora
