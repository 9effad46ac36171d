// Trace lines of the task utilities to standard error or a file.
#include "libsrc/kelvo/core/usys_trace.h"

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Writes trace lines under one mutex that also guards the target and its file, so lines from
// different threads do not mix and the target cannot change halfway through a line. While the
// target is none, a call returns before it formats anything.
std::mutex traceLock;
usys_trace_target traceTarget = usys_trace_target::none;
std::FILE* traceFile = nullptr;

} // namespace

void usys_trace_set_target(usys_trace_target target, std::FILE* file)
{
    std::lock_guard lock(traceLock);
    // A file target without a file turns into none, so the writer never gets a null stream.
    traceTarget = (target == usys_trace_target::file && !file) ? usys_trace_target::none : target;
    traceFile = file;
}

void usys_trace(const char* sourcePath, int line, const char* format, ...)
{
    std::lock_guard lock(traceLock);
    if (traceTarget == usys_trace_target::none)
        return;

    char message[1024];
    va_list args;
    va_start(args, format);
    // A message longer than 1023 characters is cut, not overrun.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);

    char when[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "[%y-%m-%d %H:%M:%S]", &local);

    const char* name = std::strrchr(sourcePath, '/');
    name = name ? name + 1 : sourcePath;
    const auto thread = unsigned(::syscall(SYS_gettid));

    std::FILE* out = traceTarget == usys_trace_target::file ? traceFile : stderr;
    std::fprintf(out, "%s[%u] %s(%d): %s\r\n", when, thread, name, line, message);
    std::fflush(out);
}
