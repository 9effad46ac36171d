// The small trace logger of the task utilities: off until a target is set.
#pragma once

#include <cstdio>

enum class usys_trace_target { none, debugger, file };

// The debugger target writes to standard error; a file target is flushed
// after every line. The caller keeps the file open while it is the target.
void usys_trace_set_target(usys_trace_target target, std::FILE* file = nullptr);

// "[%y-%m-%d %H:%M:%S][thread] file(line): message\r\n"; the file name is
// shown without its folders.
void usys_trace(const char* sourcePath, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

#define USYS_TRACE(...) usys_trace(__FILE__, __LINE__, __VA_ARGS__)
